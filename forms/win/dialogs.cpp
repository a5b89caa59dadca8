#include "dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "design.h"
#include "messages.h"

namespace winforms {
namespace {

// A message's text with places where a long file name may wrap.
std::wstring wrappable(const std::wstring& text) {
    return design::wide(quorvane::wrappable(design::narrow(text)));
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
    // A message box shows in the middle of the screen; this one shows over
    // its window, moved there as it first becomes active.
    static thread_local HWND over = nullptr;
    over = owner;
    const HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HCBT_ACTIVATE && over) {
                design::placeOver(HWND(wParam), over);
                over = nullptr;
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    MessageBoxW(owner, wrappable(text).c_str(), title.c_str(),
                MB_OK | (icon == Icon::warning ? MB_ICONWARNING : MB_ICONINFORMATION));
    if (hook) UnhookWindowsHookEx(hook);
    over = nullptr;
}

bool SystemDialogs::confirm(HWND owner, const std::wstring& title, const std::wstring& text,
                            const std::wstring& goAhead) {
    constexpr int kGoAhead = 100;
    const TASKDIALOG_BUTTON buttons[] = {{kGoAhead, goAhead.c_str()}};
    TASKDIALOGCONFIG question{};
    question.cbSize = sizeof question;
    question.hwndParent = owner;
    question.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    question.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    question.pszWindowTitle = title.c_str();
    question.pszMainIcon = TD_WARNING_ICON;
    const std::wstring content = wrappable(text);
    question.pszContent = content.c_str();
    question.cButtons = UINT(std::size(buttons));
    question.pButtons = buttons;
    question.nDefaultButton = IDCANCEL;
    int chosen = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&question, &chosen, nullptr, nullptr))) return false;
    return chosen == kGoAhead;
}

}  // namespace winforms
