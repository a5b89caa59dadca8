// The editor's one main window, made from the design table: its controls,
// menus, tab order and buddies are the table's rows. It draws what the
// core's Session tells (the values after a Load, every message, the
// question before writing, whether Save is offered) and passes on what the
// user did: a menu command, a file chosen or dropped, a position box changed.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <map>

#include "design.h"
#include "fields.h"
#include "fileops.h"
#include "layout.h"
#include "session.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;

namespace qtforms {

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
    void loadFile(const quorvane::Path& file);

    // Loads the file named on the command line once the window is on the
    // screen, so that a message about the file appears over it.
    void loadAtStart(const quorvane::Path& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createMenu();
    template <class Form>
    friend void layout::runCommand(Form& form, layout::Command command);
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    void loadStartFileSoon();
    void showEntries(const quorvane::Entries& entries);
    quorvane::Entries entries() const;
    // Holds a position box's number within its range by replacing its text.
    void ControlInput(quorvane::FieldIndex field);
    void tell(const quorvane::Message& message);
    void offerSave();

    Dialogs& dialogs_;
    quorvane::Session session_;    // the file loaded, and what Load and Save do with it
    quorvane::Path startFile_;     // named on the command line, waiting for the window
    QPointer<AboutBox> aboutBox_;  // a window of its own; gone once closed
    Controls controls_;            // as the design table names them
    std::array<QWidget*, quorvane::kFields.size()> fields_{};  // each field's control
    std::map<layout::Command, QAction*> commands_;
};

}  // namespace qtforms
