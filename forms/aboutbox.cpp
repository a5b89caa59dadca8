/*
 * Builds the credits window from the design table kAboutBox and wires its controls. The
 * constructor creates the group frame, then creates each control inside it from that control's
 * designed entry, so each one takes its place, caption, visibility and look from the table.
 * Captions start as the design's template texts. The caller then runs fill, which puts in this
 * program's texts and reveals the hidden row, and then shows the window. The Exit button, Escape,
 * Return and Enter all close the window, and closing deletes it.
 */
#include "aboutbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "appicon.h"
#include "design.h"

namespace {

using layout::control;
constexpr const layout::Window& kBox = layout::kAboutBox;

// A look other than normal makes the label bold: 9.75 pt for boldLarge and 8.25 pt for bold.
// Labels marked hidden in the table stay hidden until fill shows them.
QLabel* makeLabel(const layout::Control& designed, QWidget* parent) {
    auto* label = place(new QLabel(text(designed.caption), parent), designed);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setVisible(!designed.hidden);
    if (designed.look != layout::Look::normal) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(designed.look == layout::Look::boldLarge ? 9.75 : 8.25);
        label->setFont(font);
    }
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("AboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);  // closing unloads it
    setWindowTitle(text(kBox.title));
    // A transparent 16 by 16 pixmap puts a blank square in the title bar in place of an icon.
    QPixmap noIcon(16, 16);
    noIcon.fill(Qt::transparent);
    setWindowIcon(QIcon(noIcon));
    setWindowFlags(kFixedWindowFlags);
    setStyleSheet(designStyleSheet());
    // The size is fixed to the design's client area of 4680 by 3240 twips, so the window cannot be
    // resized.
    setFixedSize(clientSize(kBox));

    // The frame is created first because every other control takes it as its parent.
    Frame1 = place(new QGroupBox(this), control(kBox, "Frame1"));
    Image1 = place(new QLabel(Frame1), control(kBox, "Image1"));
    Image1->setPixmap(aboutPicture());
    cmdExit = place(new QPushButton(text(control(kBox, "cmdExit").caption), Frame1),
                    control(kBox, "cmdExit"));
    lblProgramName = makeLabel(control(kBox, "lblProgramName"), Frame1);
    lblProgramType = makeLabel(control(kBox, "lblProgramType"), Frame1);
    lblEmail1[0] = makeLabel(control(kBox, "lblEmail1_0"), Frame1);
    lblEmailAdress1[0] = makeLabel(control(kBox, "lblEmailAdress1_0"), Frame1);
    lblEmail1[1] = makeLabel(control(kBox, "lblEmail1_1"), Frame1);
    lblEmailAdress1[1] = makeLabel(control(kBox, "lblEmailAdress1_1"), Frame1);
    lblProgramVersion = makeLabel(control(kBox, "lblProgramVersion"), Frame1);
    Label4 = makeLabel(control(kBox, "Label4"), Frame1);
    Label5 = makeLabel(control(kBox, "Label5"), Frame1);
    Label6[0] = makeLabel(control(kBox, "Label6_0"), Frame1);
    Label6[1] = makeLabel(control(kBox, "Label6_1"), Frame1);
    Label7 = makeLabel(control(kBox, "Label7"), Frame1);

    keepGraphicsBeneath(this);

    connect(cmdExit, &QPushButton::clicked, this, &AboutBox::cmdExit_Click);
    // As in every dialog: Escape closes it, and Return or Enter presses its
    // one button, wherever the focus is.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &AboutBox::cmdExit_Click);
    // Both keys call the button's click, which emits clicked and so reaches cmdExit_Click.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, cmdExit, &QPushButton::click);
    }

    // Centres the window on the screen's available area; with no screen, the window keeps its
    // current position.
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Owned by the main window, yet a window in its own right rather than one
    // kept above it: the program runs on until this window is closed too.
    winId();
    // windowHandle() is null until a native window exists, and the winId() call above creates it.
    windowHandle()->setTransientParent(nullptr);
}

void AboutBox::fill(const Texts& texts) {
    lblProgramName->setText(texts.programName);
    lblProgramVersion->setText(texts.programVersion);
    lblProgramType->setText(texts.programType);
    Label6[1]->show();
    lblEmail1[1]->show();
    lblEmailAdress1[1]->show();
    // The credits lines are joined with line breaks into one label.
    Label7->setText(texts.credits.join(QLatin1Char('\n')));
}

// Because of WA_DeleteOnClose, the window is deleted after this call, so nothing may use its
// members afterwards.
void AboutBox::cmdExit_Click() { close(); }
