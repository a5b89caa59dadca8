#include "aboutbox.h"

#include <utility>

namespace {

using layout::control;
constexpr const layout::Window& kBox = layout::kAboutBox;
static_assert(kBox.controls.size() == 15);
// A fixed single border with no icon in its title bar, as designed.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
constexpr wchar_t kClass[] = L"QuorvaneAboutBox";

}  // namespace

AboutBox::AboutBox(HWND over, std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {
    create(over);
}

AboutBox::~AboutBox() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no call back into a box that is going
        DestroyWindow(window_);
    }
    if (picture_) DestroyIcon(picture_);
}

HWND AboutBox::control(const char* name) const {
    const std::size_t index = design::indexOf(kBox, name);
    return index < controls_.size() ? controls_[index] : nullptr;
}

void AboutBox::create(HWND over) {
    // No icon: its title bar has none, as designed.
    static const bool registered = design::registerClass(kClass, procedure, false);
    if (!registered) return;
    // Made on the monitor it will be centred on, so that it has that
    // monitor's DPI from the start.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTOPRIMARY), &monitor);
    window_ = CreateWindowExW(kExStyle, kClass, design::wide(kBox.title).c_str(), kStyle,
                              monitor.rcWork.left, monitor.rcWork.top, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return;
    // The frame beneath the rest, so that it paints under the labels.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const layout::Control& c = kBox.controls[i];
        const design::ControlClass made = design::classOf(c);
        if (!made.name) continue;
        const UINT id = c.name == "cmdExit" ? IDOK : UINT(100 + i);
        controls_[i] = CreateWindowExW(made.exStyle, made.name, design::wide(c.caption).c_str(),
                                       made.style, 0, 0, 0, 0, window_,
                                       reinterpret_cast<HMENU>(UINT_PTR(id)),
                                       GetModuleHandleW(nullptr), nullptr);
        SetWindowPos(controls_[i], c.kind == layout::Kind::frame ? HWND_BOTTOM : HWND_TOP, 0, 0,
                     0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    placeControls(design::dpiOf(window_));
    RECT outer;
    GetWindowRect(window_, &outer);
    const RECT& work = monitor.rcWork;
    SetWindowPos(window_, nullptr,
                 work.left + (work.right - work.left - (outer.right - outer.left)) / 2,
                 work.top + (work.bottom - work.top - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every control at its designed place at `dpi`, in the design's fonts, and
// the picture drawn for that DPI.
void AboutBox::placeControls(UINT dpi) {
    fonts_ = std::make_unique<design::Fonts>(dpi);
    const SIZE client{design::pixels(kBox.width, dpi), design::pixels(kBox.height, dpi)};
    const SIZE outer = design::windowSizeFor(client, kStyle, kExStyle, false, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!controls_[i]) continue;
        const layout::Control& c = kBox.controls[i];
        const RECT place = design::placeOf(kBox, c, dpi);
        SendMessageW(controls_[i], WM_SETFONT, WPARAM(fonts_->of(c.look)), FALSE);
        SetWindowPos(controls_[i], nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (picture_) DestroyIcon(picture_);
    const RECT image = design::placeOf(kBox, layout::control(kBox, "Image1"), dpi);
    const int size = std::min(image.right - image.left, image.bottom - image.top);
    picture_ = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    InvalidateRect(window_, nullptr, TRUE);
}

void AboutBox::fill(const Texts& texts) {
    if (!window_) return;
    SetWindowTextW(control("lblProgramName"), texts.programName.c_str());
    SetWindowTextW(control("lblProgramVersion"), texts.programVersion.c_str());
    SetWindowTextW(control("lblProgramType"), texts.programType.c_str());
    SetWindowTextW(control("Label7"), texts.credits.c_str());
    for (const char* shown : {"Label6_1", "lblEmail1_1", "lblEmailAdress1_1"}) {
        ShowWindow(control(shown), SW_SHOWNA);
    }
}

void AboutBox::show() {
    if (!window_) return;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(control("cmdExit"));
}

LRESULT CALLBACK AboutBox::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* box = static_cast<AboutBox*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        box->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    }
    auto* box = reinterpret_cast<AboutBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!box) return DefWindowProcW(window, message, wParam, lParam);
    return box->handle(message, wParam, lParam);
}

LRESULT AboutBox::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Exit, Enter (its default button) and Escape.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) cmdExit_Click();
            return 0;
        case WM_CLOSE:
            cmdExit_Click();
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            placeControls(HIWORD(wParam));
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void AboutBox::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    if (picture_) {
        const RECT image = design::placeOf(kBox, layout::control(kBox, "Image1"), design::dpiOf(window_));
        DrawIconEx(dc, image.left, image.top, picture_, 0, 0, 0, nullptr, DI_NORMAL);
    }
    EndPaint(window_, &paint);
}

// Closing unloads it: its owner is told, and discards it; the call is made
// from a copy, as the box it belongs to goes while it runs.
void AboutBox::cmdExit_Click() {
    ShowWindow(window_, SW_HIDE);
    if (const std::function<void()> closed = onClosed_) closed();
}

bool AboutBox::preTranslate(MSG& message) {
    return window_ && IsWindowVisible(window_) && IsDialogMessageW(window_, &message);
}
