// The editor's one main window on Windows, made on the Windows API itself from
// the design table: its controls, places and captions, tab order, access keys
// and typing limits are the design's, scaled to the monitor's DPI. It routes
// the user's actions as the Qt window does: Load reads the five field bytes
// of a save state through the core's Session and shows them, Save hands the
// window's texts to it and asks its question through the dialog seam, and
// the two position boxes are held within 0..255 on every change. A file
// named on the command line or dropped onto the window loads as File > Load
// would. Failures become one message box; the window stays as it was.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "design.h"
#include "dialogs.h"
#include "fileops.h"
#include "session.h"

class AboutBox;

class MainForm {
public:
    explicit MainForm(Dialogs& dialogs, quorvane::FileOps fileOps = quorvane::FileOps::system());
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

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

    HWND window() const { return window_; }
    HWND control(const char* name) const;
    AboutBox* aboutBox() const { return aboutBox_.get(); }

    // The file the last successful Load read; empty: none.
    const quorvane::Path& currentFile() const { return session_.file(); }

    // The menu items, as the design names them.
    enum Command : UINT { mnuLoad = 201, mnuSave, mnuExit, mnuAbout };

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR reference);
    static LRESULT CALLBACK listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR form);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void createMenu();
    void placeControls(UINT dpi);
    void paint();
    void Form_Load();
    void Form_Shown();
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    void txtUpDown_Change();
    void txtLeftRight_Change();
    // Holds a position box's number within 0..MaxVal by replacing its text.
    void ControlInput(HWND Text, std::int16_t MaxVal);
    void filesDropped(HDROP drop);
    void showValues(const quorvane::Values& values);
    void showWarning(const std::string& text);
    std::string textOf(HWND box) const;
    void setText(HWND box, const std::string& text);
    void aboutClosed();
    void levelTyped(wchar_t digit);

    Dialogs& dialogs_;
    quorvane::Session session_;  // the file loaded, and what Load and Save do with it
    std::wstring dialogFileName_;  // last file accepted in the Open dialog
    quorvane::Path startFile_;  // named on the command line, waiting for the window
    std::unique_ptr<AboutBox> aboutBox_;  // a window of its own, while it is open
    std::unique_ptr<design::Fonts> fonts_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    bool closed_ = false;  // closed while the About window stays open
    HWND focus_ = nullptr;     // the control focused when the window was last left
    std::wstring levelTyped_;  // the digits typed into the level list so far
    DWORD levelTypedAt_ = 0;   // when the last of them was typed

    // The designed controls, in the order of the design table.
    std::array<HWND, layout::kMainControls.size()> controls_{};
    HWND txtLives = nullptr, txtShots = nullptr, txtUpDown = nullptr, txtLeftRight = nullptr;
    HWND cmbLevel = nullptr;
};
