#include "mainform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QValidator>
#include <QWindow>
#include <initializer_list>
#include <utility>

#include "aboutbox.h"
#include "design.h"
#include "dialogs.h"
#include "levellist.h"
#include "numbers.h"
#include "version.h"

namespace {

using layout::control;
constexpr const layout::Window& kForm = layout::kMainForm;
const QString kTitle = text(kForm.title);

// Limits what is typed or pasted; text set by the program bypasses validators,
// so a loaded value longer than the limit still shows in full.
class TypedLengthValidator final : public QValidator {
public:
    TypedLengthValidator(int maxLength, QObject* parent)
        : QValidator(parent), maxLength_(maxLength) {}

    // The core's rule for what a box takes: line ends dropped, and nothing
    // beyond the limit.
    State validate(QString& input, int& position) const override {
        const auto taken = quorvane::entered({}, input.toStdString(), {}, maxLength_);
        if (!taken) return Invalid;
        position -= int(input.left(position).count(QLatin1Char('\n')) +
                        input.left(position).count(QLatin1Char('\r')));
        input = QString::fromStdString(*taken);
        return Acceptable;
    }

private:
    int maxLength_;
};

QLineEdit* makeBox(const layout::Control& designed, quorvane::FieldIndex field, QWidget* parent) {
    auto* box = place(new QLineEdit(parent), designed);
    box->setValidator(new TypedLengthValidator(quorvane::kFields[field].maxTyped, box));
    box->setAcceptDrops(false);  // a dropped file goes to the window, not into a box
    return box;
}

QLabel* makeLabel(const layout::Control& designed, QWidget* buddy, QWidget* parent) {
    auto* label = place(new QLabel(text(designed.caption), parent), designed);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setBuddy(buddy);
    buddy->setAccessibleName(label->text());
    return label;
}

QGroupBox* makeFrame(const layout::Control& designed, QWidget* parent) {
    return place(new QGroupBox(text(designed.caption), parent), designed);
}

// A file chosen or dropped, with the system's own separators, so that every
// message names it as the system does.
std::filesystem::path localPath(const QString& path) {
    return quorvane::nativePath(QDir::toNativeSeparators(path).toStdString());
}

// A path as text, as best it can be: bytes of a name that are not UTF-8
// show as replacement characters.
QString displayName(const std::filesystem::path& path) {
    return QString::fromStdString(quorvane::pathText(path));
}

// The one local file a drag carries, or an empty path. On POSIX a name need
// not be UTF-8: its bytes are taken from the URL as it came, not from its text;
// "localhost" names this machine, as no host does.
std::filesystem::path droppedFile(const QMimeData* data) {
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    const QUrl& url = urls.first();
#ifndef Q_OS_WIN
    if (url.host().isEmpty() || url.host() == QLatin1String("localhost")) {
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        return quorvane::nativePath(QByteArray::fromPercentEncoding(encoded).toStdString());
    }
#endif
    return localPath(url.toLocalFile());
}

}  // namespace

MainForm::MainForm(Dialogs& dialogs, quorvane::FileOps fileOps, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), session_(std::move(fileOps)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kTitle);
    setWindowFlags(kFixedWindowFlags);
    // The whole program draws in the design's font: menus, messages and the
    // About window as well as this window.
    QApplication::setFont(designFont());
    setStyleSheet(designStyleSheet());

    createControls();
    createMenu();
    setTabOrder();
    txtUpDown->setFocus();  // first in the tab order
    setAcceptDrops(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Form_Load();
}

void MainForm::createControls() {
    auto* client = new QWidget(this);
    client->setFixedSize(clientSize(kForm));
    setCentralWidget(client);

    Frame2 = makeFrame(control(kForm, "Frame2"), client);
    txtLives = makeBox(control(kForm, "txtLives"), quorvane::kLives, Frame2);
    Label2[0] = makeLabel(control(kForm, "Label2_0"), txtLives, Frame2);
    txtShots = makeBox(control(kForm, "txtShots"), quorvane::kShots, Frame2);
    Label1 = makeLabel(control(kForm, "Label1"), txtShots, Frame2);
    cmbLevel = place(new LevelList(Frame2), control(kForm, "cmbLevel"));
    Label3 = makeLabel(control(kForm, "Label3"), cmbLevel, Frame2);

    Frame1 = makeFrame(control(kForm, "Frame1"), client);
    txtUpDown = makeBox(control(kForm, "txtUpDown"), quorvane::kUpDown, Frame1);
    Label2[1] = makeLabel(control(kForm, "Label2_1"), txtUpDown, Frame1);
    txtLeftRight = makeBox(control(kForm, "txtLeftRight"), quorvane::kLeftRight, Frame1);
    Label2[2] = makeLabel(control(kForm, "Label2_2"), txtLeftRight, Frame1);
    Line1 = new LineShape(control(kForm, "Line1"), Frame1);
    keepGraphicsBeneath(client);

    for (QWidget* field :
         std::initializer_list<QWidget*>{txtLives, txtShots, cmbLevel, txtUpDown, txtLeftRight}) {
        field->installEventFilter(this);
    }
    connect(txtUpDown, &QLineEdit::textChanged, this, &MainForm::txtUpDown_Change);
    connect(txtLeftRight, &QLineEdit::textChanged, this, &MainForm::txtLeftRight_Change);
}

void MainForm::createMenu() {
    const auto named = [](auto* object, const layout::MenuItem& designed) {
        object->setObjectName(text(designed.name));
        return object;
    };
    const auto addMenu = [&](const layout::MenuItem& designed) {
        return named(menuBar()->addMenu(text(designed.caption)), designed);
    };
    const auto addItem = [&](QMenu* menu, const layout::MenuItem& designed) {
        return named(menu->addAction(text(designed.caption)), designed);
    };
    using layout::menuItem;
    mnuFile = addMenu(menuItem("mnuFile"));
    mnuLoad = addItem(mnuFile, menuItem("mnuLoad"));
    mnuSave = addItem(mnuFile, menuItem("mnuSave"));
    mnuExit = addItem(mnuFile, menuItem("mnuExit"));
    mnuHelp = addMenu(menuItem("mnuHelp"));
    mnuAbout = addItem(mnuHelp, menuItem("mnuAbout"));

    connect(mnuLoad, &QAction::triggered, this, &MainForm::mnuLoad_Click);
    connect(mnuSave, &QAction::triggered, this, &MainForm::mnuSave_Click);
    connect(mnuExit, &QAction::triggered, this, &MainForm::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &MainForm::mnuAbout_Click);
}

void MainForm::setTabOrder() {
    QWidget::setTabOrder(txtUpDown, txtLeftRight);
    QWidget::setTabOrder(txtLeftRight, txtLives);
    QWidget::setTabOrder(txtLives, txtShots);
    QWidget::setTabOrder(txtShots, cmbLevel);
}

void MainForm::Form_Load() {
    mnuSave->setEnabled(false);
    for (int i = 0; i <= quorvane::kFields[quorvane::kLevel].maxValue; ++i) {
        cmbLevel->addItem(QString::number(i));
    }
    cmbLevel->setCurrentIndex(-1);
}

void MainForm::mnuLoad_Click() {
    if (session_.saving()) return;
    const QString filter = text(layout::kFilterName) + QStringLiteral(" (") +
                           text(layout::kFilterPattern) + QLatin1Char(')');
    const QString chosen =
        dialogs_.getOpenFileName(this, text(layout::kDialogTitle), dialogFileName_, filter);
    if (chosen.isEmpty()) {
        // Once a file is loaded, Cancel simply keeps it and the user's edits.
        if (session_.file().empty()) {
            dialogs_.showMessage(this, QMessageBox::Information, text(layout::kNoFileTitle),
                                 text(layout::kNoFileText));
        }
        return;
    }
    loadFile(localPath(chosen));
}

QString MainForm::currentFile() const { return displayName(session_.file()); }

void MainForm::loadFile(const std::filesystem::path& file) {
    if (session_.saving()) return;
    dialogFileName_ = displayName(file);
    const quorvane::Loaded loaded = session_.load(file);
    if (!loaded.values) {
        showWarning(loaded.message);
        return;
    }
    showValues(*loaded.values);
    mnuSave->setEnabled(true);
}

void MainForm::loadAtStart(const std::filesystem::path& file) {
    startFile_ = file;
    create();  // the window handle exists from now on, shown or not
    if (windowHandle()->isExposed()) {
        loadStartFileSoon();
    } else {
        windowHandle()->installEventFilter(this);
    }
}

// The window manager has placed the window by the time it is first exposed;
// only then can a message be centred over it. An Alt chord that is no access
// key reaches the focused control as a typed letter under X11; as on Windows,
// it types nothing (AltGr, which Windows reports as Ctrl+Alt, still types).
bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers chord =
            key->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
        if (chord == Qt::AltModifier && !key->text().isEmpty()) return true;
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        loadStartFileSoon();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::loadStartFileSoon() {
    QTimer::singleShot(0, this, [this] { loadFile(std::exchange(startFile_, {})); });
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!session_.saving() && !droppedFile(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void MainForm::dropEvent(QDropEvent* event) {
    const std::filesystem::path file = droppedFile(event->mimeData());
    if (session_.saving() || file.empty()) return;
    event->acceptProposedAction();
    loadFile(file);
}

void MainForm::showValues(const quorvane::Values& values) {
    using namespace quorvane;
    cmbLevel->setCurrentIndex(values[kLevel]);
    txtLives->setText(QString::number(values[kLives]));
    txtShots->setText(QString::number(values[kShots]));
    txtUpDown->setText(QString::number(values[kUpDown]));
    txtLeftRight->setText(QString::number(values[kLeftRight]));
}

void MainForm::mnuSave_Click() {
    const quorvane::Entries entries{
        cmbLevel->currentIndex(),
        {txtLives->text().toStdString(), txtShots->text().toStdString(),
         txtUpDown->text().toStdString(), txtLeftRight->text().toStdString()}};
    const quorvane::Saving saving = session_.save(entries, [this](const std::string& question) {
        return dialogs_.confirm(this, kTitle, QString::fromStdString(question),
                                QStringLiteral("&Write Anyway"));
    });
    if (saving.result == quorvane::Saving::Result::failed) showWarning(saving.message);
}

void MainForm::mnuExit_Click() { QApplication::quit(); }

void MainForm::mnuAbout_Click() {
    if (!aboutBox_) aboutBox_ = new AboutBox(this);
    QStringList credits;
    for (const std::string_view line : layout::kCredits) credits.append(text(line));
    aboutBox_->fill({text(layout::kProgramName),
                     QStringLiteral("v%1.%2%3")
                         .arg(quorvane::kVersionMajor)
                         .arg(quorvane::kVersionMinor)
                         .arg(quorvane::kVersionRevision),
                     text(layout::kProgramType), credits});
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void MainForm::txtUpDown_Change() {
    ControlInput(txtUpDown, quorvane::kFields[quorvane::kUpDown].maxValue);
}

void MainForm::txtLeftRight_Change() {
    ControlInput(txtLeftRight, quorvane::kFields[quorvane::kLeftRight].maxValue);
}

void MainForm::ControlInput(QLineEdit* Text, std::int16_t MaxVal) {
    if (const auto replacement = quorvane::positionClamp(Text->text().toStdString(), MaxVal)) {
        Text->setText(QString::fromStdString(*replacement));
    }
}

void MainForm::showWarning(const std::string& text) {
    if (!text.empty()) {
        dialogs_.showMessage(this, QMessageBox::Warning, kTitle, QString::fromStdString(text));
    }
}
