// What both native windows share: a window made from its design table, its
// procedure reaching the object that owns it, its controls made and placed
// from the table's rows at the monitor's DPI and again when that changes.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string_view>

#include "design.h"
#include "layout.h"

namespace winforms {

class Form {
public:
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND window() const { return window_; }

    // The control of that name in the design table; throws std::out_of_range
    // for a name the table does not have.
    HWND control(std::string_view name) const { return controls_.at(name); }

    // The design table's row of a control's ID, or null for another ID.
    const layout::Control* designedAs(int id) const;

protected:
    struct Style {
        const wchar_t* className;
        DWORD style;
        DWORD exStyle;
        bool icon;  // the program's icon in its title bar
    };

    Form(const layout::Window& design, Style style) : design_(design), style_(style) {}
    virtual ~Form();

    // Makes the window at (x, y), with its menu or none, and every control of
    // its table, placed at the window's DPI; false when Windows made none.
    bool createWindow(int x, int y, HMENU menu);

    // Each message of the window; what it does not take goes to
    // DefWindowProc, and the DPI changes to the form.
    virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Called once every control is placed at `dpi`, for what the window
    // adds (the level list's height, icons, pictures).
    virtual void placed(UINT dpi) { (void)dpi; }

    const design::Fonts& fonts() const { return *fonts_; }
    const layout::Window& design() const { return design_; }

    HWND window_ = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    SIZE outerSize(UINT dpi) const;
    void createControls(UINT dpi);
    void placeControls(UINT dpi);

    const layout::Window& design_;
    Style style_;
    std::unique_ptr<design::Fonts> fonts_;
    std::map<std::string_view, HWND> controls_;
    HMENU menu_ = nullptr;
};

}  // namespace winforms
