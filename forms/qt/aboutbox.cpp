#include "aboutbox.h"

#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "appicon.h"

namespace qtforms {
namespace {

constexpr const layout::Window& kBox = layout::kAboutBox;

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(text(kBox.name));
    setAttribute(Qt::WA_DeleteOnClose);  // closing unloads it
    setWindowTitle(text(kBox.title));
    QPixmap noIcon(16, 16);
    noIcon.fill(Qt::transparent);
    setWindowIcon(QIcon(noIcon));
    setWindowFlags(kFixedWindowFlags);
    setStyleSheet(designStyleSheet());
    setFixedSize(clientSize(kBox));

    controls_ = buildControls(kBox, this);
    label("Image1")->setPixmap(aboutPicture());
    auto* cmdExit = static_cast<QPushButton*>(controls_.at("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &AboutBox::cmdExit_Click);
    // As in every dialog: Escape closes it, and Return or Enter presses its
    // one button, wherever the focus is.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &AboutBox::cmdExit_Click);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, cmdExit, &QPushButton::click);
    }

    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Owned by the main window, yet a window in its own right rather than one
    // kept above it: the program runs on until this window is closed too.
    winId();
    windowHandle()->setTransientParent(nullptr);
}

QLabel* AboutBox::label(std::string_view name) const {
    return static_cast<QLabel*>(controls_.at(name));
}

void AboutBox::fill(const Texts& texts) {
    label("lblProgramName")->setText(texts.programName);
    label("lblProgramVersion")->setText(texts.programVersion);
    label("lblProgramType")->setText(texts.programType);
    for (const std::string_view shown : {"Label6_1", "lblEmail1_1", "lblEmailAdress1_1"}) {
        label(shown)->show();
    }
    label("Label7")->setText(texts.credits.join(QLatin1Char('\n')));
}

void AboutBox::cmdExit_Click() { close(); }

}  // namespace qtforms
