#include "dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "design.h"
#include "messages.h"

namespace winforms {
namespace {

// A message's text with a line end wherever the core lets a long file name
// wrap: a message box breaks its lines at spaces only, and a longer word
// wherever the line is full, inside a mark too.
std::wstring wrapped(const std::wstring& text) {
    std::wstring lines = design::wide(quorvane::wrappable(design::narrow(text)));
    std::replace(lines.begin(), lines.end(), L'\u200B', L'\n');
    return lines;
}

// A button's place in its dialog's client area.
RECT placeIn(HWND button, HWND dialog) {
    RECT place;
    GetWindowRect(button, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The OK button of a box asked with OK and Cancel, renamed to `caption` and
// both buttons made as wide as it needs, side by side in the middle of the
// box, which grows when they no longer fit.
void nameGoAhead(HWND box, const std::wstring& caption) {
    const HWND goAhead = GetDlgItem(box, IDOK), cancel = GetDlgItem(box, IDCANCEL);
    SetWindowTextW(goAhead, caption.c_str());
    std::wstring shown = caption;
    std::erase(shown, L'&');
    const HDC dc = GetDC(goAhead);
    const HGDIOBJ font = SelectObject(dc, HFONT(SendMessageW(goAhead, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &text);
    SelectObject(dc, font);
    ReleaseDC(goAhead, dc);
    const RECT first = placeIn(goAhead, box);
    const UINT dpi = design::dpiOf(box);
    const int margin = MulDiv(12, int(dpi), USER_DEFAULT_SCREEN_DPI);
    const int gap = MulDiv(6, int(dpi), USER_DEFAULT_SCREEN_DPI);
    const int width = std::max(int(first.right - first.left), int(text.cx) + 2 * margin);
    RECT client;
    GetClientRect(box, &client);
    const int needed = 2 * width + gap + 2 * margin;
    if (needed > client.right) {
        RECT outer;
        GetWindowRect(box, &outer);
        SetWindowPos(box, nullptr, 0, 0, outer.right - outer.left + needed - client.right,
                     outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        client.right = needed;
    }
    const int left = (client.right - (2 * width + gap)) / 2;
    const int height = first.bottom - first.top;
    MoveWindow(goAhead, left, first.top, width, height, TRUE);
    MoveWindow(cancel, left + width + gap, first.top, width, height, TRUE);
}

// What the hook does as a box it watches becomes active: moves it over its
// owner (a message box shows in the middle of the screen) and names its
// button that goes ahead.
struct Watched {
    HWND over = nullptr;
    const std::wstring* goAhead = nullptr;
};
thread_local Watched watched;

LRESULT CALLBACK boxActivated(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && watched.over) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        if (watched.goAhead) nameGoAhead(box, *watched.goAhead);
        design::placeOver(box, watched.over);
        watched = {};
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Windows' message box, over its owner; with `goAhead`, its OK button so named.
int messageBox(HWND owner, const std::wstring& title, const std::wstring& text, UINT style,
               const std::wstring* goAhead = nullptr) {
    watched = {owner, goAhead};
    const HHOOK hook = SetWindowsHookExW(WH_CBT, boxActivated, nullptr, GetCurrentThreadId());
    const int chosen = MessageBoxW(owner, wrapped(text).c_str(), title.c_str(), style);
    if (hook) UnhookWindowsHookEx(hook);
    watched = {};
    return chosen;
}

}  // namespace

std::wstring SystemDialogs::openFile(HWND owner, const std::wstring& title,
                                     const std::wstring& filterName, const std::wstring& pattern,
                                     const std::wstring& startFile) {
    // Room for the longest path Windows allows.
    std::vector<wchar_t> name(32768, L'\0');
    startFile.copy(name.data(), std::min(startFile.size(), name.size() - 1));
    // "NESticle Save State (*.st*)", then its pattern, each ended by a null.
    std::wstring filter = filterName + L" (" + pattern + L")";
    filter.push_back(L'\0');
    filter += pattern;
    filter.push_back(L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                   OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&dialog)) return {};
    return name.data();
}

void SystemDialogs::showMessage(HWND owner, Icon icon, const std::wstring& title,
                                const std::wstring& text) {
    messageBox(owner, title, text,
               MB_OK | (icon == Icon::warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

// A message box's OK renamed: Cancel the default, Escape cancels, and the
// access key of `goAhead` goes ahead.
bool SystemDialogs::confirm(HWND owner, const std::wstring& title, const std::wstring& text,
                            const std::wstring& goAhead) {
    return messageBox(owner, title, text, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, &goAhead) ==
           IDOK;
}

}  // namespace winforms
