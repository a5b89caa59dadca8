/*
 * Implements the Windows design helpers. Newer user32 calls are looked up at run time and skipped
 * when absent. A font face is chosen once per run and the design fonts are built from it at a
 * given DPI. Text is converted between UTF-8 and UTF-16, window classes are registered, and
 * designed controls and windows are turned into Windows classes, styles and pixel places.
 */
#include "design.h"

#include <algorithm>
#include <array>

namespace design {
namespace {

// A function of a system DLL that older Windows lack, or nothing.
template <class Function>
Function* lookUp(const wchar_t* dll, const char* name) {
    // GetModuleHandleW only finds a DLL already loaded and never loads one. A missing DLL or
    // function yields null, which callers take as the cue to fall back.
    const HMODULE module = GetModuleHandleW(dll);
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// Any family reported for the requested face sets the flag. Returning 0 stops the enumeration
// after that first match.
int CALLBACK foundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Arial, which every Windows has; where it is missing (Wine without
// Windows' fonts), a font made with its metrics.
const wchar_t* designFace() {
    // The static is initialised once, on the first call. Later calls return the same pointer,
    // which points to a string literal and so lives as long as the program.
    static const wchar_t* const face = [] {
        const HDC screen = GetDC(nullptr);
        const wchar_t* chosen = L"Arial";
        // Candidates are tried in order. If none is installed, the face stays "Arial".
        for (const wchar_t* candidate : {L"Arial", L"Liberation Sans", L"Arimo"}) {
            LOGFONTW wanted{};
            wanted.lfCharSet = DEFAULT_CHARSET;
            // The zero-initialised LOGFONTW keeps the copied name terminated, since at most
            // LF_FACESIZE - 1 characters are copied.
            wcsncpy(wanted.lfFaceName, candidate, LF_FACESIZE - 1);
            bool found = false;
            EnumFontFamiliesExW(screen, &wanted, foundFamily, reinterpret_cast<LPARAM>(&found), 0);
            if (found) {
                chosen = candidate;
                break;
            }
        }
        ReleaseDC(nullptr, screen);
        return chosen;
    }();
    return face;
}

HFONT makeFont(double points, bool bold, UINT dpi) {
    LOGFONTW font{};
    // A negative height asks for the character height rather than the cell height, rounded to the
    // nearest pixel. For example, 8 pt at 96 dpi is 10.67 + 0.5, giving -11; at 144 dpi it gives
    // -16.
    font.lfHeight = -LONG(points * dpi / 72.0 + 0.5);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, designFace(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

}  // namespace

UINT dpiOf(HWND window) {
    using GetDpiForWindow = UINT WINAPI(HWND);
    static auto* const forWindow = lookUp<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    // The per-window DPI is used only when the call exists and a window is given. Otherwise the
    // screen's horizontal logical DPI is used, or 96 if that reads zero.
    if (forWindow && window) return forWindow(window);
    const HDC screen = GetDC(nullptr);
    const UINT dpi = UINT(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

SIZE windowSizeFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    using AdjustForDpi = BOOL WINAPI(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto* const adjustForDpi = lookUp<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    // Adjusting grows this client rectangle outward by the frame, the caption and the menu, so its
    // width and height become the window's outer size.
    RECT rect{0, 0, client.cx, client.cy};
    if (adjustForDpi) {
        adjustForDpi(&rect, style, menu, exStyle, dpi);
    } else {
        // Without the per-DPI call the frame is measured at the system's DPI, and `dpi` goes
        // unused.
        AdjustWindowRectEx(&rect, style, menu, exStyle);
    }
    return {rect.right - rect.left, rect.bottom - rect.top};
}

std::wstring wide(std::string_view utf8) {
    // The first call, with no buffer, returns the length needed. A result of 0, from empty or
    // failed input, gives an empty string, and the second call is skipped.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(std::max(size, 0)), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
    return text;
}

std::string narrow(std::wstring_view text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(std::max(size, 0)), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                            nullptr);
    }
    return utf8;
}

// The objects are deleted in the destructor. Copying is deleted, so no handle is freed twice.
Fonts::Fonts(UINT dpi)
    : normal_(makeFont(8, false, dpi)),
      bold_(makeFont(8.25, true, dpi)),
      boldLarge_(makeFont(9.75, true, dpi)) {}

Fonts::~Fonts() {
    for (HFONT font : {normal_, bold_, boldLarge_}) DeleteObject(font);
}

HFONT Fonts::of(layout::Look look) const {
    switch (look) {
        case layout::Look::bold:
            return bold_;
        case layout::Look::boldLarge:
            return boldLarge_;
        case layout::Look::normal:
            break;
    }
    return normal_;
}

bool registerClass(const wchar_t* name, WNDPROC procedure, bool icon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    if (icon) windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is how a class brush names a system colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

ControlClass classOf(const layout::Control& control) {
    // A control marked hidden is made without WS_VISIBLE.
    const DWORD child = WS_CHILD | (control.hidden ? 0 : WS_VISIBLE);
    switch (control.kind) {
        case layout::Kind::frame:
            return {L"BUTTON", child | BS_GROUPBOX, 0};
        case layout::Kind::label:
            // Clipped by a label above it: the design lets "Email: " reach
            // into the address beside it, whose first letter it would hide.
            return {L"STATIC", child | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, 0};
        case layout::Kind::textBox:
            return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case layout::Kind::list:
            return {L"COMBOBOX", child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
        case layout::Kind::button:
            return {L"BUTTON", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0};
        case layout::Kind::line:
        case layout::Kind::picture:
            break;
    }
    // Kinds with no control window of their own get a null name and no styles.
    return {nullptr, 0, 0};
}

RECT placeOf(const layout::Window& window, const layout::Control& control, UINT dpi) {
    int left = control.left, top = control.top;
    // Only the direct container's place is added, not that of a container enclosing it.
    for (const layout::Control& container : window.controls) {
        if (container.name == control.container) {
            left += container.left;
            top += container.top;
        }
    }
    // Places are summed in twips before MulDiv scales them, with rounding. For example, left 120
    // twips at 144 dpi gives 12 pixels.
    const int x = pixels(left, dpi), y = pixels(top, dpi);
    return {x, y, x + pixels(control.width, dpi), y + pixels(control.height, dpi)};
}

void placeOver(HWND window, HWND over) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT self{}, under{};
    GetWindowRect(window, &self);
    GetWindowRect(over, &under);
    const LONG width = self.right - self.left, height = self.bottom - self.top;
    const RECT& work = monitor.rcWork;
    // The window is centred over `over`, then clamped into the work area. The max keeps the range
    // valid when the window is wider than the work area: with a work area from 0 to 1000 and a
    // width of 1200, x becomes 0.
    const LONG x = std::clamp((under.left + under.right - width) / 2, work.left,
                              std::max(work.left, work.right - width));
    const LONG y = std::clamp((under.top + under.bottom - height) / 2, work.top,
                              std::max(work.top, work.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace design
