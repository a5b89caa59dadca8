// The native Windows window and its About window, driven through their real
// messages (menu commands, typed characters, pastes, dropped files), with the
// Open dialog and the message boxes behind the dialog seam; the cases the Qt
// window meets alike come from the same table. Then the real dialogs, each
// answered from the keyboard.
#include <doctest/doctest.h>
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win/aboutbox.h"
#include "win/dialogs.h"
#include "fakedialogs_win.h"
#include "faultyops.h"
#include "fixtures.h"
#include "win/mainform.h"
#include "messages.h"
#include "statefile.h"
#include "windowcases.h"

using fixtures::Bytes;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::TempDir;
using fixtures::writeFile;
using quorvane::Values;
using namespace winforms;
namespace fs = std::filesystem;

namespace doctest {
// Lets doctest print a wide string in a failed check: the text is narrowed to UTF-8 and put in
// double quotes.
template <>
struct StringMaker<std::wstring> {
    static String convert(const std::wstring& text) {
        return ("\"" + design::narrow(text) + "\"").c_str();
    }
};
template <>
struct StringMaker<RECT> {
    // Prints a rectangle as its two corners, so {10, 20, 110, 60} reads "(10, 20)-(110, 60)" in a
    // failed comparison.
    static String convert(const RECT& r) {
        return ("(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
                std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")")
            .c_str();
    }
};
}  // namespace doctest

namespace {

// Both helpers convert through the program's own UTF-8 routines, so expected texts are built the
// same way the window builds its own.
std::wstring wide(std::string_view utf8) { return design::wide(utf8); }
std::string narrow(const std::wstring& text) { return design::narrow(text); }

// A std::wstring keeps room for a terminator past size(), so passing size() + 1 lets
// GetWindowTextW write every character and its null without cutting off the last one; a window
// with no text gives an empty string.
std::wstring textOf(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)), L'\0');
    GetWindowTextW(window, text.data(), int(text.size() + 1));
    return text;
}

// Set by pump() when it drains a WM_QUIT, and cleared by quitPosted(), which reads it.
bool quitSeen = false;  // the program's loop would have ended

// Delivers what is waiting, as the program's loop does.
void pump(MainForm* form = nullptr) {
    // A null window takes every message queued for this thread. WM_QUIT is noted and skipped
    // rather than ending the loop, so messages queued after it are still delivered. The form's
    // preTranslate gets each message first, and a true result means it was handled there, so it is
    // not dispatched.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitSeen = true;
            continue;
        }
        if (form && form->preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Whether the program's loop would have ended since the last look.
bool quitPosted() {
    // Draining first means a quit posted by the last command is seen; the exchange resets the
    // flag, so each look reports only quits since the previous one.
    pump();
    return std::exchange(quitSeen, false);
}

// Wine's Active Accessibility takes the name the window gives an edit box, as
// Windows does, but names a drop-down list only by its text.
bool underWine() {
    // Only Wine's ntdll exports this function, so finding it is the test for running under Wine.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What the level list and the four boxes show, in the table's order.
struct Shown {
    // The list's current selection as CB_GETCURSEL returns it, -1 while nothing is chosen.
    int level;
    std::vector<std::string> texts;
    bool operator==(const Shown&) const = default;
};

// Used by doctest when a Shown comparison fails, e.g. level 3 with "5", "0", "128", "64" prints as
// 3 {"5" "0" "128" "64" }.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    out << shown.level << " {";
    for (const auto& text : shown.texts) out << '"' << text << "\" ";
    return out << '}';
}

// Copies a table row's fixed array of views into the vector Shown compares against.
template <std::size_t N>
std::vector<std::string> strings(const std::array<std::string_view, N>& texts) {
    return {texts.begin(), texts.end()};
}

// A name as messages show it.
std::wstring shownName(const fs::path& file) {
    // Goes through the core's pathText and shownName, so an expected message carries a name
    // exactly as the program renders it.
    return wide(quorvane::shownName(quorvane::pathText(file.native())));
}

// A dropped file list as the shell sends it, for WM_DROPFILES.
HDROP dropOf(const std::vector<fs::path>& files) {
    // Each name ends in a null and one more null ends the list, so "a" and "b" become "a\0b\0\0".
    // pFiles gives the list's offset from the start of the header and fWide marks it as UTF-16.
    // GHND zeroes the block, so header fields left unset, such as the drop point, are zero.
    std::wstring names;
    for (const auto& file : files) names += file.native() + L'\0';
    names += L'\0';
    const HGLOBAL memory =
        GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// The window at 96 dpi, the test run's: a length in twips as pixels.
int px(int twips, HWND window) { return MulDiv(twips, int(design::dpiOf(window)), 1440); }

// A control's place in its window's client area.
RECT placeIn(HWND control) {
    // The rectangle's two corners are two POINTs in a row, mapped together from screen coordinates
    // into the parent's client coordinates.
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Rectangle equality for CHECK; all four edges must match.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The name and value a screen reader is told, through Active Accessibility.
struct Accessible {
    std::wstring name;
    std::wstring value;
};
// Asks the control's client object for its name and value as its own child. Any failure leaves
// that field empty rather than failing the test, so an empty string means nothing was told. The
// caller must have initialised COM on this thread.
Accessible accessibleOf(HWND control) {
    IAccessible* accessible = nullptr;
    Accessible result;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible)))) {
        return result;
    }
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (accessible->get_accName(self, &text) == S_OK && text) result.name = text;
    // SysFreeString on a null BSTR does nothing, so freeing after a failed get is harmless.
    SysFreeString(text);
    text = nullptr;
    if (accessible->get_accValue(self, &text) == S_OK && text) result.value = text;
    SysFreeString(text);
    accessible->Release();
    return result;
}

// A test's main window: a MainForm built with the fake dialogs, plus a temporary folder for its
// state files. dialogs is declared first, so it exists before the form is built with it and
// outlives it.
class Window {
public:
    explicit Window(quorvane::FileOps ops = quorvane::FileOps::system())
        : form_(std::make_unique<MainForm>(dialogs, std::move(ops))) {
        // The form must be in the foreground for focus and typed keys to reach its boxes; the pump
        // then delivers the messages that creating and showing it queued.
        REQUIRE(form_->create(SW_SHOW));
        SetForegroundWindow(form_->window());
        pump(form_.get());
    }
    ~Window() {
        // Destroying the form first, then draining what that posted, leaves the queue empty, and
        // quitPosted() clears any quit so it cannot leak into the next test.
        form_.reset();
        pump();
        quitPosted();  // the next test starts with an empty queue
    }

    MainForm& form() { return *form_; }
    void destroy() { form_.reset(); }
    HWND window() const { return form_->window(); }
    HWND control(const char* name) const {
        // REQUIRE ends the test, naming the control, when the form has no control by that name.
        const HWND found = form_->control(name);
        REQUIRE_MESSAGE(found, name);
        return found;
    }
    HWND box(std::string_view name) const { return control(std::string(name).c_str()); }

    void command(UINT id) {
        // Sent as a menu command would arrive, notification code 0 and no control handle;
        // SendMessage runs the handler before returning, and the pump then delivers whatever the
        // handler posted.
        SendMessageW(window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        pump(form_.get());
    }
    void load(const fs::path& file) {
        // The answer is queued before the command, so the fake Open dialog returns this path.
        dialogs.answers.push_back(file.native());
        command(MainForm::commandId(layout::Command::load));
    }
    void save() { command(MainForm::commandId(layout::Command::save)); }
    bool saveEnabled() const {
        // Save counts as enabled while its menu item is not grayed.
        return !(GetMenuState(GetMenu(window()), MainForm::commandId(layout::Command::save), MF_BYCOMMAND) & MF_GRAYED);
    }

    // Typed key by key into the box that has the focus.
    void type(HWND box, std::string_view text) {
        // Each character goes straight to the box as WM_CHAR with a repeat count of 1, bypassing
        // key-down translation; the chars are single bytes, so only ASCII text can be typed this
        // way.
        SetFocus(box);
        for (const char c : text) SendMessageW(box, WM_CHAR, WPARAM(c), 1);
        pump(form_.get());
    }
    // Set by the program, as a Load does.
    void set(std::string_view name, std::string_view text) {
        // SetWindowTextW makes the box send its change notice, as when the program itself fills a
        // box.
        SetWindowTextW(box(name), wide(text).c_str());
        pump(form_.get());
    }
    void chooseLevel(int level) {
        // CB_SETCURSEL changes the selection without sending a selection-change notice, so this
        // models the level as already chosen, not as picked by the user.
        SendMessageW(control("cmbLevel"), CB_SETCURSEL, WPARAM(level), 0);
    }

    Shown shown() const {
        // Reads the level selection, then the four boxes in the table's order: Lives, Shots,
        // Up/Down, Left/Right.
        Shown result{int(SendMessageW(control("cmbLevel"), CB_GETCURSEL, 0, 0)), {}};
        for (const char* name : {"txtLives", "txtShots", "txtUpDown", "txtLeftRight"}) {
            result.texts.push_back(narrow(textOf(control(name))));
        }
        return result;
    }

    fs::path stateFile(const std::string& name, const Values& values, std::size_t size = 9000) {
        // An earlier file with the same name is removed first, so a test can rewrite one slot. The
        // default size is 9000 bytes, and a failed write stops the test.
        const fs::path file = dir_ / name;
        std::error_code ignored;
        fs::remove(file, ignored);
        REQUIRE(writeFile(file, makeState(size, values)));
        return file;
    }
    fs::path path(const std::string& name) const { return dir_ / name; }

    // Public, so tests queue answers for it and read back the titles, messages and questions it
    // recorded.
    FakeDialogs dialogs;

private:
    TempDir dir_;
    std::unique_ptr<MainForm> form_;
};

// The window before any Load: no level chosen and all four boxes empty.
const Shown kEmpty{-1, {"", "", "", ""}};
const std::wstring kTitle = L"Quorvane Save State Editor";

// The values written into a file's bytes, a short file lengthened.
Bytes edited(const Bytes& bytes, const Values& values) { return fixtures::withValues(bytes, values); }

}  // namespace

TEST_CASE("the window as designed") {
    Window w;
    CHECK(textOf(w.window()) == kTitle);
    CHECK(!w.saveEnabled());
    CHECK(w.shown() == kEmpty);
    const HWND level = w.control("cmbLevel");
    // Fifty entries, each showing its own index, 0 to 49.
    REQUIRE(SendMessageW(level, CB_GETCOUNT, 0, 0) == 50);
    for (int i = 0; i < 50; ++i) {
        wchar_t item[8] = {};
        SendMessageW(level, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
        CHECK(std::wstring(item) == std::to_wstring(i));
    }
    // The low two style bits hold a combo box's kind; a drop-down list takes no typed text of its
    // own.
    CHECK((GetWindowLongW(level, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST);
    CHECK(textOf(w.control("Frame2")) == L"Pibbet Stats");
    CHECK(textOf(w.control("Frame1")) == L"Position");
    // The designed first control in tab order has the focus once the window is up.
    CHECK(GetFocus() == w.control("txtUpDown"));
    CHECK(w.form().currentFile().empty());
    CHECK(w.dialogs.messages.empty());

    SUBCASE("a fixed window: no resizing, no minimize or maximize box") {
        const LONG style = GetWindowLongW(w.window(), GWL_STYLE);
        CHECK(!(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX)));
        CHECK((style & WS_SYSMENU));
        RECT client;
        GetClientRect(w.window(), &client);
        // At 96 dpi the client area is 337 by 121 pixels: 5055 and 1815 twips through px().
        CHECK(client.right == px(5055, w.window()));
        CHECK(client.bottom == px(1815, w.window()));
    }
    SUBCASE("every control in its designed place") {
        for (const auto& place : windowcases::kMainPlaces) {
            // The table gives a framed control's place relative to its frame, so the frame's own
            // left and top are added; a control whose parent names no frame keeps its table place.
            int left = place.left, top = place.top;
            for (const auto& frame : windowcases::kMainPlaces) {
                if (frame.name == place.parent) {
                    left += frame.left;
                    top += frame.top;
                }
            }
            RECT expected{px(left, w.window()), px(top, w.window()),
                          px(left, w.window()) + px(place.width, w.window()),
                          px(top, w.window()) + px(place.height, w.window())};
            // A drop-down list's window is its field; the list it drops lies apart.
            const RECT actual = placeIn(w.box(place.name));
            CHECK_MESSAGE(actual == expected, place.name);
        }
    }
    SUBCASE("captions fit their controls in the font drawn") {
        for (const auto& place : windowcases::kMainPlaces) {
            const HWND control = w.box(place.name);
            const std::wstring caption = textOf(control);
            // Edit boxes and the level list hold values rather than captions, and empty captions
            // draw nothing, so only labels, frames and the like are measured.
            if (caption.empty() || place.name.starts_with("txt") || place.name == "cmbLevel") continue;
            const HDC dc = GetDC(control);
            // The control's own font is selected, so the extent matches what it draws, and the old
            // object is put back before the DC is released.
            const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)));
            SIZE size;
            GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            RECT rect;
            GetClientRect(control, &rect);
            // A one-line measure: the caption must fit its width and height unwrapped.
            CHECK_MESSAGE(size.cx <= rect.right, place.name);
            CHECK_MESSAGE(size.cy <= rect.bottom, place.name);
        }
    }
    SUBCASE("Tab visits the boxes and the list in the designed order") {
        HWND at = w.control("txtUpDown");
        for (const std::string_view name : windowcases::kTabOrder) {
            CHECK_MESSAGE(at == w.box(name), name);
            // GetNextDlgTabItem walks the controls with WS_TABSTOP in z-order and wraps after the
            // last, which the check after the loop relies on.
            at = GetNextDlgTabItem(w.window(), at, FALSE);
        }
        CHECK(at == w.control("txtUpDown"));  // round again
    }
    SUBCASE("the menus, without shortcuts") {
        const HMENU bar = GetMenu(w.window());
        // Exactly two menus on the bar, and three items under File.
        REQUIRE(GetMenuItemCount(bar) == 2);
        const auto caption = [](HMENU menu, int at) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, UINT(at), text, 64, MF_BYPOSITION);
            return std::wstring(text);
        };
        CHECK(caption(bar, 0) == L"&File");
        CHECK(caption(bar, 1) == L"Help");
        const HMENU file = GetSubMenu(bar, 0);
        REQUIRE(GetMenuItemCount(file) == 3);
        CHECK(caption(file, 0) == L"&Load");
        CHECK(caption(file, 1) == L"&Save");
        CHECK(caption(file, 2) == L"E&xit");
        // About carries no ampersand, so it has no access key.
        CHECK(caption(GetSubMenu(bar, 1), 0) == L"About");
    }
}

// WCAG's contrast ratio of two colours.
double contrast(COLORREF a, COLORREF b) {
    // WCAG's relative luminance: each channel is linearised from sRGB, with a straight segment
    // below 0.03928, then weighted 0.2126, 0.7152 and 0.0722. For yellow (255, 255, 0) on RGB(32,
    // 32, 32), that gives 0.9278 and about 0.0145, a ratio of about 0.978 / 0.0645 ≈ 15.2.
    const auto luminance = [](COLORREF c) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
               0.0722 * channel(GetBValue(c));
    };
    const double x = luminance(a), y = luminance(b);
    // Lighter over darker, each plus 0.05, so the ratio runs from 1 for equal colours up to 21 for
    // white on black.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour drawn in `area` of the window's client area that stands out
// most from `background`, as its contrast with it.
double mostContrast(HWND window, RECT area, COLORREF background) {
    // Starts at 1, a colour's contrast with itself, so an area of nothing but background gives 1.
    // GetPixel returns CLR_INVALID for points outside the visible region, and those points are
    // skipped.
    const HDC dc = GetDC(window);
    double most = 1;
    for (int x = area.left; x < area.right; ++x) {
        for (int y = area.top; y < area.bottom; ++y) {
            const COLORREF pixel = GetPixel(dc, x, y);
            if (pixel != CLR_INVALID) most = std::max(most, contrast(pixel, background));
        }
    }
    ReleaseDC(window, dc);
    return most;
}

// A dark scheme, as a player sets it: every caption and label is drawn in
// the scheme's text colour, readable on the scheme's face colour.
TEST_CASE("captions and labels are readable in a dark colour scheme") {
    // The frames' borders in the face colour too, so that only text stands out.
    const int elements[] = {COLOR_BTNFACE,     COLOR_3DHILIGHT, COLOR_3DSHADOW,
                            COLOR_3DDKSHADOW, COLOR_3DLIGHT,   COLOR_WINDOWTEXT};
    // SetSysColors changes the colours for every window in the session, so the current ones are
    // saved here and restored after the window is gone.
    COLORREF before[std::size(elements)];
    for (std::size_t i = 0; i < std::size(elements); ++i) before[i] = GetSysColor(elements[i]);
    const COLORREF face = RGB(32, 32, 32);
    const COLORREF dark[] = {face, face, face, face, face, RGB(255, 255, 0)};
    // The face colour and the four border shades all become dark grey, and the text colour becomes
    // yellow.
    REQUIRE(SetSysColors(int(std::size(elements)), elements, dark));
    {
        // The block ends the window before the colours are put back.
        Window w;
        // Every child is repainted at once, in the new colours.
        RedrawWindow(w.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pump(&w.form());
        for (const layout::Control& c : layout::kMainForm.controls) {
            if (c.caption.empty()) continue;
            CAPTURE(c.name);
            // A label's first line; a frame's caption above its top border,
            // which runs through the caption's middle (its left side starts there).
            const RECT place = placeIn(w.control(std::string(c.name).c_str()));
            // The strip checked runs across the left half of the control, 200 twips tall (13
            // pixels at 96 dpi), where a label's first line is drawn.
            RECT line{place.left, place.top, place.left + px(c.width, w.window()) / 2,
                      place.top + px(200, w.window())};
            if (c.kind == layout::Kind::frame) {
                const HDC dc = GetDC(w.window());
                line.bottom = place.top;
                // For a frame, the strip ends where the frame's left edge first leaves the face
                // colour, at its border line, so only the caption's upper half above the border is
                // sampled.
                while (line.bottom < place.bottom && GetPixel(dc, place.left, line.bottom) == face) {
                    ++line.bottom;
                }
                ReleaseDC(w.window(), dc);
                REQUIRE(line.bottom - line.top >= 3);  // the caption's upper half
            }
            // 4.5 to 1 is WCAG's least contrast for normal-size text.
            CHECK(mostContrast(w.window(), line, face) >= 4.5);
        }
    }
    SetSysColors(int(std::size(elements)), elements, before);
}

TEST_CASE("a screen reader is told each control's label, and the level as the list's value") {
    // Active Accessibility needs COM on this thread, in an apartment.
    CHECK(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        Window w;
        // Wine's Active Accessibility names a drop-down list by its text and
        // gives it no value, and takes no names from the window.
        if (underWine()) {
            MESSAGE("unchecked under Wine: the level list's name and value as Windows reads them");
        }
        // Checked empty and again after a Load, so the names cannot depend on what the boxes hold.
        for (const bool loaded : {false, true}) {
            // The stored values put level 3 in the list and 5 in Lives, which the value checks
            // below expect.
            if (loaded) w.load(w.stateFile("named.st0", {3, 5, 0, 128, 64}));
            for (const auto& named : windowcases::kScreenReaderNames) {
                CAPTURE(named.control);
                // Where no name is given, a reader takes the label just before
                // the control: the label is there, named as the control's name.
                const HWND before = GetWindow(w.box(named.control), GW_HWNDPREV);
                CHECK(textOf(before) == wide(named.name));
                if (named.control == "cmbLevel" && underWine()) continue;
                CHECK(accessibleOf(w.box(named.control)).name == wide(named.name));
            }
        }
        // A drop-down list's value is its selected entry's text, here level 3.
        if (!underWine()) CHECK(accessibleOf(w.control("cmbLevel")).value == L"3");
        CHECK(accessibleOf(w.control("txtLives")).value == L"5");
    }
    CoUninitialize();
}

TEST_CASE("typing stops at each box's limit, and a paste beyond it is refused whole") {
    for (const auto& row : windowcases::kTypingLimits) {
        // Each row gets a fresh window, so no text or clipboard state carries over between boxes.
        CAPTURE(row.box);
        Window w;
        w.type(w.box(row.box), row.typed);
        // Typed key by key, the box keeps only what its limit allows.
        CHECK(narrow(textOf(w.box(row.box))) == row.kept);

        // With the box cleared, the same text is pasted whole; a paste longer than the limit must
        // leave the box empty rather than cut short.
        SetWindowTextW(w.box(row.box), L"");
        REQUIRE(OpenClipboard(w.window()));
        EmptyClipboard();
        const std::wstring typed = wide(row.typed);
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (typed.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(memory), typed.c_str(), (typed.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        // Once SetClipboardData succeeds the clipboard owns the memory, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
        SendMessageW(w.box(row.box), WM_PASTE, 0, 0);
        CHECK(textOf(w.box(row.box)).empty());
        // A paste that fits is taken.
        w.type(w.box(row.box), "");
        SendMessageW(w.box(row.box), WM_SETTEXT, 0, LPARAM(L""));
        OpenClipboard(w.window());
        EmptyClipboard();
        // Two wide characters: "7" and its terminator.
        const HGLOBAL fits = GlobalAlloc(GMEM_MOVEABLE, 2 * sizeof(wchar_t));
        std::memcpy(GlobalLock(fits), L"7", 2 * sizeof(wchar_t));
        GlobalUnlock(fits);
        SetClipboardData(CF_UNICODETEXT, fits);
        CloseClipboard();
        SendMessageW(w.box(row.box), WM_PASTE, 0, 0);
        CHECK(textOf(w.box(row.box)) == L"7");
    }
}

// The clipboard holding `text`, as another program leaves it.
void setClipboard(HWND owner, const std::wstring& text) {
    // Opens, empties and fills the clipboard with one Unicode text, the memory passing to the
    // clipboard as above.
    REQUIRE(OpenClipboard(owner));
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

TEST_CASE("every paste follows one rule: line ends go, beyond the limit nothing") {
    // Both ways into a box, the paste message and the Shift+Insert key the box handles itself,
    // must apply the same rule.
    for (const char* way : {"WM_PASTE", "Shift+Insert"}) {
        for (const auto& row : windowcases::kPastes) {
            CAPTURE(way);
            CAPTURE(row.box);
            CAPTURE(row.pasted);
            Window w;
            const HWND box = w.box(row.box);
            w.set(row.box, row.before);
            SetFocus(box);
            // The caret goes to the end of the text already set, so the paste lands after it.
            const auto end = WPARAM(GetWindowTextLengthW(box));
            SendMessageW(box, EM_SETSEL, end, LPARAM(end));
            setClipboard(w.window(), wide(row.pasted));
            if (std::string_view(way) == "WM_PASTE") {
                SendMessageW(box, WM_PASTE, 0, 0);
            } else {
                BYTE keys[256] = {};
                GetKeyboardState(keys);
                // The high bit marks a key as down, so the box's GetKeyState sees Shift held while
                // it handles Insert.
                keys[VK_SHIFT] = 0x80;
                SetKeyboardState(keys);
                SendMessageW(box, WM_KEYDOWN, VK_INSERT, 1);
                // Bits 30 and 31 mark a release of a key that was down.
                SendMessageW(box, WM_KEYUP, VK_INSERT, 1 | (3u << 30));
                // Shift is released again, so later tests do not see it held.
                keys[VK_SHIFT] = 0;
                SetKeyboardState(keys);
            }
            CHECK(narrow(textOf(box)) == row.after);
        }
    }
}

TEST_CASE("digits typed into the level list find the level by its number") {
    for (const auto& row : windowcases::kLevelTyping) {
        CAPTURE(row.typed);
        Window w;
        // Typed digits go to the list, which selects the entry its text search finds.
        w.type(w.control("cmbLevel"), row.typed);
        CHECK(SendMessageW(w.control("cmbLevel"), CB_GETCURSEL, 0, 0) == row.level);
    }
}

TEST_CASE("the level list drops down twelve entries") {
    Window w;
    const HWND list = w.control("cmbLevel");
    // The list must be dropped down for its list window to have its full height.
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    REQUIRE(GetComboBoxInfo(list, &info));
    RECT inside{};
    GetClientRect(info.hwndList, &inside);
    const auto entry = LONG(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
    // Whole entries that fit the list's client height; with entries 16 pixels high, 192 to 207
    // pixels count as twelve.
    CHECK(inside.bottom / entry == 12);
    SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_CASE("Load shows the stored values and enables Save") {
    for (const auto& row : windowcases::kLoadShows) {
        CAPTURE(row.label);
        Window w;
        const fs::path file = w.stateFile("show.st0", row.stored);
        w.load(file);
        // Each vector holding one element shows that the Open dialog was used once, with this
        // title, filter name and pattern.
        CHECK(w.dialogs.titles == std::vector<std::wstring>{L"Quorvane Save State Editor .ns* file"});
        CHECK(w.dialogs.filterNames == std::vector<std::wstring>{L"NESticle Save State"});
        CHECK(w.dialogs.patterns == std::vector<std::wstring>{L"*.st*"});
        // The list's index equals the stored level byte, and the boxes show the row's texts.
        CHECK(w.shown() == Shown{row.stored[quorvane::kLevel], strings(row.texts)});
        CHECK(w.saveEnabled());
        CHECK(w.form().currentFile() == file.native());
        CHECK(w.dialogs.messages.empty());
    }
}

// Each SUBCASE runs the case again from its start, with a fresh window.
TEST_CASE("Load again, Cancel, and Cancel before any Load") {
    Window w;
    SUBCASE("a second Load replaces the values and unsaved edits") {
        const fs::path first = w.stateFile("first.st0", {1, 2, 3, 4, 5});
        const fs::path second = w.stateFile("second.st1", {40, 41, 42, 43, 44});
        w.load(first);
        w.set("txtLives", "77");
        w.load(second);
        CHECK(w.shown() == Shown{40, {"41", "42", "43", "44"}});
        CHECK(w.form().currentFile() == second.native());
        // The first Open starts with no name; the second starts at the file the first one chose.
        CHECK(w.dialogs.startFiles == std::vector<std::wstring>{L"", first.native()});
    }
    SUBCASE("the first Cancel says a file is needed") {
        // No answer is queued, so the fake dialog's Open comes back with none, as a Cancel does.
        w.command(MainForm::commandId(layout::Command::load));
        REQUIRE(w.dialogs.messages.size() == 1);
        const ShownMessage& message = w.dialogs.messages.front();
        CHECK(message.icon == Dialogs::Icon::information);
        CHECK(message.title == L"Quorvane");
        CHECK(message.text == L"Please load a Pibbet File or\r\nim gonna go steal your princess.");
        // The message was shown over the main window.
        CHECK(message.overShownWindow);
        CHECK(!w.saveEnabled());
        CHECK(w.shown() == kEmpty);
    }
    SUBCASE("Cancel after a Load keeps the file and the edits") {
        const fs::path file = w.stateFile("loaded.st0", {12, 5, 0, 128, 64});
        w.load(file);
        w.set("txtLives", "9");
        w.command(MainForm::commandId(layout::Command::load));
        CHECK(w.dialogs.messages.empty());
        CHECK(w.shown() == Shown{12, {"9", "0", "128", "64"}});
        CHECK(w.saveEnabled());
        // A later Open still starts at the loaded file, not at the cancelled one.
        w.command(MainForm::commandId(layout::Command::load));
        CHECK(w.dialogs.startFiles.back() == file.native());
    }
}

TEST_CASE("a Load that fails keeps everything and says why") {
    for (const auto& row : windowcases::kLoadFailures) {
        CAPTURE(row.name);
        Window w;
        // The device row loads the NUL device and the folder rows load a folder. Rows with a level
        // of 0 or above write a state file carrying that level byte; the rest leave the name
        // missing.
        const bool device = row.name == "device";
        const fs::path bad = device ? fs::path(L"NUL") : w.path(std::string(row.name));
        if (row.name.starts_with("folder")) fs::create_directories(bad);
        if (row.level >= 0) w.stateFile(std::string(row.name), {std::uint8_t(row.level), 1, 2, 3, 4});
        // Loading through the core directly gives the error text and number the window's message
        // must repeat.
        const auto failure = quorvane::loadState(bad.native());
        REQUIRE(!failure.ok());

        w.load(bad);
        CHECK(!w.saveEnabled());
        CHECK(w.shown() == kEmpty);
        REQUIRE(w.dialogs.messages.size() == 1);
        const ShownMessage& message = w.dialogs.messages.back();
        CHECK(message.icon == Dialogs::Icon::warning);
        CHECK(message.title == kTitle);
        CHECK(message.text == L"Could not load \"" + shownName(bad) + L"\".\n\n" +
                                  wide(failure.error().text) + L" (error " +
                                  std::to_wstring(row.errorNumber) + L").");

        // After a good Load and an edit, a failed Load must keep both the loaded file and the
        // edit.
        const fs::path good = w.stateFile("good.st0", {12, 5, 0, 128, 64});
        w.load(good);
        w.set("txtShots", "7");
        w.load(bad);
        CHECK(w.shown() == Shown{12, {"5", "7", "128", "64"}});
        CHECK(w.form().currentFile() == good.native());
        CHECK(w.dialogs.messages.size() == 2);
        // The Save writes the edit to the good file and shows no further message.
        w.save();
        CHECK(w.dialogs.messages.size() == 2);
        CHECK(readFile(good) == makeState(9000, {12, 5, 7, 128, 64}));
        // A failed Load does not create the missing file.
        if (row.level < 0 && !device && !row.name.starts_with("folder")) CHECK(!fs::exists(bad));
    }
}

// Counts the change notices a box sends its window.
LRESULT CALLBACK countChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR count) {
    // A subclass procedure on the main window: the reference data is a pointer to an int counter,
    // raised for each change notice a box sends, and every message then passes on unchanged.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_CASE("the position boxes hold a number within a byte, typed or set") {
    for (const char* name : {"txtUpDown", "txtLeftRight"}) {
        for (const auto& clamp : windowcases::kPositionClamps) {
            for (const bool typed : {true, false}) {
                CAPTURE(name);
                CAPTURE(clamp.text);
                CAPTURE(typed);
                Window w;
                // A starting "1", so setting the row's text is always a change.
                w.set(name, "1");  // something to change from
                int changes = 0;
                if (typed) {
                    SendMessageW(w.box(name), WM_SETTEXT, 0, LPARAM(L""));
                    // All but the last character are typed before counting starts, so only the
                    // change made by the last keystroke, and any clamp it sets off, is counted.
                    w.type(w.box(name), clamp.text.substr(0, clamp.text.size() - 1));
                    SetWindowSubclass(w.window(), countChanges, 1, DWORD_PTR(&changes));
                    w.type(w.box(name), clamp.text.substr(clamp.text.size() - 1));
                } else {
                    SetWindowSubclass(w.window(), countChanges, 1, DWORD_PTR(&changes));
                    w.set(name, clamp.text);
                }
                RemoveWindowSubclass(w.window(), countChanges, 1);
                CHECK(narrow(textOf(w.box(name))) == clamp.kept);
                // A text that is clamped is replaced by the handler, which sends a second change
                // notice; the second does not set off a third, so a clamped text counts 2 and one
                // already in range counts 1.
                CHECK(changes == (clamp.text == clamp.kept ? 1 : 2));  // the nested change runs once
            }
        }
    }
    Window w;
    // Set by the program, the text passes the typing limit and is still clamped: "1000" shows as
    // "255".
    w.set("txtUpDown", "1000");  // beyond the typing limit
    CHECK(textOf(w.box("txtUpDown")) == L"255");
    // Lives and Shots keep any text, -1 and 300 included.
    for (const char* name : {"txtLives", "txtShots"}) {  // not clamped
        w.set(name, "-1");
        CHECK(textOf(w.box(name)) == L"-1");
        w.set(name, "300");
        CHECK(textOf(w.box(name)) == L"300");
    }
}

TEST_CASE("Save writes the five values and nothing else") {
    for (const auto& row : windowcases::kSaves) {
        CAPTURE(row.label);
        Window w;
        const fs::path file = w.stateFile("save.st0", row.stored);
        w.load(file);
        w.chooseLevel(row.level);
        // Each row sets a level and the four texts, in Shown's order, before the Save.
        const char* names[] = {"txtLives", "txtShots", "txtUpDown", "txtLeftRight"};
        for (int i = 0; i < 4; ++i) w.set(names[i], row.texts[std::size_t(i)]);
        w.save();
        CHECK(w.dialogs.messages.empty());
        // The file must equal a fresh 9000-byte state holding the row's written values, so no
        // other byte may change.
        CHECK(readFile(file) == makeState(9000, row.written));
        // shownAfter is what the boxes hold after the Save.
        CHECK(w.shown() == Shown{row.level, strings(row.shownAfter)});
    }
}

TEST_CASE("Save's failures leave the file and the window as they were") {
    Window w;
    SUBCASE("a value that does not fit in a byte") {
        const fs::path file = w.stateFile("overflow.st0", {12, 5, 0, 128, 64});
        const Bytes before = readFile(file);
        w.load(file);
        w.chooseLevel(20);
        // -1 does not fit in a byte, so the Save fails and reports it.
        w.set("txtLives", "-1");
        w.save();
        CHECK(readFile(file) == before);
        REQUIRE(w.dialogs.messages.size() == 1);
        const std::wstring& text = w.dialogs.messages.front().text;
        // The message must name the file, quote the value, and give Overflow with its error number
        // 6.
        for (const std::wstring& part : {shownName(file), std::wstring(L"\"-1\""),
                                        std::wstring(L"Overflow"), std::wstring(L"error 6")}) {
            CHECK_MESSAGE(text.find(part) != std::wstring::npos, narrow(text));
        }
        CHECK(w.shown() == Shown{20, {"-1", "0", "128", "64"}});
        CHECK(w.saveEnabled());
    }
    SUBCASE("a file gone meanwhile is not made anew") {
        const fs::path file = w.stateFile("vanished.st0", {12, 5, 0, 128, 64});
        w.load(file);
        // The file is removed after the Load, so the Save has nothing to write into and must
        // report error 53 rather than create the file again.
        fs::remove(file);
        w.set("txtLives", "9");
        w.save();
        CHECK(!fs::exists(file));
        REQUIRE(w.dialogs.messages.size() == 1);
        CHECK(w.dialogs.messages.front().text.find(L"error 53") != std::wstring::npos);
    }
    SUBCASE("a short file ends at Left/Right after a Save") {
        // An 8290-byte file: Up/Down and Left/Right lie past its end, so they show as 0.
        const fs::path file = w.stateFile("short.st0", {3, 4, 5, 6, 7}, 8290);
        const Bytes before = readFile(file);
        w.load(file);
        CHECK(w.shown() == Shown{3, {"4", "5", "0", "0"}});
        w.set("txtLeftRight", "99");
        w.save();
        const Bytes after = readFile(file);
        // The Save lengthens the file by 14 bytes, to 8304, so that its last byte is Left/Right's;
        // the first 8290 bytes stay as they were.
        CHECK(after.size() == 8304);
        CHECK(after.substr(0, before.size()) == before);
        CHECK(std::uint8_t(after.back()) == 99);
    }
}

TEST_CASE("a failing file operation during Save is told with its number") {
    for (const auto& row : windowcases::kSaveFaults) {
        CAPTURE(row.call);
        // The named file call fails at its use numbered row.at, with the row's error number, and
        // the window's Save runs through these operations.
        FaultyOps faulty(std::string(row.call), row.at, {row.errorNumber, "Injected failure"});
        Window w(faulty.ops());
        const fs::path file = w.stateFile("faulty.st0", {12, 5, 0, 128, 64});
        w.load(file);
        // A text that is not a whole number is still in the boxes after the failure.
        w.set("txtLives", "2.5");
        w.save();
        REQUIRE(w.dialogs.messages.size() == 1);
        CHECK(w.dialogs.messages.front().text == L"Could not save \"" + shownName(file) +
                                                     L"\".\n\nInjected failure (error " +
                                                     std::to_wstring(row.errorNumber) + L").");
        CHECK(w.shown() == Shown{12, {"2.5", "0", "128", "64"}});
        CHECK(w.saveEnabled());
        // Every handle the Save opened was closed, failure or not.
        CHECK(faulty.opened == faulty.closed);
    }
}

TEST_CASE("Save asks before writing into a file changed since its Load") {
    using windowcases::Change;
    for (const auto& row : windowcases::kDrifts) {
        CAPTURE(row.label);
        Window w;
        const fs::path file = w.stateFile("slot3.st3", {12, 5, 0, 128, 64});
        w.load(file);
        w.set("txtLives", "9");
        // A replace puts a new 8500-byte file in the slot's place by rename, holding level 30 or,
        // for the unloadable case, 60; a rewrite writes new bytes in place; the last kind cuts the
        // file to 100 bytes.
        if (row.change == Change::replace || row.change == Change::replaceByUnloadable) {
            const std::uint8_t level = row.change == Change::replace ? 30 : 60;
            const fs::path other = w.path("other.tmp");
            REQUIRE(writeFile(other, makeState(8500, {level, 31, 32, 33, 34})));
            fs::remove(file);
            fs::rename(other, file);
        } else if (row.change == Change::rewrite) {
            REQUIRE(writeFile(file, makeState(9000, {30, 31, 32, 33, 34})));
        } else {
            fs::resize_file(file, 100);
        }
        // The bytes on disk once changed, which a refused Save must leave alone.
        const Bytes changedOnDisk = readFile(file);

        // The queued answer is the question's yes or no.
        w.dialogs.confirmations.push_back(row.writeAnyway);
        w.save();
        REQUIRE(w.dialogs.questions.size() == 1);
        const AskedQuestion& question = w.dialogs.questions.front();
        CHECK(question.title == kTitle);
        // The question names the file between the row's first two parts, then adds its reason and
        // the shared closing.
        CHECK(question.text == wide(row.says[0]) + shownName(file) + wide(row.says[1]) + L"\n\n" +
                                   wide(row.says[2]) + wide(windowcases::kDriftClosing));
        CHECK(question.goAhead == L"&Write Anyway");
        CHECK(w.dialogs.messages.empty());
        CHECK(w.shown() == Shown{12, {"9", "0", "128", "64"}});
        if (!row.writeAnyway) {
            CHECK(readFile(file) == changedOnDisk);
            continue;
        }
        // Written anyway, the five values go into the bytes now on disk, lengthened as edited()
        // lengthens a short file, so a 100-byte file grows.
        CHECK(readFile(file) == edited(changedOnDisk, {12, 9, 0, 128, 64}));
        // A second Save with a new edit asks nothing: the bytes just written are what it now
        // expects.
        w.set("txtShots", "3");  // what was written is what the next Save expects
        w.save();
        CHECK(w.dialogs.questions.size() == 1);
        CHECK(std::uint8_t(readFile(file)[quorvane::kFields[quorvane::kShots].offset()]) == 3);
    }
}

TEST_CASE("a Save stays with its file and values while its question is open") {
    using windowcases::Holder;
    using windowcases::Meanwhile;
    for (const auto& row : windowcases::kWhileAsking) {
        CAPTURE(row.label);
        Window w;
        const fs::path file = w.stateFile("slot.st0", {12, 5, 0, 128, 64});
        const fs::path victim = w.stateFile("victim.st0", {20, 21, 22, 23, 24});
        const fs::path other = w.stateFile("other.st4", {7, 6, 5, 4, 3});
        w.load(file);
        w.set("txtLives", "9");
        // Backdating the file's time after the Load makes it look changed since, so the Save asks
        // its question and the hook below can act during it.
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10));
        const Bytes loadedBefore = readFile(file), victimBefore = readFile(victim),
                    otherBefore = readFile(other);
        std::vector<std::wstring> begins;
        // Negative answers are skipped. Each other answer queues one confirmation and the start
        // its question must show: the first always says the file changed, and later ones after a
        // link say it is another file.
        for (const int answer : row.answers) {
            if (answer < 0) continue;
            w.dialogs.confirmations.push_back(answer == 1);
            begins.push_back(wide(begins.empty() || row.meanwhile != Meanwhile::link
                                      ? windowcases::kChangedBegins
                                      : windowcases::kAnotherBegins));
        }
        int asked = 0;
        // Runs while the question is open, on the first question only. The link row puts a hard
        // link to the victim at the loaded file's path; the change row writes 77 as Shots; the
        // others send a drop, a Load or a Save to the window.
        w.dialogs.whileAsking = [&] {
            if (++asked > 1) return;
            switch (row.meanwhile) {
                case Meanwhile::link:
                    fs::remove(file);
                    fs::create_hard_link(victim, file);
                    break;
                case Meanwhile::change: {
                    Bytes bytes = readFile(file);
                    bytes[quorvane::kFields[quorvane::kShots].offset()] = char(77);
                    REQUIRE(writeFile(file, bytes));
                    break;
                }
                case Meanwhile::drop:
                    SendMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({other})), 0);
                    break;
                case Meanwhile::load:
                    w.dialogs.answers.push_back(other.native());
                    SendMessageW(w.window(), WM_COMMAND, MainForm::commandId(layout::Command::load), 0);
                    // A Load sent during the question must not open the Open dialog.
                    CHECK(w.dialogs.titles.size() == 1);  // no Open dialog meanwhile
                    break;
                case Meanwhile::save:
                    SendMessageW(w.window(), WM_COMMAND, MainForm::commandId(layout::Command::save), 0);
                    break;
                case Meanwhile::nothing:
                    break;
            }
        };
        w.save();

        // Exactly one question per answer the row gives.
        REQUIRE(w.dialogs.questions.size() == begins.size());
        for (std::size_t i = 0; i < begins.size(); ++i) {
            CHECK(w.dialogs.questions[i].text.find(shownName(file) + begins[i]) !=
                  std::wstring::npos);
        }
        CHECK(w.dialogs.messages.empty());
        // Whatever happened meanwhile, the window keeps the loaded file and the values it had when
        // the Save began.
        CHECK(w.form().currentFile() == file.native());
        CHECK(w.shown() == Shown{12, {"9", "0", "128", "64"}});
        CHECK(readFile(other) == otherBefore);
        const Values values{12, 9, 0, 128, 64};
        // The victim is written to only when the row says the Save goes into it.
        CHECK(readFile(victim) ==
              (row.written == Holder::victim ? edited(victimBefore, values) : victimBefore));
        // After the link, the loaded path names the victim, which was checked above.
        if (row.meanwhile == Meanwhile::link) continue;
        if (row.written == Holder::loaded) {
            CHECK(readFile(file) == edited(loadedBefore, values));
        } else {
            CHECK(readFile(file)[quorvane::kFields[quorvane::kLives].offset()] == char(5));
        }
    }
}

TEST_CASE("a file dropped onto the window, or named at start, loads as File > Load does") {
    Window w;
    const fs::path file = w.stateFile("dropped.st2", {12, 5, 0, 128, 64});
    SUBCASE("one file dropped") {
        SendMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({file})), 0);
        CHECK(w.shown() == Shown{12, {"5", "0", "128", "64"}});
        CHECK(w.form().currentFile() == file.native());
    }
    SUBCASE("two files at once: neither") {
        const fs::path second = w.stateFile("second.st0", {1, 2, 3, 4, 5});
        // A drop of two files at once loads neither and says nothing.
        SendMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({file, second})), 0);
        CHECK(w.shown() == kEmpty);
        CHECK(w.dialogs.messages.empty());
    }
    SUBCASE("named at start: once the window is up") {
        // The start file loads only once the queue is pumped, after the window is up.
        w.form().loadAtStart(file.native());
        CHECK(w.shown() == kEmpty);
        pump(&w.form());
        CHECK(w.shown() == Shown{12, {"5", "0", "128", "64"}});
        CHECK(w.saveEnabled());
    }
    SUBCASE("a bad file at start: its message over the window") {
        w.form().loadAtStart(w.path("missing.st0").native());
        pump(&w.form());
        REQUIRE(w.dialogs.messages.size() == 1);
        CHECK(w.dialogs.messages.front().overShownWindow);
        // A failed start load keeps the window open.
        CHECK(IsWindow(w.window()));
    }
}

TEST_CASE("Exit and closing the window") {
    SUBCASE("Exit ends the program") {
        Window w;
        w.command(MainForm::commandId(layout::Command::exit));
        // Exit ends the program even when the About window is also open.
        CHECK(quitPosted());
    }
    SUBCASE("Exit ends it with the About window open too") {
        Window w;
        w.command(MainForm::commandId(layout::Command::about));
        w.command(MainForm::commandId(layout::Command::exit));
        CHECK(quitPosted());
    }
    SUBCASE("closing the main window leaves About open, and the program runs on") {
        Window w;
        w.command(MainForm::commandId(layout::Command::about));
        // Closing the main window alone does not quit while About is open; closing About
        // afterwards does.
        SendMessageW(w.window(), WM_CLOSE, 0, 0);
        pump(&w.form());
        CHECK(!quitPosted());
        REQUIRE(w.form().aboutBox());
        CHECK(IsWindowVisible(w.form().aboutBox()->window()));
        SendMessageW(w.form().aboutBox()->window(), WM_CLOSE, 0, 0);
        pump(&w.form());
        CHECK(quitPosted());
    }
}

TEST_CASE("the About window") {
    Window w;
    // The About window exists only once About is asked for.
    CHECK(!w.form().aboutBox());  // made when asked for
    w.command(MainForm::commandId(layout::Command::about));
    AboutBox* about = w.form().aboutBox();
    REQUIRE(about);
    const HWND box = about->window();
    CHECK(IsWindowVisible(box));
    CHECK(textOf(box) == L"Form1");
    // No owner: it is a top-level window of its own, and the main window stays enabled.
    CHECK(!GetWindow(box, GW_OWNER));  // modeless, a window of its own
    CHECK(IsWindowEnabled(w.window()));
    RECT client;
    GetClientRect(box, &client);
    // At 96 dpi the client area is 312 by 216 pixels: 4680 and 3240 twips.
    CHECK(client.right == px(4680, box));
    CHECK(client.bottom == px(3240, box));
    for (const auto& filled : windowcases::kAboutFilled) {
        std::wstring text = textOf(about->control(filled.control));
        // Each "\r\n" loses its "\r", so "a\r\nb" compares as "a\nb".
        for (std::size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;) text.erase(at, 1);
        CHECK_MESSAGE(text == wide(filled.text), filled.control);
    }
    for (const std::string_view name : windowcases::kAboutRevealed) {
        CHECK_MESSAGE(IsWindowVisible(about->control(name)), name);
    }
    // Centred on the work area of its monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT outer;
    GetWindowRect(box, &outer);
    const RECT& work = monitor.rcWork;
    // Centres are compared in whole pixels, within the allowed offset.
    CHECK(std::abs((outer.left + outer.right) / 2 - (work.left + work.right) / 2) <=
          windowcases::kAboutOffCentre);
    CHECK(std::abs((outer.top + outer.bottom) / 2 - (work.top + work.bottom) / 2) <=
          windowcases::kAboutOffCentre);

    SUBCASE("before it is filled: the template's captions, the second row hidden") {
        // Built directly, with a callback that does nothing; it is never filled.
        AboutBox fresh(w.window(), [] {});
        for (const std::string_view name : windowcases::kAboutTemplated) {
            CHECK_MESSAGE(textOf(fresh.control(name)) == L"Template", name);
        }
        for (const std::string_view name : windowcases::kAboutRevealed) {
            CHECK_MESSAGE(!(GetWindowLongW(fresh.control(name), GWL_STYLE) & WS_VISIBLE), name);
        }
    }
    SUBCASE("its picture is drawn in its designed place") {
        SetForegroundWindow(box);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const HDC dc = GetDC(box);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const auto& image = layout::control(layout::kAboutBox, "Image1");
        int drawn = 0;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                // An 8-by-8 grid over the picture's designed place, moved 120 twips right as the
                // controls are.
                const COLORREF pixel = GetPixel(dc, px(120 + image.left + image.width * x / 8, box),
                                                px(image.top + image.height * y / 8, box));
                drawn += pixel != CLR_INVALID && pixel != face;
            }
        }
        ReleaseDC(box, dc);
        // More than 16 of the 64 samples show something other than the face colour.
        CHECK(drawn > 16);
    }

    SUBCASE("its controls in their designed places, bold where designed") {
        for (const auto& place : windowcases::kAboutPlaces) {
            if (place.name == "Image1") {
                // Image1 is painted by the About window itself, so looking it up as a control
                // throws.
                CHECK_THROWS(about->control(place.name));  // drawn by the window, not a control
                continue;
            }
            const HWND control = about->control(place.name);
            REQUIRE_MESSAGE(control, place.name);
            // Every About control sits 120 twips right of its table place.
            const int left = 120 + place.left, top = place.top;
            const RECT expected{px(left, box), px(top, box), px(left, box) + px(place.width, box),
                                px(top, box) + px(place.height, box)};
            CHECK_MESSAGE(placeIn(control) == expected, place.name);
            LOGFONTW font{};
            GetObjectW(HFONT(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
            // Bold means a weight of FW_BOLD or more, and must match the table.
            CHECK_MESSAGE((font.lfWeight >= FW_BOLD) == place.bold, place.name);
        }
    }
    SUBCASE("asked for twice: one window, filled anew") {
        // After being changed, the program name is filled in again on the second About, in the
        // same window.
        SetWindowTextW(about->control("lblProgramName"), L"changed");
        w.command(MainForm::commandId(layout::Command::about));
        CHECK(w.form().aboutBox() == about);
        CHECK(textOf(about->control("lblProgramName")) == L"Quorvane (NES)");
    }
    SUBCASE("Exit, Escape, Enter and its Close box close it; the next About is made anew") {
        // Opens About, closes it one way, pumps, then checks the form no longer holds it; the next
        // call makes a new one.
        const auto closes = [&](auto how) {
            w.command(MainForm::commandId(layout::Command::about));
            REQUIRE(w.form().aboutBox());
            how(w.form().aboutBox());
            pump(&w.form());
            CHECK(!w.form().aboutBox());
        };
        closes([](AboutBox* a) { SendMessageW(a->control("cmdExit"), BM_CLICK, 0, 0); });
        closes([](AboutBox* a) { SendMessageW(a->window(), WM_CLOSE, 0, 0); });
        for (const WPARAM key : {VK_ESCAPE, VK_RETURN}) {
            closes([&](AboutBox* a) {
                SetForegroundWindow(a->window());
                SetFocus(a->control("cmdExit"));
                // The keys are posted, so they pass through the pump and the form's preTranslate
                // as real keys do.
                PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
                PostMessageW(GetFocus(), WM_KEYUP, key, 1);
            });
        }
    }
    SUBCASE("Load and Save go on with it open") {
        const fs::path file = w.stateFile("about.st0", {12, 5, 0, 128, 64});
        w.load(file);
        w.set("txtLives", "9");
        w.save();
        CHECK(readFile(file) == makeState(9000, {12, 9, 0, 128, 64}));
        CHECK(IsWindowVisible(box));
    }
    SUBCASE("it goes with the main window") {
        // Destroying the form destroys the About window with it.
        w.destroy();
        CHECK(!IsWindow(box));
    }
}

// Every caption and label, the About window's filled ones too, within its
// control in the fonts of each DPI the window may be moved to.
TEST_CASE("every caption fits its control at 96, 144 and 192 dpi") {
    Window w;
    w.command(MainForm::commandId(layout::Command::about));
    REQUIRE(w.form().aboutBox());
    const auto fits = [](HWND control) {
        std::wstring caption = textOf(control);
        while (!caption.empty() && caption.back() == L' ') caption.pop_back();  // draws nothing
        if (caption.empty()) return;
        RECT client;
        GetClientRect(control, &client);
        // Measured word-wrapped within the client width: the height must fit, and the width
        // exceeds it only if one word is too wide.
        RECT needed{0, 0, client.right, 0};
        const HDC dc = GetDC(control);
        const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)));
        DrawTextW(dc, caption.c_str(), int(caption.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        CHECK_MESSAGE(needed.right <= client.right, narrow(caption));
        CHECK_MESSAGE(needed.bottom <= client.bottom, narrow(caption));
    };
    for (const UINT dpi : {96u, 144u, 192u}) {
        CAPTURE(dpi);
        for (const HWND window : {w.window(), w.form().aboutBox()->window()}) {
            RECT place;
            GetWindowRect(window, &place);
            // The window's current place is passed as the suggested one, so each window rescales
            // for the new DPI where it stands.
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&place));
        }
        for (const layout::Control& c : layout::kMainForm.controls) {
            // Main-window labels and frames, and About-window labels and buttons, are checked at
            // each DPI.
            if (c.kind == layout::Kind::label || c.kind == layout::Kind::frame) fits(w.box(c.name));
        }
        for (const layout::Control& c : layout::kAboutBox.controls) {
            if (c.kind == layout::Kind::label || c.kind == layout::Kind::button) {
                fits(w.form().aboutBox()->control(c.name));
            }
        }
    }
}

TEST_CASE("a click at a control's centre lands on it") {
    Window w;
    w.command(MainForm::commandId(layout::Command::about));
    REQUIRE(w.form().aboutBox());
    for (const auto& row : windowcases::kClickTargets) {
        CAPTURE(row.control);
        const bool about = row.window == "AboutBox";
        const HWND top = about ? w.form().aboutBox()->window() : w.window();
        const HWND control = about ? w.form().aboutBox()->control(row.control) : w.box(row.control);
        const RECT place = placeIn(control);
        // The topmost child there, as the system finds a click's target.
        const POINT centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        CHECK(ChildWindowFromPointEx(top, centre, CWP_SKIPINVISIBLE) == control);
    }
}

TEST_CASE("the Open dialog starts at the last name a Load was given") {
    using windowcases::Before;
    for (const auto& row : windowcases::kOpenStarts) {
        CAPTURE(row.label);
        Window w;
        const fs::path loaded = w.stateFile("loaded.st0", {12, 5, 0, 128, 64});
        const UINT load = MainForm::commandId(layout::Command::load);
        // What happens before the measured Load: nothing, a Load, a failed Load, a start file, a
        // drop, or a Load then a Cancel.
        switch (row.before) {
            case Before::nothing:
                break;
            case Before::load:
                w.load(loaded);
                break;
            case Before::failedLoad:
                w.load(w.path("missing.st0"));
                break;
            case Before::startFile:
                w.form().loadAtStart(loaded.native());
                pump(&w.form());
                break;
            case Before::drop:
                SendMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({loaded})), 0);
                break;
            case Before::cancelAfterLoad:
                w.load(loaded);
                w.command(load);
                break;
        }
        // No answer is queued, so this Open only records where it starts.
        w.command(load);
        const std::wstring expected =
            row.startsAt.empty() ? std::wstring() : w.path(std::string(row.startsAt)).native();
        // The table gives a name in the test folder, or an empty text when the dialog starts with
        // none.
        CHECK(w.dialogs.startFiles.back() == expected);
    }
}

TEST_CASE("a name in a message cannot deceive") {
    for (const auto& row : windowcases::kDeceptiveNames) {
        if (row.posixOnly) continue;  // Windows' names cannot hold it
        CAPTURE(row.shown);
        Window w;
        // Each name is missing from the test folder, so the Load fails with a message that names
        // it.
        w.load(w.path("x").parent_path() / wide(row.name));
        REQUIRE(w.dialogs.messages.size() == 1);
        const std::wstring text = w.dialogs.messages.front().text;
        // The name sits between U+2068 and U+2069, directional isolates, so no mark inside it can
        // reorder the text around it.
        CHECK(text.starts_with(L"Could not load \"\u2068"));
        CHECK(text.find(wide(row.shown) + L"\u2069\".\n\n") != std::wstring::npos);
        // Only the blank line before the reason: the name adds no line break.
        CHECK(std::count(text.begin(), text.end(), L'\n') == 2);
        // No right-to-left override or zero-width space reaches the message raw.
        CHECK(text.find_first_of(L"\u202E\u200B") == std::wstring::npos);
    }
}

// The real dialogs, each answered from the keyboard once it is up: a timer
// finds the dialog the test opened and presses a key in it.
namespace {
// Shared with the timer callback through the pressing pointer, since a callback set with SetTimer
// and no window carries no data.
struct KeyPress {
    std::wstring title;
    std::vector<WPARAM> keys;  // pressed in turn, in whatever has the focus; kAlt: with Alt
    std::function<void(HWND dialog)> first;  // done in the dialog before the keys
    HWND found = nullptr;
    RECT place{};  // where the dialog was when the keys were pressed
};
KeyPress* pressing = nullptr;
// A bit above any key code marks a chord with Alt; it is masked off with 0xFFFF before the key is
// sent.
constexpr WPARAM kAlt = 0x10000;

void CALLBACK pressKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    // "#32770" is the class of the system's dialogs. Until one with this title is visible, the
    // callback returns and the timer keeps firing.
    const HWND dialog = FindWindowW(L"#32770", pressing->title.c_str());
    if (!dialog || !IsWindowVisible(dialog)) return;
    // Stopping the timer first means the keys are pressed only once.
    KillTimer(nullptr, timer);
    pressing->found = dialog;
    GetWindowRect(dialog, &pressing->place);
    if (pressing->first) pressing->first(dialog);
    for (const WPARAM key : pressing->keys) {
        // Each key goes to whatever has the focus, or to the dialog itself when nothing does.
        const HWND focus = GetFocus() ? GetFocus() : dialog;
        if (key & kAlt) {  // as Windows reports an Alt chord: a system key, context bit set
            // Bit 29 is the context code, set when Alt is held, as the system reports an Alt
            // chord.
            PostMessageW(focus, WM_SYSKEYDOWN, key & 0xFFFF, 1 | (1 << 29));
            PostMessageW(focus, WM_SYSKEYUP, key & 0xFFFF, 1 | (1 << 29) | (3u << 30));
            continue;
        }
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 1 | (3u << 30));
    }
}

// Runs `open` with a timer that presses `keys` in its dialog titled `title`.
template <class Open>
auto answered(const std::wstring& title, std::vector<WPARAM> keys, Open open,
              RECT* place = nullptr, std::function<void(HWND)> first = {}) {
    // press lives on this stack frame; pressing points to it only while open() runs, and is
    // cleared before it goes.
    KeyPress press{title, std::move(keys), std::move(first)};
    pressing = &press;
    // With no window, the timer's callback runs from any message loop on this thread, here the
    // modal loop open() enters, every 50 ms.
    SetTimer(nullptr, 0, 50, pressKeys);
    auto result = open();
    pressing = nullptr;
    // Fails when the dialog never appeared with the title.
    CHECK(press.found);
    if (place) *place = press.place;
    return result;
}
}  // namespace

TEST_CASE("the system's dialogs answer the keyboard") {
    Window w;
    SystemDialogs system;
    SUBCASE("the question goes ahead only when asked to") {
        const auto ask = [&] {
            return system.confirm(w.window(), L"Question", L"The file changed.", L"&Write Anyway");
        };
        using windowcases::Answer;
        for (const auto& row : windowcases::kQuestionAnswers) {
            CAPTURE(row.label);
            std::vector<WPARAM> keys;
            std::function<void(HWND)> click;
            // Escape and Enter are keys, Alt+W is the button's access key, and a click is posted
            // to the button found by its caption.
            switch (row.answer) {
                case Answer::escape:
                    keys = {VK_ESCAPE};
                    break;
                case Answer::enter:
                    keys = {VK_RETURN};
                    break;
                case Answer::altW:
                    keys = {kAlt | 'W'};
                    break;
                case Answer::click:
                    click = [](HWND dialog) {
                        const HWND button = FindWindowExW(dialog, nullptr, L"Button", L"&Write Anyway");
                        REQUIRE(button);
                        PostMessageW(button, BM_CLICK, 0, 0);
                    };
                    break;
            }
            // The table says which answers go ahead.
            CHECK(answered(L"Question", keys, ask, nullptr, click) == row.goesAhead);
        }
    }
    SUBCASE("a message closes with Escape and with Enter") {
        for (const WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
            answered(L"Message", {key}, [&] {
                system.showMessage(w.window(), Dialogs::Icon::warning, L"Message", L"Text");
                return 0;
            });
        }
    }
    SUBCASE("a long name without spaces is shown whole, in a message and a question") {
        // 100 n's, a no-break space and a right-to-left override, 100 more n's and a zero-width
        // space: a name with no space to break at.
        const std::wstring text = L"Could not load \"" +
                                  shownName(std::wstring(100, L'n') + L"\u00A0\u202E" +
                                            std::wstring(100, L'n') + L"\u200B") +
                                  L"\".\n\nFile not found (error 53).";
        // The text control that shows it: all of the text, broken into lines
        // where the core lets a name wrap, each line within the control, so
        // that nothing breaks it again inside a word or a mark.
        const auto shownWhole = [&text](HWND dialog) {
            HWND shown = nullptr;
            // The last child whose text starts the message is the one that shows it.
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (textOf(child).starts_with(L"Could not load")) shown = child;
            }
            REQUIRE(shown);
            const std::wstring drawn = textOf(shown);
            // The core marks where a name may wrap with U+200B; the dialog must show each of those
            // as a line break.
            std::wstring wrapped = wide(quorvane::wrappable(narrow(text)));
            std::replace(wrapped.begin(), wrapped.end(), L'\u200B', L'\n');
            CHECK(drawn == wrapped);
            RECT client;
            GetClientRect(shown, &client);
            const HDC dc = GetDC(shown);
            const HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(shown, WM_GETFONT, 0, 0)));
            // from runs to one past the text's end so that the last line, which has no newline, is
            // still checked.
            for (std::size_t from = 0; from <= drawn.size();) {
                const std::size_t end = std::min(drawn.find(L'\n', from), drawn.size());
                const std::wstring line = drawn.substr(from, end - from);
                SIZE size{};
                GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
                CHECK_MESSAGE(size.cx <= client.right, narrow(line));
                const auto count = [&line](std::wstring_view piece) {
                    std::size_t n = 0;
                    for (std::size_t at = line.find(piece); at != std::wstring::npos; at = line.find(piece, at + 1)) ++n;
                    return n;
                };
                // Each line holds as many "<U+" openings as ">" plus U+2069 endings, so no
                // rendered mark is split across two lines.
                CHECK_MESSAGE(count(L"<U+") == count(L">\u2069"), narrow(line));
                from = end + 1;
            }
            SelectObject(dc, old);
            ReleaseDC(shown, dc);
        };
        RECT place{};
        answered(L"Long", {VK_ESCAPE}, [&] {
            system.showMessage(w.window(), Dialogs::Icon::warning, L"Long", text);
            return 0;
        }, &place, shownWhole);
        // The dialog stays narrower than the screen.
        CHECK(place.right - place.left < GetSystemMetrics(SM_CXSCREEN));
        answered(L"Long", {VK_ESCAPE}, [&] {
            return system.confirm(w.window(), L"Long", text, L"&Write Anyway");
        }, &place, shownWhole);
        CHECK(place.right - place.left < GetSystemMetrics(SM_CXSCREEN));
    }
    SUBCASE("a message and a question show over the window, wherever it is") {
        RECT screen{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
        RECT form{};
        GetWindowRect(w.window(), &form);
        // In the work area's lower right corner, away from its middle.
        SetWindowPos(w.window(), nullptr, screen.right - (form.right - form.left),
                     screen.bottom - (form.bottom - form.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(w.window(), &form);
        const auto over = [&form](const RECT& dialog) {
            // The dialog counts as over the window when its middle lies inside the window's outer
            // rectangle.
            const POINT middle{(dialog.left + dialog.right) / 2, (dialog.top + dialog.bottom) / 2};
            return PtInRect(&form, middle) != FALSE;
        };
        RECT place{};
        answered(L"Over", {VK_ESCAPE}, [&] {
            system.showMessage(w.window(), Dialogs::Icon::information, L"Over", L"Text");
            return 0;
        }, &place);
        CHECK(over(place));
        answered(L"Over", {VK_ESCAPE}, [&] {
            return system.confirm(w.window(), L"Over", L"The file changed.", L"&Write Anyway");
        }, &place);
        CHECK(over(place));
    }
    SUBCASE("the focus comes back where it was after a message, a question and a window switch") {
        const HWND shots = w.box("txtShots");
        SetFocus(shots);
        answered(L"Message", {VK_RETURN}, [&] {
            system.showMessage(w.window(), Dialogs::Icon::warning, L"Message", L"Text");
            return 0;
        });
        pump(&w.form());
        CHECK(GetFocus() == shots);
        answered(L"Question", {VK_ESCAPE}, [&] {
            return system.confirm(w.window(), L"Question", L"The file changed.", L"&Write Anyway");
        });
        pump(&w.form());
        CHECK(GetFocus() == shots);
        // Another top-level window to switch to and back from.
        const HWND other = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW,
                                           0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
        SetActiveWindow(other);
        pump(&w.form());
        SetForegroundWindow(w.window());
        SetActiveWindow(w.window());
        pump(&w.form());
        CHECK(GetFocus() == shots);
        DestroyWindow(other);
        // Typed now, a key goes into the box.
        PostMessageW(GetFocus(), WM_CHAR, L'7', 1);
        pump(&w.form());
        CHECK(textOf(shots) == L"7");
    }
    SUBCASE("the Open dialog: its title, and Escape cancels") {
        // An empty state file, so the dialog has an existing name to start at.
        const fs::path file = w.stateFile("start.st2", {});
        const std::wstring chosen = answered(L"Open a save state", {VK_ESCAPE}, [&] {
            return system.openFile(w.window(), L"Open a save state", L"NESticle Save State",
                                   L"*.st*", file.native());
        });
        // Escape cancels, and the dialog returns no name.
        CHECK(chosen.empty());
    }
}

// A file dropped onto the window while Save's real question is open: the
// window is disabled beneath the question, and a drop that arrives anyway
// loads nothing; once the question is gone, a drop loads.
TEST_CASE("while Save's real question is open, the window takes no drop") {
    SystemDialogs system;
    for (const auto& row : windowcases::kQuestionDrops) {
        CAPTURE(row.label);
        Window w;
        // The form's questions now appear as the system's real dialog, which answered() finds by
        // the window's title.
        w.dialogs.real = &system;
        const fs::path file = w.stateFile("loaded.st0", windowcases::kExample);
        const fs::path dropped = w.stateFile("dropped.st0", {7, 6, 5, 4, 3});
        w.load(file);
        if (!row.asking) {
            // With no question open, a drop loads as usual.
            SendMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({dropped})), 0);
            CHECK(w.shown() == Shown{7, {"6", "5", "4", "3"}});
            continue;
        }
        // Shots rewritten as 42 makes the file differ from its Load, so the Save asks.
        const Bytes changed = makeState(9000, {12, 5, 42, 128, 64});
        REQUIRE(writeFile(file, changed));
        bool enabled = true;
        answered(kTitle, {VK_ESCAPE}, [&] {
            w.save();
            return 0;
        }, nullptr, [&](HWND) {
            enabled = IsWindowEnabled(w.window()) != FALSE;
            PostMessageW(w.window(), WM_DROPFILES, WPARAM(dropOf({dropped})), 0);
        });
        CHECK(!enabled);
        // Escape refused the write; the drop loaded nothing, and the file keeps the rewritten
        // bytes.
        CHECK(w.shown() == Shown{12, {"5", "0", "128", "64"}});
        CHECK(w.form().currentFile() == file.native());
        CHECK(readFile(file) == changed);
    }
}
