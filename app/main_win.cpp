// quorvane-editor on Windows: the window made on the Windows API itself. The
// command line is read before any window: --help and --version, and every
// mistake, are told on the standard output or error where the program has
// one (a console, a pipe, a file), else in a message box.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "win/dialogs.h"
#include "fileops.h"
#include "win/mainform.h"
#include "version.h"

namespace {

constexpr int kExitNoWindow = 1;
constexpr int kExitUsage = 2;
constexpr wchar_t kTitle[] = L"Quorvane Save State Editor";

const std::wstring kHelp =
    L"Usage: quorvane-editor [options] [file]\r\n"
    L"Quorvane Save State Editor\r\n"
    L"\r\n"
    L"Options:\r\n"
    L"  -?, -h, --help  Displays help on commandline options.\r\n"
    L"  -v, --version   Displays version information.\r\n"
    L"\r\n"
    L"Arguments:\r\n"
    L"  file            Save state to load at start (optional).\r\n";

// Writes to a standard handle that leads somewhere, as UTF-8 (a console is
// written in its own UTF-16); false when there is none.
bool writeTo(DWORD which, const std::wstring& text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) == FILE_TYPE_UNKNOWN) {
        return false;
    }
    DWORD done = 0, mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        return WriteConsoleW(handle, text.data(), DWORD(text.size()), &done, nullptr) != 0;
    }
    const std::string utf8 = design::narrow(text);
    return WriteFile(handle, utf8.data(), DWORD(utf8.size()), &done, nullptr) != 0 &&
           done == utf8.size();
}

// Tells `text`; a message box when there is nowhere to write it.
int tell(DWORD which, const std::wstring& text, int exitCode) {
    if (!writeTo(which, text)) {
        MessageBoxW(nullptr, text.c_str(), kTitle,
                    MB_OK | (exitCode == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
    }
    return exitCode;
}

int usageError(const std::wstring& error) {
    return tell(STD_ERROR_HANDLE,
                L"quorvane-editor: " + error + L"\r\nRun with --help for more information.\r\n",
                kExitUsage);
}

// The system's text for an error number, without its line end.
std::wstring systemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = size ? std::wstring(text, size) : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    std::vector<std::wstring> files;
    bool onlyFiles = false;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> words(arguments + (count > 0 ? 1 : 0), arguments + count);
    LocalFree(arguments);
    for (const std::wstring& word : words) {
        if (onlyFiles || word.empty() || (word[0] != L'-' && word != L"/?")) {
            files.push_back(word);
        } else if (word == L"--") {
            onlyFiles = true;
        } else if (word == L"-?" || word == L"/?" || word == L"-h" || word == L"--help") {
            return tell(STD_OUTPUT_HANDLE, kHelp, 0);
        } else if (word == L"-v" || word == L"--version") {
            return tell(STD_OUTPUT_HANDLE,
                        L"quorvane-editor " + design::wide(quorvane::kVersionString) + L"\r\n", 0);
        } else {
            return usageError(L"unknown option '" + word +
                              L"'. A save state whose name begins with - goes after --: "
                              L"quorvane-editor -- " + word);
        }
    }
    if (files.size() > 1) return usageError(L"Name one file at most.");

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    winforms::SystemDialogs dialogs;
    winforms::MainForm form(dialogs);
    if (!form.create(show)) {
        return tell(STD_ERROR_HANDLE,
                    L"quorvane-editor: cannot make its window: " + systemText(GetLastError()) + L"\r\n",
                    kExitNoWindow);
    }
    // The system's dialogs and the screen-reader names need COM, once the
    // window is on the screen.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (!files.empty()) form.loadAtStart(files.front());

    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (form.preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return got < 0 ? kExitNoWindow : int(message.wParam);
}
