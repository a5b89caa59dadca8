// The credits window. It is built with the template captions of its design
// ("Template", the second credits row hidden); the About command of the main
// window fills it for this program and shows it. Its Exit button closes and
// discards it, so the next About builds it anew. It is a window of its own
// that belongs to the main window: it goes when the main window goes.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

class AboutBox : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString programName;
        QString programVersion;
        QString programType;
        QStringList credits;  // lines of the credits text
    };

    explicit AboutBox(QWidget* parent = nullptr);

    // Fills the template's placeholders and reveals the second credits row.
    void fill(const Texts& texts);

private slots:
    void cmdExit_Click();

private:
    QGroupBox* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblProgramName = nullptr;
    QLabel* lblProgramType = nullptr;
    QLabel* lblProgramVersion = nullptr;
    std::array<QLabel*, 2> Label6{};
    QLabel* Label7 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    std::array<QLabel*, 2> lblEmail1{};
    std::array<QLabel*, 2> lblEmailAdress1{};
    QPushButton* cmdExit = nullptr;
};
