#include "mainform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QValidator>
#include <QWindow>
#include <utility>

#include "aboutbox.h"
#include "dialogs.h"
#include "messages.h"
#include "numbers.h"

namespace qtforms {
namespace {

constexpr const layout::Window& kForm = layout::kMainForm;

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

QMessageBox::Icon iconOf(quorvane::Message::Tone tone) {
    return tone == quorvane::Message::Tone::information ? QMessageBox::Information
                                                        : QMessageBox::Warning;
}

// A file chosen or dropped, with the system's own separators, so that every
// message names it as the system does.
quorvane::Path localPath(const QString& path) {
    return quorvane::nativePath(QDir::toNativeSeparators(path).toStdString());
}

// The one local file a drag carries, or an empty path. A name need not be
// UTF-8: its bytes are taken from the URL as it came, not from its text;
// "localhost" names this machine, as no host does.
quorvane::Path droppedFile(const QMimeData* data) {
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    const QUrl& url = urls.first();
    if (url.host().isEmpty() || url.host() == QLatin1String("localhost")) {
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        return quorvane::nativePath(QByteArray::fromPercentEncoding(encoded).toStdString());
    }
    return localPath(url.toLocalFile());
}

}  // namespace

MainForm::MainForm(Dialogs& dialogs, quorvane::FileOps fileOps, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), session_(std::move(fileOps)) {
    setObjectName(text(kForm.name));
    setWindowTitle(text(kForm.title));
    setWindowFlags(kFixedWindowFlags);
    // The whole program draws in the design's font: menus, messages and the
    // About window as well as this window.
    QApplication::setFont(designFont());
    setStyleSheet(designStyleSheet());

    auto* client = new QWidget(this);
    client->setFixedSize(clientSize(kForm));
    setCentralWidget(client);
    controls_ = buildControls(kForm, client);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto field = quorvane::FieldIndex(i);
        QWidget* control = fields_[i] = controls_.at(layout::kFieldControls[i]);
        control->installEventFilter(this);
        auto* box = qobject_cast<QLineEdit*>(control);
        if (!box) continue;
        box->setValidator(new TypedLengthValidator(quorvane::kFields[field].maxTyped, box));
        connect(box, &QLineEdit::textChanged, this, [this, field] { ControlInput(field); });
    }
    auto* levels = static_cast<QComboBox*>(fields_[quorvane::kLevel]);
    for (int i = 0; i <= quorvane::kFields[quorvane::kLevel].maxValue; ++i) {
        levels->addItem(QString::number(i));
    }
    levels->setCurrentIndex(-1);

    createMenu();
    offerSave();
    controls_.at(layout::tabOrder(kForm).front()->name)->setFocus();
    setAcceptDrops(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The menu bar's menus and their items as the table lists them, each item
// running its command.
void MainForm::createMenu() {
    std::map<std::string_view, QMenu*> menus;
    for (const layout::MenuItem& item : layout::kMenu) {
        if (item.menu.empty()) {
            QMenu* menu = menus[item.name] = menuBar()->addMenu(text(item.caption));
            menu->setObjectName(text(item.name));
            continue;
        }
        QAction* action = menus.at(item.menu)->addAction(text(item.caption));
        action->setObjectName(text(item.name));
        commands_[item.command] = action;
        connect(action, &QAction::triggered, this,
                [this, command = item.command] { layout::runCommand(*this, command); });
    }
}

void MainForm::offerSave() { commands_.at(layout::Command::save)->setEnabled(session_.canSave()); }

void MainForm::mnuLoad_Click() {
    if (session_.saving()) return;
    const QString filter = text(layout::kFilterName) + QStringLiteral(" (") +
                           text(layout::kFilterPattern) + QLatin1Char(')');
    const QString chosen = dialogs_.getOpenFileName(
        this, text(layout::kDialogTitle),
        QString::fromStdString(quorvane::pathText(session_.openStart())), filter);
    if (chosen.isEmpty()) {
        if (const auto message = session_.openCancelled()) tell(*message);
        return;
    }
    loadFile(localPath(chosen));
}

QString MainForm::currentFile() const {
    return QString::fromStdString(quorvane::pathText(session_.file()));
}

void MainForm::loadFile(const quorvane::Path& file) {
    const quorvane::Loaded loaded = session_.load(file);
    if (loaded.message) tell(*loaded.message);
    if (loaded.result == quorvane::Loaded::Result::shown) showEntries(loaded.shown);
    offerSave();
}

void MainForm::loadAtStart(const quorvane::Path& file) {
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
    const quorvane::Path file = droppedFile(event->mimeData());
    if (session_.saving() || file.empty()) return;
    event->acceptProposedAction();
    loadFile(file);
}

void MainForm::showEntries(const quorvane::Entries& entries) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto field = quorvane::FieldIndex(i);
        if (auto* list = qobject_cast<QComboBox*>(fields_[i])) {
            list->setCurrentIndex(entries.levelIndex);
        } else {
            static_cast<QLineEdit*>(fields_[i])
                ->setText(QString::fromStdString(entries.text(field)));
        }
    }
}

quorvane::Entries MainForm::entries() const {
    quorvane::Entries entries;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto field = quorvane::FieldIndex(i);
        if (const auto* list = qobject_cast<const QComboBox*>(fields_[i])) {
            entries.levelIndex = list->currentIndex();
        } else {
            entries.text(field) = static_cast<const QLineEdit*>(fields_[i])->text().toStdString();
        }
    }
    return entries;
}

void MainForm::mnuSave_Click() {
    const quorvane::Saving saving =
        session_.save(entries(), [this](const quorvane::Question& question) {
            return dialogs_.confirm(this, QString::fromStdString(question.title),
                                    QString::fromStdString(question.text),
                                    QString::fromStdString(question.goAhead));
        });
    if (saving.message) tell(*saving.message);
}

void MainForm::mnuExit_Click() { QApplication::quit(); }

void MainForm::mnuAbout_Click() {
    if (!aboutBox_) aboutBox_ = new AboutBox(this);
    QStringList credits;
    for (const std::string_view line : layout::kCredits) credits.append(text(line));
    aboutBox_->fill({text(layout::kProgramName), QString::fromStdString(quorvane::versionText()),
                     text(layout::kProgramType), credits});
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void MainForm::ControlInput(quorvane::FieldIndex field) {
    auto* Text = static_cast<QLineEdit*>(fields_[field]);
    if (const auto replacement = quorvane::heldText(field, Text->text().toStdString())) {
        Text->setText(QString::fromStdString(*replacement));
    }
}

void MainForm::tell(const quorvane::Message& message) {
    dialogs_.showMessage(this, iconOf(message.tone), QString::fromStdString(message.title),
                         QString::fromStdString(message.text));
}

}  // namespace qtforms
