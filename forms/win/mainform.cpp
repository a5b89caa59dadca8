#include "mainform.h"

#include <commctrl.h>
// The screen-reader GUIDs defined here, not linked from a library of them all.
#include <initguid.h>
#include <oleacc.h>
#include <shellapi.h>

#include <map>
#include <utility>

#include "aboutbox.h"
#include "messages.h"
#include "numbers.h"

namespace winforms {
namespace {

constexpr const layout::Window& kForm = layout::kMainForm;
constexpr UINT kLoadAtStart = WM_APP + 1;
constexpr UINT kShown = WM_APP + 2;
constexpr int kListRows = 12;  // entries the level list shows dropped down
// How long after one digit typed into the level list the next continues the
// number ("2", "5": 25) rather than starting a new one.
constexpr DWORD kTypeAhead = 1000;

// A box's text as it holds it.
std::wstring textOf(HWND box) {
    std::wstring text(std::size_t(GetWindowTextLengthW(box)), L'\0');
    GetWindowTextW(box, text.data(), int(text.size() + 1));
    return text;
}

// Sets a box's text as the program does: beyond its typing limit too, the
// caret after it, and its change notice raised.
void setText(HWND box, const std::string& text) {
    SetWindowTextW(box, design::wide(text).c_str());
    SendMessageW(box, EM_SETSEL, WPARAM(-1), LPARAM(-1));
}

Dialogs::Icon iconOf(quorvane::Message::Tone tone) {
    return tone == quorvane::Message::Tone::information ? Dialogs::Icon::information
                                                        : Dialogs::Icon::warning;
}

// The menu bar and its menus as the table lists them, each item sending its
// command's ID.
HMENU makeMenu() {
    const HMENU bar = CreateMenu();
    std::map<std::string_view, HMENU> menus;
    for (const layout::MenuItem& item : layout::kMenu) {
        const std::wstring caption = design::wide(item.caption);
        if (item.menu.empty()) {
            const HMENU popup = menus[item.name] = CreatePopupMenu();
            AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                        caption.c_str());
        } else {
            AppendMenuW(menus.at(item.menu), MF_STRING, MainForm::commandId(item.command),
                        caption.c_str());
        }
    }
    return bar;
}

}  // namespace

MainForm::MainForm(Dialogs& dialogs, quorvane::FileOps fileOps)
    // A fixed single border, with the program's icon.
    : Form(kForm, {L"QuorvaneMainForm", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, true}),
      dialogs_(dialogs),
      session_(std::move(fileOps)) {}

MainForm::~MainForm() { aboutBox_.reset(); }

HWND MainForm::field(quorvane::FieldIndex field) const {
    return control(layout::kFieldControls[field]);
}

bool MainForm::create(int show) {
    menu_ = makeMenu();
    // Placed where the system places a new window.
    if (!createWindow(CW_USEDEFAULT, CW_USEDEFAULT, menu_)) return false;
    prepareFields();
    offerSave();
    DragAcceptFiles(window_, TRUE);
    ShowWindow(window_, show);
    UpdateWindow(window_);
    // The rest once the window is on the screen: it shows sooner.
    PostMessageW(window_, kShown, 0, 0);
    return true;
}

// The boxes take what the core's rule lets in; the level list holds the
// levels, none chosen, and finds one by its number.
void MainForm::prepareFields() {
    for (std::size_t i = 0; i < quorvane::kFields.size(); ++i) {
        const quorvane::Field& designed = quorvane::kFields[i];
        const HWND control = field(quorvane::FieldIndex(i));
        if (designed.maxTyped == 0) {
            for (int level = 0; level <= designed.maxValue; ++level) {
                SendMessageW(control, CB_ADDSTRING, 0, LPARAM(std::to_wstring(level).c_str()));
            }
            SendMessageW(control, CB_SETCURSEL, WPARAM(-1), 0);
            SetWindowSubclass(control, listProcedure, 1, DWORD_PTR(this));
            continue;
        }
        // The limit holds for what is typed; text the program sets may be longer.
        SendMessageW(control, EM_LIMITTEXT, WPARAM(designed.maxTyped), 0);
        SetWindowSubclass(control, boxProcedure, 1, DWORD_PTR(designed.maxTyped));
    }
}

// Names each box and the list for a screen reader (Active Accessibility and,
// through it, UI Automation) by its label's caption: a box's own text is its
// value, not its name. Then the focus goes to the first in the tab order,
// named by then.
void MainForm::Form_Shown() {
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        for (const layout::Control& label : kForm.controls) {
            if (label.buddy.empty()) continue;
            services->SetHwndPropStr(control(label.buddy), DWORD(OBJID_CLIENT), CHILDID_SELF,
                                     PROPID_ACC_NAME, design::wide(label.caption).c_str());
        }
        services->Release();
    }
    SetFocus(control(layout::tabOrder(kForm).front()->name));
}

// The level list's field as designed; the rest of its height is the dropped
// list, as many entries high as it shows, and its border. And the window
// icon in the sizes its title bar and task bar show at this DPI.
void MainForm::placed(UINT dpi) {
    const HWND list = field(quorvane::kLevel);
    const RECT designed = design::placeOf(
        kForm, layout::control(kForm, layout::kFieldControls[quorvane::kLevel]), dpi);
    SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), designed.bottom - designed.top - 6);
    // (Common controls 6 go by the entries it may show, 30 unless told.)
    SendMessageW(list, CB_SETMINVISIBLE, kListRows, 0);
    const int entry = int(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(
        list, nullptr, 0, 0, designed.right - designed.left,
        designed.bottom - designed.top + entry * kListRows + 2 * GetSystemMetrics(SM_CYBORDER),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& [which, size] : {std::pair{ICON_SMALL, 16}, std::pair{ICON_BIG, 32}}) {
        const int pixels = MulDiv(size, int(dpi), USER_DEFAULT_SCREEN_DPI);
        const HANDLE icon =
            LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, pixels, pixels, 0);
        if (icon) SendMessageW(window_, WM_SETICON, WPARAM(which), LPARAM(icon));
    }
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
    const std::wstring now = textOf(box);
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
        return SendMessageW(field(quorvane::kLevel), CB_FINDSTRING, WPARAM(-1),
                            LPARAM(levelTyped_.c_str()));
    };
    LRESULT found = find();
    if (found == CB_ERR) {
        levelTyped_.assign(1, digit);
        found = find();
    }
    if (found == CB_ERR || found == SendMessageW(field(quorvane::kLevel), CB_GETCURSEL, 0, 0))
        return;
    SendMessageW(field(quorvane::kLevel), CB_SETCURSEL, WPARAM(found), 0);
    // Told to a screen reader, as a choice in the list is.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, field(quorvane::kLevel), OBJID_CLIENT, CHILDID_SELF);
}

// A box's change notice, by the ID the box was made with.
void MainForm::changed(int id) {
    const layout::Control* designed = designedAs(id);
    for (std::size_t i = 0; designed && i < layout::kFieldControls.size(); ++i) {
        if (layout::kFieldControls[i] == designed->name) ControlInput(quorvane::FieldIndex(i));
    }
}

LRESULT MainForm::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam == 0) {
                for (const layout::MenuItem& item : layout::kMenu) {
                    if (item.command != layout::Command::none &&
                        LOWORD(wParam) == commandId(item.command)) {
                        layout::runCommand(*this, item.command);
                    }
                }
            } else if (HIWORD(wParam) == EN_CHANGE) {
                changed(LOWORD(wParam));
            }
            return 0;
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
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return Form::handle(message, wParam, lParam);
}

// The slanted line between the two position boxes, in the text's colour.
void MainForm::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    const UINT dpi = design::dpiOf(window_);
    const layout::Control& line = layout::control(kForm, "Line1");
    const RECT from = design::placeOf(kForm, line, dpi);
    const HPEN pen =
        CreatePen(PS_SOLID, std::max(1, MulDiv(1, int(dpi), 96)), GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, from.left, from.top, nullptr);
    LineTo(dc, from.left + design::pixels(line.width, dpi),
           from.top + design::pixels(line.height, dpi));
    SelectObject(dc, old);
    DeleteObject(pen);
    EndPaint(window_, &paint);
}

void MainForm::offerSave() {
    EnableMenuItem(menu_, commandId(layout::Command::save),
                   MF_BYCOMMAND | (session_.canSave() ? MF_ENABLED : MF_GRAYED));
}

void MainForm::mnuLoad_Click() {
    if (session_.saving()) return;
    const std::wstring chosen = dialogs_.openFile(
        window_, design::wide(layout::kDialogTitle), design::wide(layout::kFilterName),
        design::wide(layout::kFilterPattern), session_.openStart());
    if (chosen.empty()) {
        if (const auto message = session_.openCancelled()) tell(*message);
        return;
    }
    loadFile(chosen);
}

void MainForm::loadFile(const quorvane::Path& file) {
    const quorvane::Loaded loaded = session_.load(file);
    if (loaded.message) tell(*loaded.message);
    if (loaded.result == quorvane::Loaded::Result::shown) showEntries(loaded.shown);
    offerSave();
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

// Sets what the list and the boxes show, as the program does.
void MainForm::showEntries(const quorvane::Entries& entries) {
    for (std::size_t i = 0; i < quorvane::kFields.size(); ++i) {
        const auto which = quorvane::FieldIndex(i);
        const HWND control = field(which);
        if (quorvane::kFields[i].maxTyped == 0) {
            SendMessageW(control, CB_SETCURSEL, WPARAM(entries.levelIndex), 0);
            continue;
        }
        setText(control, entries.text(which));
    }
}

quorvane::Entries MainForm::entries() const {
    quorvane::Entries entries;
    for (std::size_t i = 0; i < quorvane::kFields.size(); ++i) {
        const auto which = quorvane::FieldIndex(i);
        const HWND control = field(which);
        if (quorvane::kFields[i].maxTyped == 0) {
            entries.levelIndex = int(SendMessageW(control, CB_GETCURSEL, 0, 0));
            continue;
        }
        entries.text(which) = design::narrow(textOf(control));
    }
    return entries;
}

void MainForm::mnuSave_Click() {
    const quorvane::Saving saving =
        session_.save(entries(), [this](const quorvane::Question& question) {
            return dialogs_.confirm(window_, design::wide(question.title),
                                    design::wide(question.text), design::wide(question.goAhead));
        });
    if (saving.message) tell(*saving.message);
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
    aboutBox_->fill({design::wide(layout::kProgramName), design::wide(quorvane::versionText()),
                     design::wide(layout::kProgramType), credits});
    aboutBox_->show();
}

// The About window closed itself: it goes, and with it the program when the
// main window was closed meanwhile.
void MainForm::aboutClosed() {
    aboutBox_.reset();
    if (closed_) DestroyWindow(window_);
}

void MainForm::ControlInput(quorvane::FieldIndex which) {
    const HWND Text = field(which);
    if (const auto replacement = quorvane::heldText(which, design::narrow(textOf(Text)))) {
        setText(Text, *replacement);
    }
}

void MainForm::tell(const quorvane::Message& message) {
    dialogs_.showMessage(window_, iconOf(message.tone), design::wide(message.title),
                         design::wide(message.text));
}

bool MainForm::preTranslate(MSG& message) {
    if (aboutBox_ && aboutBox_->preTranslate(message)) return true;
    return window_ && IsDialogMessageW(window_, &message);
}

}  // namespace winforms
