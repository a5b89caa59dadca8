// The two windows as designed, as data: every control's name, kind, caption
// and place in twips (15 to a pixel at 96 dpi), the menus with their access
// keys, and the fixed texts the windows show. Standard C++ only: the desktop
// windows and the page in the browser are both built from this one table.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "fields.h"
#include "messages.h"

namespace layout {

enum class Kind { frame, label, textBox, list, line, picture, button };
enum class Look { normal, bold, boldLarge };  // bold: 8.25 pt, boldLarge: 9.75 pt

struct Control {
    std::string_view name;
    Kind kind;
    std::string_view container;  // a frame's name; empty: the window itself
    std::string_view caption;
    // The place in the container; a line runs from (left, top) to
    // (left + width, top + height).
    int left, top, width, height;
    int tab;                 // tab index; -1: none
    std::string_view buddy;  // the control a label names
    Look look = Look::normal;
    bool hidden = false;  // as designed, until a command shows it
};

// What a menu item does; each window has one handler for each.
enum class Command { none, load, save, exit, about };

struct MenuItem {
    std::string_view name;
    std::string_view caption;  // "&" marks the access key
    std::string_view menu;     // the menu it is in; empty: a menu of the bar
    Command command = Command::none;  // none: a menu of the bar
};

struct Window {
    std::string_view name;
    std::string_view title;
    int width, height;  // client area
    std::span<const Control> controls;
};

inline constexpr std::array kMainControls{
    Control{"Frame2", Kind::frame, "", "Pibbet Stats", 120, 120, 2415, 1575, 5, ""},
    Control{"Label2_0", Kind::label, "Frame2", "Lives", 120, 240, 495, 255, 10, "txtLives"},
    Control{"txtLives", Kind::textBox, "Frame2", "", 120, 480, 975, 285, 6, ""},
    Control{"Label1", Kind::label, "Frame2", "Shots", 120, 840, 615, 255, 11, "txtShots"},
    Control{"txtShots", Kind::textBox, "Frame2", "", 120, 1080, 975, 285, 7, ""},
    Control{"Label3", Kind::label, "Frame2", "Next Level", 1320, 240, 855, 255, 9, "cmbLevel"},
    Control{"cmbLevel", Kind::list, "Frame2", "", 1320, 480, 975, 315, 8, ""},
    Control{"Frame1", Kind::frame, "", "Position", 2640, 120, 2295, 1575, 0, ""},
    Control{"Label2_1", Kind::label, "Frame1", "Up/Down", 120, 240, 735, 255, 2, "txtUpDown"},
    Control{"txtUpDown", Kind::textBox, "Frame1", "", 120, 480, 975, 285, 1, ""},
    Control{"Label2_2", Kind::label, "Frame1", "Left/Right", 1200, 240, 735, 255, 4,
            "txtLeftRight"},
    Control{"txtLeftRight", Kind::textBox, "Frame1", "", 1200, 480, 975, 285, 3, ""},
    Control{"Line1", Kind::line, "Frame1", "", 1200, 480, -120, 240, -1, ""},
};

inline constexpr Window kMainForm{"MainForm", quorvane::kEditorTitle, 5055, 1815, kMainControls};

// The control that shows each field, in the fields' order: Load fills them,
// Save reads them, in this order.
inline constexpr std::array<std::string_view, quorvane::kFields.size()> kFieldControls{
    "cmbLevel", "txtLives", "txtShots", "txtUpDown", "txtLeftRight"};

inline constexpr std::array kMenu{
    MenuItem{"mnuFile", "&File", ""},
    MenuItem{"mnuLoad", "&Load", "mnuFile", Command::load},
    MenuItem{"mnuSave", "&Save", "mnuFile", Command::save},
    MenuItem{"mnuExit", "E&xit", "mnuFile", Command::exit},
    MenuItem{"mnuHelp", "Help", ""},
    MenuItem{"mnuAbout", "About", "mnuHelp", Command::about},
};

inline constexpr std::array kAboutControls{
    Control{"Frame1", Kind::frame, "", "", 120, 0, 4455, 3135, 0, ""},
    Control{"Image1", Kind::picture, "Frame1", "", 120, 240, 1200, 1200, -1, ""},
    Control{"cmdExit", Kind::button, "Frame1", "Exit", 3900, 120, 495, 315, 1, ""},
    Control{"lblProgramName", Kind::label, "Frame1", "Template", 1440, 240, 2895, 255, 2, "",
            Look::boldLarge},
    Control{"lblProgramType", Kind::label, "Frame1", "Template", 1440, 480, 2655, 255, 3, "",
            Look::bold},
    Control{"lblEmail1_0", Kind::label, "Frame1", "Email: ", 120, 2640, 495, 255, 4, ""},
    Control{"lblEmailAdress1_0", Kind::label, "Frame1", "brellin@example.com", 600, 2640, 1935, 255,
            5, ""},
    Control{"lblEmail1_1", Kind::label, "Frame1", "Email: ", 120, 2880, 495, 255, 6, "",
            Look::normal, true},
    Control{"lblEmailAdress1_1", Kind::label, "Frame1", "tarnwick@example.org", 600, 2880, 1935,
            255, 7, "", Look::normal, true},
    Control{"lblProgramVersion", Kind::label, "Frame1", "Template", 1440, 720, 735, 255, 8, ""},
    Control{"Label4", Kind::label, "Frame1", "URL:", 120, 2400, 495, 255, 9, ""},
    Control{"Label5", Kind::label, "Frame1", "https://quorvane.example.org", 600, 2400, 3135, 255,
            10, "", Look::bold},
    Control{"Label6_0", Kind::label, "Frame1", "Programming: Brellin", 1440, 960, 1695, 255, 11,
            ""},
    Control{"Label6_1", Kind::label, "Frame1", "Offsets: Tarnwick", 1440, 1200, 1335, 255, 12, "",
            Look::normal, true},
    Control{"Label7", Kind::label, "Frame1", "Template", 120, 1440, 4215, 975, 13, ""},
};

inline constexpr Window kAboutBox{"AboutBox", "Form1", 4680, 3240, kAboutControls};

// What the About command fills in; the version label is "v" with the
// version's major, minor and revision numbers ("v1.00").
inline constexpr std::string_view kProgramName = "Quorvane (NES)";
inline constexpr std::string_view kProgramType = "Save State Editor";
inline constexpr std::array<std::string_view, 4> kCredits{
    "Release #4", "", "Huge thanks to Tarnwick for his offsets...",
    "Also a huge thanks to Velmorrin."};

// The Open dialog of File > Load.
inline constexpr std::string_view kDialogTitle = "Quorvane Save State Editor .ns* file";
inline constexpr std::string_view kFilterName = "NESticle Save State";
inline constexpr std::string_view kFilterPattern = "*.st*";

// Whether the Tab key stops at the control.
constexpr bool takesFocus(const Control& c) {
    return c.tab >= 0 &&
           (c.kind == Kind::textBox || c.kind == Kind::list || c.kind == Kind::button);
}

// The control of that name, looked up while compiling: a name that is not
// in the table does not compile.
consteval const Control& control(const Window& window, std::string_view name) {
    for (const Control& c : window.controls) {
        if (c.name == name) return c;
    }
    throw "no control of that name in the window";
}

consteval const MenuItem& menuItem(std::string_view name) {
    for (const MenuItem& item : kMenu) {
        if (item.name == name) return item;
    }
    throw "no menu item of that name";
}

// Runs a window's handler of a menu command: every window has one of each,
// named after the item (mnuLoad_Click), and makes this its friend.
template <class Form>
void runCommand(Form& form, Command command) {
    switch (command) {
        case Command::load:
            return form.mnuLoad_Click();
        case Command::save:
            return form.mnuSave_Click();
        case Command::exit:
            return form.mnuExit_Click();
        case Command::about:
            return form.mnuAbout_Click();
        case Command::none:
            return;
    }
}

// Where the control of that name stands in the window's table.
consteval std::size_t indexOf(const Window& window, std::string_view name) {
    return std::size_t(&control(window, name) - window.controls.data());
}

// The controls in the order the Tab key visits them: those that take the
// keyboard, by their tab index.
inline std::vector<const Control*> tabOrder(const Window& window) {
    std::vector<const Control*> order;
    for (const Control& c : window.controls) {
        if (takesFocus(c)) order.push_back(&c);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tab < b->tab; });
    return order;
}

// A table is sound when every container comes before what it holds, every
// buddy and field control is a control of the window, and each menu item
// has a command while each menu of the bar has none.
consteval bool sound(const Window& window) {
    for (std::size_t i = 0; i < window.controls.size(); ++i) {
        const Control& c = window.controls[i];
        if (!c.container.empty() && indexOf(window, c.container) >= i) return false;
        if (!c.buddy.empty()) (void)control(window, c.buddy);
    }
    return true;
}
static_assert(sound(kMainForm) && sound(kAboutBox));
static_assert([]() consteval {
    for (const std::string_view name : kFieldControls) (void)control(kMainForm, name);
    for (const MenuItem& item : kMenu) {
        if (item.menu.empty() != (item.command == Command::none)) return false;
    }
    return true;
}());

}  // namespace layout
