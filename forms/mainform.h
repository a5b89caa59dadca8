// The editor's one main window. It owns the editing controls and the menu,
// and routes the user's actions: Load reads the five field bytes of a save
// state through the core and shows them, Save converts what the controls hold
// back into five bytes and writes them in place, and the two position boxes
// are held within 0..255 on every change. Save asks before writing into a
// file that was replaced or changed on disk since it was loaded. Failures
// become one message box; the window and its contents stay as they were.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "fields.h"
#include "fileops.h"
#include "session.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class AboutBox;
class Dialogs;

class MainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit MainForm(Dialogs& dialogs, quorvane::FileOps fileOps = quorvane::FileOps::system(),
                      QWidget* parent = nullptr);

    // The file the last successful Load read, as text; Save writes there.
    QString currentFile() const;

    // Loads a file named on the command line or dropped on the window, with
    // the same checks and reports as File > Load; nothing while a Save is
    // under way.
    void loadFile(const std::filesystem::path& file);

    // Loads the file named on the command line once the window is on the
    // screen, so that a message about the file appears over it.
    void loadAtStart(const std::filesystem::path& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    void txtUpDown_Change();
    void txtLeftRight_Change();

private:
    void createControls();
    void createMenu();
    void setTabOrder();
    void Form_Load();
    void loadStartFileSoon();
    void showValues(const quorvane::Values& values);
    // Holds a position box's number within 0..MaxVal by replacing its text.
    void ControlInput(QLineEdit* Text, std::int16_t MaxVal);
    void showWarning(const std::string& text);

    Dialogs& dialogs_;
    quorvane::Session session_;        // the file loaded, and what Load and Save do with it
    QString dialogFileName_;           // last file accepted in the Open dialog
    std::filesystem::path startFile_;  // named on the command line, waiting for the window
    QPointer<AboutBox> aboutBox_;      // a window of its own; gone once closed

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QLabel*, 3> Label2{};
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtLives = nullptr;
    QLineEdit* txtShots = nullptr;
    QComboBox* cmbLevel = nullptr;
    QLineEdit* txtUpDown = nullptr;
    QLineEdit* txtLeftRight = nullptr;
    QWidget* Line1 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;
};
