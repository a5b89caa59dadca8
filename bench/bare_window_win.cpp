// The baseline for the Windows editor's start-up: a bare native window with
// the editor's kinds and number of controls (a menu bar, two frames, five
// labels, four boxes with a typing limit, a list of 50 entries), made
// directly, without the design table, the core or any file access.
#include <windows.h>

#include <string>

namespace {

// Only WM_DESTROY is handled: it posts WM_QUIT so the message loop in wWinMain ends; every other
// message gets the default handling.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w,
           int h) {
    const HWND made = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without WM_SETFONT a control draws in the system font; FALSE skips a redraw, as nothing is
    // shown yet.
    SendMessageW(made, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return made;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour given as a class brush is its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    const HMENU bar = CreateMenu();
    const HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 1, L"&Load");
    AppendMenuW(file, MF_STRING, 2, L"&Save");
    AppendMenuW(file, MF_STRING, 3, L"E&xit");
    // With MF_POPUP the id argument carries the submenu's handle.
    AppendMenuW(bar, MF_POPUP, UINT_PTR(file), L"&File");
    AppendMenuW(bar, MF_STRING, 4, L"Help");
    // No thick frame or maximize box, so the window keeps its 345 by 180 size, which includes the
    // caption and menu bar.
    const HWND window =
        CreateWindowExW(0, L"BareWindow", L"Bare window", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                        CW_USEDEFAULT, CW_USEDEFAULT, 345, 180, nullptr, bar, instance, nullptr);
    child(window, L"BUTTON", L"Stats", BS_GROUPBOX, 8, 8, 161, 105);
    child(window, L"BUTTON", L"Position", BS_GROUPBOX, 176, 8, 153, 105);
    const wchar_t* labels[] = {L"Lives", L"Shots", L"Next Level", L"Up/Down", L"Left/Right"};
    // Each pair is the x and y of the label with the same index in labels.
    const int labelPlaces[][2] = {{16, 24}, {16, 64}, {96, 24}, {184, 24}, {256, 24}};
    for (int i = 0; i < 5; ++i) {
        child(window, L"STATIC", labels[i], 0, labelPlaces[i][0], labelPlaces[i][1], 57, 17);
    }
    const int boxPlaces[][2] = {{16, 40}, {16, 80}, {184, 40}, {256, 40}};
    for (const auto& place : boxPlaces) {
        const HWND box = child(window, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                               place[0], place[1], 65, 19);
        // Each box accepts at most three characters of typing.
        SendMessageW(box, EM_LIMITTEXT, 3, 0);
    }
    // For a drop-down list the height of 200 is the open list's height, not the closed box's.
    const HWND list = child(window, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                            96, 40, 65, 200);
    // The combo box copies each string, so the temporary text of "0" to "49" may go.
    for (int i = 0; i < 50; ++i) SendMessageW(list, CB_ADDSTRING, 0, LPARAM(std::to_wstring(i).c_str()));
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives Tab movement between the WS_TABSTOP controls; a message it handles must not be
        // dispatched again.
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
