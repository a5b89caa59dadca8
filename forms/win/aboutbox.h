// The credits window on Windows, made from the design table as the Qt one:
// built with the template captions ("Template", the second credits row
// hidden), then filled for this program by the main window's About command.
// A window of its own, owned by no other: the program runs on until it is
// closed too. Its Exit button, Escape, Enter and its Close box close it, and
// it tells its owner so, which discards it.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "design.h"

class AboutBox {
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
    ~AboutBox();
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    // Fills the template's placeholders and reveals the second credits row.
    void fill(const Texts& texts);

    // Shows the window and activates it.
    void show();

    // Gives the window's keyboard handling its messages first.
    bool preTranslate(MSG& message);

    HWND window() const { return window_; }
    HWND control(const char* name) const;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void create(HWND over);
    void placeControls(UINT dpi);
    void paint();
    void cmdExit_Click();

    std::function<void()> onClosed_;
    std::unique_ptr<design::Fonts> fonts_;
    HICON picture_ = nullptr;  // Image1, at the window's DPI
    HWND window_ = nullptr;
    std::array<HWND, 15> controls_{};  // as the design table lists them
};
