// The credits window on Windows, made from the design table as the Qt one:
// built with the template captions ("Template", the second credits row
// hidden), then filled for this program by the main window's About command.
// A window of its own, owned by no other: the program runs on until it is
// closed too. Its Exit button, Escape, Enter and its Close box close it, and
// it tells its owner so, which discards it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "form.h"

namespace winforms {

class AboutBox final : public Form {
public:
    struct Texts {
        std::wstring programName;
        std::wstring programVersion;
        std::wstring programType;
        std::wstring credits;  // lines of the credits text, "\r\n" between them
    };

    // Made hidden, with the template's captions, centred on the monitor
    // `over` is on.
    AboutBox(HWND over, std::function<void()> onClosed);
    ~AboutBox() override;

    // Fills the template's placeholders and reveals the second credits row.
    void fill(const Texts& texts);

    // Shows the window and activates it.
    void show();

    // Gives the window's keyboard handling its messages first.
    bool preTranslate(MSG& message);

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void placed(UINT dpi) override;
    void paint();
    void cmdExit_Click();

    std::function<void()> onClosed_;
    HICON picture_ = nullptr;  // Image1, at the window's DPI
};

}  // namespace winforms
