#include "aboutbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "appicon.h"
#include "design.h"

namespace {

const QString kTemplate = QStringLiteral("Template");

QLabel* makeLabel(const QString& name, const QString& caption, QRect geometry, QWidget* parent) {
    auto* label = place(new QLabel(caption, parent), name, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("AboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);  // closing unloads it
    setWindowTitle(QStringLiteral("Form1"));
    QPixmap noIcon(16, 16);
    noIcon.fill(Qt::transparent);
    setWindowIcon(QIcon(noIcon));
    setWindowFlags(kFixedWindowFlags);
    setStyleSheet(
        designStyleSheet() +
        QStringLiteral("#lblProgramName { font-weight: bold; font-size: 9.75pt; }"
                       "#lblProgramType, #Label5 { font-weight: bold; font-size: 8.25pt; }"));
    setFixedSize(twipSize(4680, 3240));

    Frame1 = place(new QGroupBox(this), QStringLiteral("Frame1"), twipRect(120, 0, 4455, 3135));
    Image1 = place(new QLabel(Frame1), QStringLiteral("Image1"), twipRect(120, 240, 1200, 1200));
    Image1->setPixmap(aboutPicture());
    cmdExit = place(new QPushButton(QStringLiteral("Exit"), Frame1), QStringLiteral("cmdExit"),
                    twipRect(3900, 120, 495, 315));
    lblProgramName = makeLabel(QStringLiteral("lblProgramName"), kTemplate,
                               twipRect(1440, 240, 2895, 255), Frame1);
    lblProgramType = makeLabel(QStringLiteral("lblProgramType"), kTemplate,
                               twipRect(1440, 480, 2655, 255), Frame1);
    lblEmail1[0] = makeLabel(indexed("lblEmail1", 0), QStringLiteral("Email: "),
                             twipRect(120, 2640, 495, 255), Frame1);
    lblEmailAdress1[0] =
        makeLabel(indexed("lblEmailAdress1", 0), QStringLiteral("brellin@example.com"),
                  twipRect(600, 2640, 1935, 255), Frame1);
    lblEmail1[1] = makeLabel(indexed("lblEmail1", 1), QStringLiteral("Email: "),
                             twipRect(120, 2880, 495, 255), Frame1);
    lblEmailAdress1[1] =
        makeLabel(indexed("lblEmailAdress1", 1), QStringLiteral("tarnwick@example.org"),
                  twipRect(600, 2880, 1935, 255), Frame1);
    lblProgramVersion = makeLabel(QStringLiteral("lblProgramVersion"), kTemplate,
                                  twipRect(1440, 720, 735, 255), Frame1);
    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("URL:"),
                       twipRect(120, 2400, 495, 255), Frame1);
    Label5 = makeLabel(QStringLiteral("Label5"), QStringLiteral("https://quorvane.example.org"),
                       twipRect(600, 2400, 3135, 255), Frame1);
    Label6[0] = makeLabel(indexed("Label6", 0), QStringLiteral("Programming: Brellin"),
                          twipRect(1440, 960, 1695, 255), Frame1);
    Label6[1] = makeLabel(indexed("Label6", 1), QStringLiteral("Offsets: Tarnwick"),
                          twipRect(1440, 1200, 1335, 255), Frame1);
    Label7 = makeLabel(QStringLiteral("Label7"), kTemplate, twipRect(120, 1440, 4215, 975), Frame1);

    // The second credits row is hidden as designed until the About command fills it.
    Label6[1]->hide();
    lblEmail1[1]->hide();
    lblEmailAdress1[1]->hide();

    keepGraphicsBeneath(this);

    connect(cmdExit, &QPushButton::clicked, this, &AboutBox::cmdExit_Click);

    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Owned by the main window, yet a window in its own right rather than one
    // kept above it: the program runs on until this window is closed too.
    winId();
    windowHandle()->setTransientParent(nullptr);
}

void AboutBox::fill(const Texts& texts) {
    lblProgramName->setText(texts.programName);
    lblProgramVersion->setText(texts.programVersion);
    lblProgramType->setText(texts.programType);
    Label6[1]->show();
    lblEmail1[1]->show();
    lblEmailAdress1[1]->show();
    Label7->setText(texts.credits.join(QLatin1Char('\n')));
}

void AboutBox::cmdExit_Click() { close(); }
