#include "form.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace winforms {
namespace {

constexpr int kFirstControlId = 100;  // a control's ID: this plus its row in the table

// The controls in the order they are made, which is their order for the
// Tab key and for painting: those the Tab key visits in its order, each
// right after the labels that name it (as dialogs list them); the rest with
// a later row over an earlier one, as they were designed; the frames last,
// beneath everything.
std::vector<std::size_t> creationOrder(const layout::Window& window) {
    const auto& rows = window.controls;
    std::vector<std::size_t> order;
    const auto rowOf = [&](const layout::Control& c) { return std::size_t(&c - rows.data()); };
    for (const layout::Control* c : layout::tabOrder(window)) {
        for (const layout::Control& label : rows) {
            if (label.buddy == c->name) order.push_back(rowOf(label));
        }
        order.push_back(rowOf(*c));
    }
    for (std::size_t i = rows.size(); i-- > 0;) {
        const bool made = std::find(order.begin(), order.end(), i) != order.end();
        if (!made && rows[i].kind != layout::Kind::frame) order.push_back(i);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == layout::Kind::frame) order.push_back(i);
    }
    return order;
}

// A frame drawn as the labels are: its caption in the text colour on the
// face colour. A group box's own caption takes the buttons' or the visual
// style's text colour, unreadable where a scheme darkens only the face. Its
// inside is left to what lies in it.
LRESULT CALLBACK frameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message != WM_PAINT) return DefSubclassProc(frame, message, wParam, lParam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(frame, &paint);
    const HGDIOBJ font = SelectObject(dc, HFONT(SendMessageW(frame, WM_GETFONT, 0, 0)));
    std::wstring caption(std::size_t(GetWindowTextLengthW(frame)), L'\0');
    GetWindowTextW(frame, caption.data(), int(caption.size() + 1));
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
    RECT border;
    GetClientRect(frame, &border);
    border.top += size.cy / 2;
    DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);
    if (!caption.empty()) {
        const int dpi = int(design::dpiOf(frame));
        const int indent = MulDiv(6, dpi, USER_DEFAULT_SCREEN_DPI);
        const int gap = MulDiv(2, dpi, USER_DEFAULT_SCREEN_DPI);
        const RECT behind{indent, 0, indent + size.cx + 2 * gap, size.cy};
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        ExtTextOutW(dc, indent + gap, 0, ETO_OPAQUE, &behind, caption.c_str(), UINT(caption.size()),
                    nullptr);
    }
    SelectObject(dc, font);
    EndPaint(frame, &paint);
    return 0;
}

}  // namespace

Form::~Form() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no call back into a form that is going
        DestroyWindow(window_);
    }
}

const layout::Control* Form::designedAs(int id) const {
    const int row = id - kFirstControlId;
    if (row < 0 || std::size_t(row) >= design_.controls.size()) return nullptr;
    return &design_.controls[std::size_t(row)];
}

bool Form::createWindow(int x, int y, HMENU menu) {
    // Each class once; a failed registration fails every window of it.
    static std::map<const wchar_t*, bool> registered;
    if (!registered.contains(style_.className)) {
        registered[style_.className] =
            design::registerClass(style_.className, procedure, style_.icon);
    }
    if (!registered[style_.className]) return false;
    menu_ = menu;
    // Made at its size, its controls at their places, for the system's DPI:
    // placed anew only where its monitor has another, so that it shows sooner.
    const UINT dpi = design::dpiOf(nullptr);
    const SIZE outer = outerSize(dpi);
    if (!CreateWindowExW(style_.exStyle, style_.className, design::wide(design_.title).c_str(),
                         style_.style, x, y, outer.cx, outer.cy, nullptr, menu,
                         GetModuleHandleW(nullptr), this)) {
        return false;
    }
    fonts_ = std::make_unique<design::Fonts>(dpi);
    createControls(dpi);
    if (const UINT actual = design::dpiOf(window_); actual != dpi) {
        placeControls(actual);
    } else {
        placed(dpi);
    }
    return true;
}

SIZE Form::outerSize(UINT dpi) const {
    const SIZE client{design::pixels(design_.width, dpi), design::pixels(design_.height, dpi)};
    return design::windowSizeFor(client, style_.style, style_.exStyle, menu_ != nullptr, dpi);
}

void Form::createControls(UINT dpi) {
    for (const std::size_t i : creationOrder(design_)) {
        const layout::Control& c = design_.controls[i];
        const design::ControlClass made = design::classOf(c);
        if (!made.name) continue;  // drawn by the window
        const RECT place = design::placeOf(design_, c, dpi);
        const HWND control = CreateWindowExW(
            made.exStyle, made.name, design::wide(c.caption).c_str(), made.style, place.left,
            place.top, place.right - place.left, place.bottom - place.top, window_,
            reinterpret_cast<HMENU>(UINT_PTR(kFirstControlId + int(i))), GetModuleHandleW(nullptr),
            nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(fonts_->of(c.look)), FALSE);
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (c.kind == layout::Kind::frame) SetWindowSubclass(control, frameProcedure, 1, 0);
        controls_[c.name] = control;
    }
}

// Every control at its designed place at `dpi`, in the design's fonts.
void Form::placeControls(UINT dpi) {
    fonts_ = std::make_unique<design::Fonts>(dpi);
    const SIZE outer = outerSize(dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const layout::Control& c : design_.controls) {
        const auto made = controls_.find(c.name);
        if (made == controls_.end()) continue;
        const RECT place = design::placeOf(design_, c, dpi);
        SendMessageW(made->second, WM_SETFONT, WPARAM(fonts_->of(c.look)), FALSE);
        SetWindowPos(made->second, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    placed(dpi);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK Form::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = form->handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) form->window_ = nullptr;  // gone with its window
    return result;
}

LRESULT Form::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DPICHANGED) {
        // Where the system suggests; the size follows from the design.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        placeControls(HIWORD(wParam));
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winforms
