// The editor's one main window on Windows, made on the Windows API itself
// from the design table: its controls, places and captions, tab order,
// buddies, access keys and menus are the table's rows, scaled to the
// monitor's DPI. It draws what the core's Session tells (the values after a
// Load, every message, the question before writing, whether Save is
// offered) and passes on what the user did: a menu command, a file chosen,
// dropped or named on the command line, a position box changed.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "dialogs.h"
#include "fileops.h"
#include "form.h"
#include "session.h"

namespace winforms {

class AboutBox;

class MainForm final : public Form {
public:
    explicit MainForm(Dialogs& dialogs, quorvane::FileOps fileOps = quorvane::FileOps::system());
    ~MainForm() override;

    // Makes the window and shows it as `show` says (SW_SHOWDEFAULT, SW_HIDE);
    // false, with the system's error set, when Windows made none.
    bool create(int show);

    // Loads a file as File > Load would, once the window is on the screen,
    // so that a message about it appears over it.
    void loadAtStart(const quorvane::Path& file);

    // Loads a file chosen, dropped or named on the command line; nothing
    // while a Save or its question is under way.
    void loadFile(const quorvane::Path& file);

    // Gives the windows' keyboard handling (Tab, Enter, Escape, access keys)
    // its messages first; true when it took the message.
    bool preTranslate(MSG& message);

    AboutBox* aboutBox() const { return aboutBox_.get(); }

    // The file the last successful Load read; empty: none.
    const quorvane::Path& currentFile() const { return session_.file(); }

    // The ID a menu command's item sends.
    static constexpr UINT commandId(layout::Command command) { return 200 + UINT(command); }

private:
    static LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR reference);
    static LRESULT CALLBACK listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR form);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void placed(UINT dpi) override;

    HWND field(quorvane::FieldIndex field) const;
    void prepareFields();
    template <class Form>
    friend void layout::runCommand(Form& form, layout::Command command);
    void paint();
    void Form_Shown();
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    // Holds a position box's number within its range by replacing its text.
    void ControlInput(quorvane::FieldIndex field);
    void changed(int id);
    void filesDropped(HDROP drop);
    void showEntries(const quorvane::Entries& entries);
    quorvane::Entries entries() const;
    void tell(const quorvane::Message& message);
    void offerSave();
    void aboutClosed();
    void levelTyped(wchar_t digit);

    Dialogs& dialogs_;
    quorvane::Session session_;           // the file loaded, and what Load and Save do with it
    quorvane::Path startFile_;            // named on the command line, waiting for the window
    std::unique_ptr<AboutBox> aboutBox_;  // a window of its own, while it is open
    HMENU menu_ = nullptr;
    bool closed_ = false;      // closed while the About window stays open
    HWND focus_ = nullptr;     // the control focused when the window was last left
    std::wstring levelTyped_;  // the digits typed into the level list so far
    DWORD levelTypedAt_ = 0;   // when the last of them was typed
};

}  // namespace winforms
