#include "mainform.h"

#include <commctrl.h>
// The screen-reader GUIDs defined here, not linked from a library of them all.
#include <initguid.h>
#include <oleacc.h>
#include <shellapi.h>

#include <utility>

#include "aboutbox.h"
#include "numbers.h"
#include "version.h"

namespace {

using layout::control;
constexpr const layout::Window& kForm = layout::kMainForm;
constexpr UINT kLoadAtStart = WM_APP + 1;
constexpr UINT kShown = WM_APP + 2;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // fixed single border
constexpr wchar_t kClass[] = L"QuorvaneMainForm";
constexpr int kListRows = 12;  // entries the level list shows dropped down
// How long after one digit typed into the level list the next continues the
// number ("2", "5": 25) rather than starting a new one.
constexpr DWORD kTypeAhead = 1000;

const std::wstring& title() {
    static const std::wstring text = design::wide(kForm.title);
    return text;
}

}  // namespace

MainForm::MainForm(Dialogs& dialogs, quorvane::FileOps fileOps)
    : dialogs_(dialogs), session_(std::move(fileOps)) {}

MainForm::~MainForm() {
    aboutBox_.reset();
    if (window_) DestroyWindow(window_);
}

HWND MainForm::control(const char* name) const {
    const std::size_t index = design::indexOf(kForm, name);
    return index < controls_.size() ? controls_[index] : nullptr;
}

bool MainForm::create(int show) {
    static const bool registered = design::registerClass(kClass, procedure, true);
    if (!registered) return false;
    createMenu();
    // Placed where the system places a new window; sized once its monitor,
    // and so its DPI, is known.
    window_ = CreateWindowExW(0, kClass, title().c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu_,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return false;
    createControls();
    placeControls(design::dpiOf(window_));
    Form_Load();
    DragAcceptFiles(window_, TRUE);
    ShowWindow(window_, show);
    UpdateWindow(window_);
    // The rest once the window is on the screen: it shows sooner.
    PostMessageW(window_, kShown, 0, 0);
    return true;
}

// Names each box and the list for a screen reader (Active Accessibility and,
// through it, UI Automation) by its label's caption: a box's own text is its
// value, not its name. Then the focus goes to the first in the tab order,
// named by then.
void MainForm::Form_Shown() {
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        for (std::size_t i = 0; i < kForm.controls.size(); ++i) {
            for (const layout::Control& label : kForm.controls) {
                if (!label.buddy.empty() && label.buddy == kForm.controls[i].name) {
                    services->SetHwndPropStr(controls_[i], DWORD(OBJID_CLIENT), CHILDID_SELF,
                                             PROPID_ACC_NAME, design::wide(label.caption).c_str());
                }
            }
        }
        services->Release();
    }
    SetFocus(txtUpDown);
}

void MainForm::createMenu() {
    menu_ = CreateMenu();
    HMENU popup = nullptr;
    for (const layout::MenuItem& item : layout::kMenu) {
        const std::wstring caption = design::wide(item.caption);
        if (item.menu.empty()) {
            popup = CreatePopupMenu();
            AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                        caption.c_str());
            continue;
        }
        const UINT id = item.name == "mnuLoad"   ? mnuLoad
                        : item.name == "mnuSave" ? mnuSave
                        : item.name == "mnuExit" ? mnuExit
                                                 : mnuAbout;
        AppendMenuW(popup, MF_STRING, id, caption.c_str());
    }
}

// The controls in the design's tab order, each box or list right after the
// label that names it (as dialogs list them); the frames last, beneath the
// rest, so that nothing lies over a box.
void MainForm::createControls() {
    std::vector<std::size_t> order;
    for (int tab = 0; tab < 100; ++tab) {
        for (std::size_t i = 0; i < kForm.controls.size(); ++i) {
            const layout::Control& c = kForm.controls[i];
            if (c.tab != tab || (c.kind != layout::Kind::textBox && c.kind != layout::Kind::list)) {
                continue;
            }
            for (std::size_t j = 0; j < kForm.controls.size(); ++j) {
                if (kForm.controls[j].buddy == c.name) order.push_back(j);
            }
            order.push_back(i);
        }
    }
    for (std::size_t i = 0; i < kForm.controls.size(); ++i) {
        if (kForm.controls[i].kind == layout::Kind::frame) order.push_back(i);
    }
    for (const std::size_t i : order) {
        const layout::Control& c = kForm.controls[i];
        const design::ControlClass made = design::classOf(c);
        const HWND control = CreateWindowExW(
            made.exStyle, made.name, design::wide(c.caption).c_str(), made.style, 0, 0, 0, 0,
            window_, reinterpret_cast<HMENU>(UINT_PTR(100 + i)), GetModuleHandleW(nullptr), nullptr);
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        controls_[i] = control;
    }
    txtLives = control("txtLives");
    txtShots = control("txtShots");
    txtUpDown = control("txtUpDown");
    txtLeftRight = control("txtLeftRight");
    cmbLevel = control("cmbLevel");
    const std::pair<HWND, quorvane::FieldIndex> boxes[] = {{txtLives, quorvane::kLives},
                                                           {txtShots, quorvane::kShots},
                                                           {txtUpDown, quorvane::kUpDown},
                                                           {txtLeftRight, quorvane::kLeftRight}};
    for (const auto& [box, field] : boxes) {
        // The limit holds for what is typed; text the program sets may be longer.
        SendMessageW(box, EM_LIMITTEXT, WPARAM(quorvane::kFields[field].maxTyped), 0);
        SetWindowSubclass(box, boxProcedure, 1, DWORD_PTR(quorvane::kFields[field].maxTyped));
    }
    SetWindowSubclass(cmbLevel, listProcedure, 1, DWORD_PTR(this));
}

// Places every control at its designed place at `dpi`, in the design's fonts.
void MainForm::placeControls(UINT dpi) {
    fonts_ = std::make_unique<design::Fonts>(dpi);
    const SIZE client{design::pixels(kForm.width, dpi), design::pixels(kForm.height, dpi)};
    const SIZE outer = design::windowSizeFor(client, kStyle, 0, true, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!controls_[i]) continue;
        const layout::Control& c = kForm.controls[i];
        RECT place = design::placeOf(kForm, c, dpi);
        SendMessageW(controls_[i], WM_SETFONT, WPARAM(fonts_->of(c.look)), FALSE);
        if (c.kind == layout::Kind::list) {
            // Its field as designed; the rest of its height is the dropped
            // list, as many entries high as it shows, and its border.
            const int field = place.bottom - place.top;
            SendMessageW(controls_[i], CB_SETITEMHEIGHT, WPARAM(-1), field - 6);
            // (Common controls 6 go by the entries it may show, 30 unless told.)
            const int entry = int(SendMessageW(controls_[i], CB_GETITEMHEIGHT, 0, 0));
            place.bottom += entry * kListRows + 2 * GetSystemMetrics(SM_CYBORDER);
            SendMessageW(controls_[i], CB_SETMINVISIBLE, kListRows, 0);
        }
        SetWindowPos(controls_[i], nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The window icon in the sizes its title bar and task bar show at this DPI.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& [which, size] : {std::pair{ICON_SMALL, 16}, std::pair{ICON_BIG, 32}}) {
        const int pixels = MulDiv(size, int(dpi), USER_DEFAULT_SCREEN_DPI);
        const HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, pixels, pixels, 0);
        if (icon) SendMessageW(window_, WM_SETICON, WPARAM(which), LPARAM(icon));
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void MainForm::Form_Load() {
    EnableMenuItem(menu_, mnuSave, MF_BYCOMMAND | MF_GRAYED);
    for (int i = 0; i <= quorvane::kFields[quorvane::kLevel].maxValue; ++i) {
        SendMessageW(cmbLevel, CB_ADDSTRING, 0, LPARAM(std::to_wstring(i).c_str()));
    }
    SendMessageW(cmbLevel, CB_SETCURSEL, WPARAM(-1), 0);
}

LRESULT CALLBACK MainForm::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<MainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<MainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    return form->handle(message, wParam, lParam);
}

// What is pasted into a box (Ctrl+V, Shift+Insert, the context menu) goes
// in as the core's rule says: without line ends, or not at all when the box
// would hold more than its limit. Typing stops at the limit on its own.
LRESULT CALLBACK MainForm::boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR limit) {
    // Shift+Insert pastes as Ctrl+V does (some edit controls paste it
    // without a WM_PASTE, past the rule).
    if (message == WM_KEYDOWN && wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 &&
        GetKeyState(VK_CONTROL) >= 0) {
        SendMessageW(box, WM_PASTE, 0, 0);
        return 0;
    }
    if (message != WM_PASTE) return DefSubclassProc(box, message, wParam, lParam);
    std::wstring pasted;
    if (OpenClipboard(box)) {
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                pasted = text;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    DWORD from = 0, to = 0;
    SendMessageW(box, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    std::wstring now(std::size_t(GetWindowTextLengthW(box)), L'\0');
    GetWindowTextW(box, now.data(), int(now.size() + 1));
    const std::string before = design::narrow(now.substr(0, from));
    const std::string after = design::narrow(now.substr(to));
    const auto taken = quorvane::entered(before, design::narrow(pasted), after, int(limit));
    if (!taken) {
        MessageBeep(MB_OK);
        return 0;
    }
    // What goes in, in place of the selection and undoable, as a paste is.
    const std::wstring inserted =
        design::wide(taken->substr(before.size(), taken->size() - before.size() - after.size()));
    SendMessageW(box, EM_REPLACESEL, TRUE, LPARAM(inserted.c_str()));
    return 0;
}

// Digits typed into the level list find the level by its number.
LRESULT CALLBACK MainForm::listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR form) {
    if (message == WM_CHAR && wParam >= L'0' && wParam <= L'9') {
        reinterpret_cast<MainForm*>(form)->levelTyped(wchar_t(wParam));
        return 0;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// The level whose number begins with the digits typed in quick succession
// ("2", "5": 25; "4", "9": 49), as a list finds an entry by the start of
// its text; after a pause, or when no level begins so, the digit starts anew.
void MainForm::levelTyped(wchar_t digit) {
    const DWORD now = GetTickCount();
    levelTyped_ = now - levelTypedAt_ <= kTypeAhead ? levelTyped_ + digit : std::wstring(1, digit);
    levelTypedAt_ = now;
    const auto find = [this] {
        return SendMessageW(cmbLevel, CB_FINDSTRING, WPARAM(-1), LPARAM(levelTyped_.c_str()));
    };
    LRESULT found = find();
    if (found == CB_ERR) {
        levelTyped_.assign(1, digit);
        found = find();
    }
    if (found == CB_ERR || found == SendMessageW(cmbLevel, CB_GETCURSEL, 0, 0)) return;
    SendMessageW(cmbLevel, CB_SETCURSEL, WPARAM(found), 0);
    // Told to a screen reader, as a choice in the list is.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, cmbLevel, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT MainForm::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const HWND from = reinterpret_cast<HWND>(lParam);
            if (!from) {
                switch (LOWORD(wParam)) {
                    case mnuLoad:
                        mnuLoad_Click();
                        return 0;
                    case mnuSave:
                        mnuSave_Click();
                        return 0;
                    case mnuExit:
                        mnuExit_Click();
                        return 0;
                    case mnuAbout:
                        mnuAbout_Click();
                        return 0;
                }
            } else if (HIWORD(wParam) == EN_CHANGE && from == txtUpDown) {
                txtUpDown_Change();
            } else if (HIWORD(wParam) == EN_CHANGE && from == txtLeftRight) {
                txtLeftRight_Change();
            }
            return 0;
        }
        case WM_ACTIVATE:
            // As dialogs do: the focus kept while another window is active
            // (a message, the Open dialog, About, another program) and given
            // back, so that no key goes to the window itself.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(window_, focus)) focus_ = focus;
            } else if (focus_ && IsWindow(focus_)) {
                SetFocus(focus_);
                return 0;
            }
            break;
        case WM_PAINT:
            paint();
            return 0;
        case WM_DROPFILES:
            filesDropped(reinterpret_cast<HDROP>(wParam));
            return 0;
        case kShown:
            Form_Shown();
            return 0;
        case kLoadAtStart:
            loadFile(std::exchange(startFile_, {}));
            return 0;
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            placeControls(HIWORD(wParam));
            return 0;
        }
        case WM_CLOSE:
            // The program runs on while the About window is open.
            if (aboutBox_) {
                closed_ = true;
                ShowWindow(window_, SW_HIDE);
                return 0;
            }
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            window_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The slanted line between the two position boxes, in the text's colour.
void MainForm::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    const UINT dpi = design::dpiOf(window_);
    const layout::Control& line = layout::control(kForm, "Line1");
    const RECT from = design::placeOf(kForm, line, dpi);
    const HPEN pen = CreatePen(PS_SOLID, std::max(1, MulDiv(1, int(dpi), 96)),
                               GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, from.left, from.top, nullptr);
    LineTo(dc, from.left + design::pixels(line.width, dpi), from.top + design::pixels(line.height, dpi));
    SelectObject(dc, old);
    DeleteObject(pen);
    EndPaint(window_, &paint);
}

void MainForm::mnuLoad_Click() {
    if (session_.saving()) return;
    const std::wstring chosen =
        dialogs_.openFile(window_, design::wide(layout::kDialogTitle), design::wide(layout::kFilterName),
                          design::wide(layout::kFilterPattern), dialogFileName_);
    if (chosen.empty()) {
        // Once a file is loaded, Cancel simply keeps it and the user's edits.
        if (session_.file().empty()) {
            dialogs_.showMessage(window_, Dialogs::Icon::information,
                                 design::wide(layout::kNoFileTitle), design::wide(layout::kNoFileText));
        }
        return;
    }
    loadFile(chosen);
}

void MainForm::loadFile(const quorvane::Path& file) {
    if (session_.saving()) return;
    dialogFileName_ = file;
    const quorvane::Loaded loaded = session_.load(file);
    if (!loaded.values) {
        showWarning(loaded.message);
        return;
    }
    showValues(*loaded.values);
    EnableMenuItem(menu_, mnuSave, MF_BYCOMMAND | MF_ENABLED);
}

void MainForm::loadAtStart(const quorvane::Path& file) {
    startFile_ = file;
    PostMessageW(window_, kLoadAtStart, 0, 0);
}

void MainForm::filesDropped(HDROP drop) {
    std::wstring name;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        name.resize(DragQueryFileW(drop, 0, nullptr, 0));
        DragQueryFileW(drop, 0, name.data(), UINT(name.size() + 1));
    }
    DragFinish(drop);
    if (!name.empty()) loadFile(name);
}

void MainForm::showValues(const quorvane::Values& values) {
    using namespace quorvane;
    SendMessageW(cmbLevel, CB_SETCURSEL, values[kLevel], 0);
    setText(txtLives, std::to_string(values[kLives]));
    setText(txtShots, std::to_string(values[kShots]));
    setText(txtUpDown, std::to_string(values[kUpDown]));
    setText(txtLeftRight, std::to_string(values[kLeftRight]));
}

void MainForm::mnuSave_Click() {
    if (GetMenuState(menu_, mnuSave, MF_BYCOMMAND) & MF_GRAYED) return;
    const quorvane::Entries entries{
        int(SendMessageW(cmbLevel, CB_GETCURSEL, 0, 0)),
        {textOf(txtLives), textOf(txtShots), textOf(txtUpDown), textOf(txtLeftRight)}};
    const quorvane::Saving saving = session_.save(entries, [this](const std::string& question) {
        return dialogs_.confirm(window_, title(), design::wide(question), L"&Write Anyway");
    });
    if (saving.result == quorvane::Saving::Result::failed) showWarning(saving.message);
}

void MainForm::mnuExit_Click() {
    aboutBox_.reset();
    DestroyWindow(window_);
}

void MainForm::mnuAbout_Click() {
    if (!aboutBox_) aboutBox_ = std::make_unique<AboutBox>(window_, [this] { aboutClosed(); });
    std::wstring credits;
    for (const std::string_view line : layout::kCredits) {
        if (!credits.empty()) credits += L"\r\n";
        credits += design::wide(line);
    }
    aboutBox_->fill({design::wide(layout::kProgramName),
                     L"v" + std::to_wstring(quorvane::kVersionMajor) + L"." +
                         std::to_wstring(quorvane::kVersionMinor) +
                         std::to_wstring(quorvane::kVersionRevision),
                     design::wide(layout::kProgramType), credits});
    aboutBox_->show();
}

// The About window closed itself: it goes, and with it the program when the
// main window was closed meanwhile.
void MainForm::aboutClosed() {
    aboutBox_.reset();
    if (closed_) DestroyWindow(window_);
}

void MainForm::txtUpDown_Change() {
    ControlInput(txtUpDown, quorvane::kFields[quorvane::kUpDown].maxValue);
}

void MainForm::txtLeftRight_Change() {
    ControlInput(txtLeftRight, quorvane::kFields[quorvane::kLeftRight].maxValue);
}

void MainForm::ControlInput(HWND Text, std::int16_t MaxVal) {
    if (const auto replacement = quorvane::positionClamp(textOf(Text), MaxVal)) {
        setText(Text, *replacement);
    }
}

std::string MainForm::textOf(HWND box) const {
    std::wstring text(std::size_t(GetWindowTextLengthW(box)), L'\0');
    GetWindowTextW(box, text.data(), int(text.size() + 1));
    return design::narrow(text);
}

// Sets a box's text as the program does: beyond the typing limit too, the
// caret after it, and with its Change raised.
void MainForm::setText(HWND box, const std::string& text) {
    SetWindowTextW(box, design::wide(text).c_str());
    SendMessageW(box, EM_SETSEL, WPARAM(-1), LPARAM(-1));
}

void MainForm::showWarning(const std::string& text) {
    if (!text.empty()) dialogs_.showMessage(window_, Dialogs::Icon::warning, title(), design::wide(text));
}

bool MainForm::preTranslate(MSG& message) {
    if (aboutBox_ && aboutBox_->preTranslate(message)) return true;
    return window_ && IsDialogMessageW(window_, &message);
}
