#include "dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// A message box wraps its text only where a line may break: a long file name
// without spaces would run past its edge, cut off with the sentence after
// it. A zero-width space before a character that would make such a run too
// long lets it wrap. A mark that stands for an invisible character
// (<U+200B>) is one piece, never split.
QString breakable(const QString& text) {
    constexpr int kLongestRun = 24;  // characters
    static const QRegularExpression mark(QStringLiteral("\u2066<U\\+[0-9A-F]{4,6}>\u2069"));
    QTextBoundaryFinder line(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder character(QTextBoundaryFinder::Grapheme, text);
    QString result;
    int run = 0;
    for (qsizetype from = 0; from < text.size();) {
        const auto marked = mark.match(text, from, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
        character.setPosition(from);
        const qsizetype to = marked.hasMatch() ? marked.capturedEnd() : character.toNextBoundary();
        const int width = marked.hasMatch() ? int(marked.capturedLength()) : 1;
        if (run > 0 && run + width > kLongestRun) {
            result += QChar(0x200B);
            run = 0;
        }
        result += QStringView(text).sliced(from, to - from);
        from = to;
        line.setPosition(to);
        run = line.isAtBoundary() ? 0 : run + width;
    }
    return result;
}

}  // namespace

std::unique_ptr<QFileDialog> QtDialogs::openDialog(QWidget* parent, const QString& title,
                                                   const QString& startFile,
                                                   const QString& filter) {
    // A start file opens its folder with the file selected.
    auto dialog = std::make_unique<QFileDialog>(parent, title, startFile, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QMessageBox> QtDialogs::messageBox(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, breakable(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // A screen reader reads the text as it is, without the breaks for the eye.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAccessibleName(text);
    }
    return box;
}

std::unique_ptr<QMessageBox> QtDialogs::question(QWidget* parent, const QString& title,
                                                 const QString& text, const QString& goAhead) {
    auto box = messageBox(parent, QMessageBox::Warning, title, text);
    box->setStandardButtons(QMessageBox::Cancel);
    box->addButton(goAhead, QMessageBox::AcceptRole);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                                   const QString& filter) {
    const auto dialog = openDialog(parent, title, startFile, filter);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles().value(0);
}

void QtDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& text) {
    messageBox(parent, icon, title, text)->exec();
}

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text,
                        const QString& goAhead) {
    const auto box = question(parent, title, text, goAhead);
    box->exec();
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}
