#include "aboutbox.h"

#include <utility>

namespace winforms {
namespace {

constexpr const layout::Window& kBox = layout::kAboutBox;
constexpr const layout::Control& kPicture = layout::control(kBox, "Image1");

}  // namespace

// A fixed single border with no icon in its title bar, as designed.
AboutBox::AboutBox(HWND over, std::function<void()> onClosed)
    : Form(kBox, {L"QuorvaneAboutBox", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
                  false}),
      onClosed_(std::move(onClosed)) {
    // Made on the monitor it will be centred on, so that it has that
    // monitor's DPI from the start.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    if (!createWindow(work.left, work.top, nullptr)) return;
    RECT outer;
    GetWindowRect(window_, &outer);
    SetWindowPos(window_, nullptr,
                 work.left + (work.right - work.left - (outer.right - outer.left)) / 2,
                 work.top + (work.bottom - work.top - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

AboutBox::~AboutBox() {
    if (picture_) DestroyIcon(picture_);
}

// The picture drawn for this DPI.
void AboutBox::placed(UINT dpi) {
    if (picture_) DestroyIcon(picture_);
    const RECT image = design::placeOf(kBox, kPicture, dpi);
    const int size = std::min(image.right - image.left, image.bottom - image.top);
    picture_ = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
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

LRESULT AboutBox::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // Exit, Enter (its default button) and Escape.
            const int id = LOWORD(wParam);
            const layout::Control* from = designedAs(id);
            if (id == IDOK || id == IDCANCEL || (from && from->name == "cmdExit")) cmdExit_Click();
            return 0;
        }
        case WM_CLOSE:
            cmdExit_Click();
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        default:
            break;
    }
    return Form::handle(message, wParam, lParam);
}

void AboutBox::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    if (picture_) {
        const RECT image = design::placeOf(kBox, kPicture, design::dpiOf(window_));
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

}  // namespace winforms
