// Baselines for the start-up comparison: an empty Qt main window, or with
// --text one that also has a menu bar and a line of text, the least a window
// like the editor's needs (fonts, and the menu bar's own icon).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        window.menuBar()->addMenu(QStringLiteral("&File"));
        window.setCentralWidget(new QLabel(QStringLiteral("Text")));
    }
    window.show();
    return QApplication::exec();
}
