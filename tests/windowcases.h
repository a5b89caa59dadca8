// The cases both desktop windows meet alike, as plain data: the Qt window's
// tests and the native Windows window's tests read the same rows, so the two
// cannot drift apart. Places are in twips, as designed; texts are UTF-8.
#pragma once

#include <array>
#include <string_view>

#include "fields.h"

namespace windowcases {

using quorvane::Values;

// A control's place inside its frame (or, with no parent, the window).
struct Place {
    std::string_view name;
    std::string_view parent;
    int left, top, width, height;
};

inline constexpr Place kMainPlaces[] = {
    {"Frame2", "", 120, 120, 2415, 1575},
    {"Label2_0", "Frame2", 120, 240, 495, 255},
    {"txtLives", "Frame2", 120, 480, 975, 285},
    {"Label1", "Frame2", 120, 840, 615, 255},
    {"txtShots", "Frame2", 120, 1080, 975, 285},
    {"Label3", "Frame2", 1320, 240, 855, 255},
    {"cmbLevel", "Frame2", 1320, 480, 975, 315},
    {"Frame1", "", 2640, 120, 2295, 1575},
    {"Label2_1", "Frame1", 120, 240, 735, 255},
    {"txtUpDown", "Frame1", 120, 480, 975, 285},
    {"Label2_2", "Frame1", 1200, 240, 735, 255},
    {"txtLeftRight", "Frame1", 1200, 480, 975, 285},
};

struct AboutPlace {
    std::string_view name;
    int left, top, width, height;
    bool bold;
};

// Inside the About window's frame, which lies at (120, 0), 4455 by 3135.
inline constexpr AboutPlace kAboutPlaces[] = {
    {"Image1", 120, 240, 1200, 1200, false},
    {"lblProgramName", 1440, 240, 2895, 255, true},
    {"lblProgramType", 1440, 480, 2655, 255, true},
    {"lblProgramVersion", 1440, 720, 735, 255, false},
    {"Label6_0", 1440, 960, 1695, 255, false},
    {"Label6_1", 1440, 1200, 1335, 255, false},
    {"Label7", 120, 1440, 4215, 975, false},
    {"Label4", 120, 2400, 495, 255, false},
    {"Label5", 600, 2400, 3135, 255, true},
    {"lblEmail1_0", 120, 2640, 495, 255, false},
    {"lblEmailAdress1_0", 600, 2640, 1935, 255, false},
    {"lblEmail1_1", 120, 2880, 495, 255, false},
    {"lblEmailAdress1_1", 600, 2880, 1935, 255, false},
    {"cmdExit", 3900, 120, 495, 315, false},
};

// The four boxes in the order the Tab key visits them, then the level list;
// Tab on the last goes round to the first.
inline constexpr std::array<std::string_view, 5> kTabOrder{"txtUpDown", "txtLeftRight", "txtLives",
                                                          "txtShots", "cmbLevel"};

// Where a click at a control's centre lands: on the control, never on a
// label or frame laid over it.
struct Clicked {
    std::string_view window;  // "MainForm" or "AboutBox"
    std::string_view control;
};
inline constexpr Clicked kClickTargets[] = {
    {"MainForm", "txtLives"}, {"MainForm", "txtShots"},     {"MainForm", "cmbLevel"},
    {"MainForm", "txtUpDown"}, {"MainForm", "txtLeftRight"}, {"AboutBox", "cmdExit"},
};

// The About window before it is filled: these say "Template", these hidden.
inline constexpr std::string_view kAboutTemplated[] = {"lblProgramName", "lblProgramType",
                                                       "lblProgramVersion", "Label7"};
inline constexpr std::string_view kAboutRevealed[] = {"Label6_1", "lblEmail1_1",
                                                      "lblEmailAdress1_1"};
// And filled by About: each label's text, lines ended by "\n".
struct Filled {
    std::string_view control;
    std::string_view text;
};
inline constexpr Filled kAboutFilled[] = {
    {"lblProgramName", "Quorvane (NES)"},
    {"lblProgramType", "Save State Editor"},
    {"lblProgramVersion", "v1.00"},
    {"Label7", "Release #4\n\nHuge thanks to Tarnwick for his offsets...\nAlso a huge thanks to "
               "Velmorrin."},
};
// About is centred on the screen's work area within this many pixels, give
// or take the window frame.
inline constexpr int kAboutOffCentre = 8;

// Each control and the label a screen reader names it by.
struct Named {
    std::string_view control;
    std::string_view name;
};
inline constexpr Named kScreenReaderNames[] = {{"txtLives", "Lives"},
                                               {"txtShots", "Shots"},
                                               {"cmbLevel", "Next Level"},
                                               {"txtUpDown", "Up/Down"},
                                               {"txtLeftRight", "Left/Right"}};

// Typed key by key into an empty box: what stays.
struct Typed {
    std::string_view box;
    std::string_view typed;
    std::string_view kept;
};
inline constexpr Typed kTypingLimits[] = {{"txtLives", "123", "12"},
                                          {"txtShots", "987", "98"},
                                          {"txtUpDown", "1234", "123"},
                                          {"txtLeftRight", "2001", "200"}};

// Pasted at the end of a box holding `before`: what it holds afterwards.
// Line ends go; a paste that would go beyond the limit is refused whole.
struct Pasted {
    std::string_view box;
    std::string_view before;
    std::string_view pasted;
    std::string_view after;
};
inline constexpr Pasted kPastes[] = {
    {"txtLives", "1", "99", "1"},          {"txtLives", "", "99", "99"},
    {"txtLives", "", "5\r\n", "5"},      {"txtLives", "", "5\n", "5"},
    {"txtShots", "", "7\r\n8", "78"},    {"txtShots", "", "123", ""},
    {"txtUpDown", "1", "2\r\n", "12"},   {"txtUpDown", "12", "34", "12"},
    {"txtLeftRight", "", "\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9"},
};

// Digits typed into the level list in quick succession: the level chosen.
struct LevelTyped {
    std::string_view typed;
    int level;
};
inline constexpr LevelTyped kLevelTyping[] = {{"25", 25}, {"49", 49}, {"7", 7}, {"10", 10}, {"0", 0}};

// What came before File > Load, and the file its Open dialog then starts at
// (in the test's folder; empty: none).
enum class Before { nothing, load, failedLoad, startFile, drop, cancelAfterLoad };
struct OpenStart {
    std::string_view label;
    Before before;
    std::string_view startsAt;
};
inline constexpr OpenStart kOpenStarts[] = {
    {"before any Load", Before::nothing, ""},
    {"after a Load", Before::load, "loaded.st0"},
    {"after a Load that failed", Before::failedLoad, "missing.st0"},
    {"after a file named at start", Before::startFile, "loaded.st0"},
    {"after a drop", Before::drop, "loaded.st0"},
    {"after a Load, then Cancel", Before::cancelAfterLoad, "loaded.st0"},
};

// A name made to deceive, as the Load's message shows it: isolated, every
// invisible or reordering character as a mark, so that it reads neither
// reversed nor as two messages. Windows' names cannot hold a line feed.
struct Deceptive {
    std::string_view name;
    std::string_view shown;
    bool posixOnly;
};
inline constexpr Deceptive kDeceptiveNames[] = {
    {"save\u202E0ts.txt", "save\u2066<U+202E>\u20690ts.txt", false},
    {"slot\u200B1.st0", "slot\u2066<U+200B>\u20691.st0", false},
    {"save\u202E0ts.txt\nOK", "save\u2066<U+202E>\u20690ts.txt\u2066<U+000A>\u2069OK", true},
};

// A stored save state and what the four boxes show after its Load.
struct Shows {
    std::string_view label;
    Values stored;
    std::array<std::string_view, 4> texts;  // Lives, Shots, Up/Down, Left/Right
};
inline constexpr Shows kLoadShows[] = {
    {"example", {12, 5, 0, 128, 64}, {"5", "0", "128", "64"}},
    {"Lives 150 beyond the typing limit", {49, 150, 255, 255, 0}, {"150", "255", "255", "0"}},
};

// A Load that fails, and the error number its message ends with.
struct LoadFailure {
    std::string_view name;  // "device": the system's null device
    int level;              // the stored level; -1: no file is written
    int errorNumber;
};
inline constexpr LoadFailure kLoadFailures[] = {
    {"missing.st0", -1, 53}, {"folder.st0", -1, 75}, {"level50.st0", 50, 380},
    {"level255.st0", 255, 380}, {"device", -1, 75},
};

// A position box given `text` (typed key by key, or set by the program) and
// what it holds afterwards: numbers beyond a byte are clamped at once,
// anything else waits for Save. The last key or the setting is one change;
// a clamp is a second one, never more.
struct Clamp {
    std::string_view text;
    std::string_view kept;
};
inline constexpr Clamp kPositionClamps[] = {
    {"300", "255"}, {"256", "255"}, {"255", "255"}, {"-7", "0"},
    {"-", "-"},     {"2.5", "2.5"}, {"12a", "12a"}, {"&HF", "&HF"},
};

// A Save after a Load of `stored`, with the level chosen and `texts` set into
// the four boxes: what they show afterwards and what the file then holds.
struct SaveCase {
    std::string_view label;
    Values stored;
    int level;
    std::array<std::string_view, 4> texts;
    std::array<std::string_view, 4> shownAfter;
    Values written;
};
inline constexpr Values kExample{12, 5, 0, 128, 64};
inline constexpr SaveCase kSaves[] = {
    {"no edit", kExample, 12, {"5", "0", "128", "64"}, {"5", "0", "128", "64"}, kExample},
    {"Lives 9, Up/Down 300",
     kExample,
     12,
     {"9", "0", "300", "64"},
     {"9", "0", "255", "64"},
     {12, 9, 0, 255, 64}},
    {"level and all boxes",
     kExample,
     0,
     {"99", "1", "0", "255"},
     {"99", "1", "0", "255"},
     {0, 99, 1, 0, 255}},
    {"empty and lone minus position boxes save 0",
     kExample,
     12,
     {"5", "0", "", "-"},
     {"5", "0", "", "-"},
     {12, 5, 0, 0, 0}},
    {"halves go to even",
     kExample,
     12,
     {"1.5", "2.5", "3.5", "2.5"},
     {"1.5", "2.5", "3.5", "2.5"},
     {12, 2, 2, 4, 2}},
    {"Lives 150 loaded saves as 150",
     {7, 150, 200, 1, 2},
     7,
     {"150", "200", "1", "2"},
     {"150", "200", "1", "2"},
     {7, 150, 200, 1, 2}},
    {"leading numbers",
     kExample,
     12,
     {"12a", " 3 ", "&HF", "1,5"},
     {"12a", " 3 ", "&HF", "1,5"},
     {12, 12, 3, 15, 1}},
};

// The file changed behind the window between Load and Save, and what the
// question says: before the name, after it, and what Write Anyway does.
enum class Change { replace, rewrite, truncate, replaceByUnloadable };
struct DriftCase {
    std::string_view label;
    Change change;
    bool writeAnyway;
    std::array<std::string_view, 3> says;
};
inline constexpr std::array<std::string_view, 3> kReplacedSays{
    "The name \"",
    "\" now leads to another file than the one that was loaded (a link to another file, or "
    "another file put in its place).",
    "Write Anyway writes your values into that file."};
inline constexpr std::array<std::string_view, 3> kChangedSays{
    "The file \"", "\" was changed on disk since it was loaded.",
    "Write Anyway writes your values into it."};
inline constexpr std::array<std::string_view, 3> kShortenedSays{
    "The file \"",
    "\" was changed on disk since it was loaded. It now holds 100 bytes, fewer than the 8304 "
    "that reach its values.",
    "Write Anyway writes your values into it, lengthening it to 8304 bytes with zeros."};
inline constexpr DriftCase kDrifts[] = {
    {"replaced, cancel", Change::replace, false, kReplacedSays},
    {"replaced, write anyway", Change::replace, true, kReplacedSays},
    {"rewritten, cancel", Change::rewrite, false, kChangedSays},
    {"rewritten, write anyway", Change::rewrite, true, kChangedSays},
    {"truncated, cancel", Change::truncate, false, kShortenedSays},
    {"truncated, write anyway", Change::truncate, true, kShortenedSays},
    {"replaced by one Load refuses, cancel", Change::replaceByUnloadable, false, kReplacedSays},
};
inline constexpr std::string_view kDriftClosing =
    " Cancel writes nothing; Load shows what the file holds now.";

// What is done while a Save's first question is open, how each question is
// answered, how each begins after the name, and which file then holds the
// window's values.
enum class Meanwhile { nothing, link, change, drop, load, save };
enum class Holder { loaded, victim, none };
struct WhileAsking {
    std::string_view label;
    Meanwhile meanwhile;
    std::array<int, 2> answers;  // 1 Write Anyway, 0 Cancel, -1 no second question
    Holder written;
};
inline constexpr std::string_view kChangedBegins = "\" was changed on disk";
inline constexpr std::string_view kAnotherBegins = "\" now leads to another file";
inline constexpr WhileAsking kWhileAsking[] = {
    {"nothing, Write Anyway", Meanwhile::nothing, {1, -1}, Holder::loaded},
    {"swapped for a link to another file, Write Anyway, then Cancel",
     Meanwhile::link,
     {1, 0},
     Holder::none},
    {"swapped for a link to another file, Write Anyway twice",
     Meanwhile::link,
     {1, 1},
     Holder::victim},
    {"changed again, Write Anyway, then Cancel", Meanwhile::change, {1, 0}, Holder::none},
    {"another file dropped, Write Anyway", Meanwhile::drop, {1, -1}, Holder::loaded},
    {"File > Load, Write Anyway", Meanwhile::load, {1, -1}, Holder::loaded},
    {"File > Save again, Write Anyway", Meanwhile::save, {1, -1}, Holder::loaded},
};

// How the real question is answered, and whether Save then goes ahead.
enum class Answer { escape, enter, altW, click };
struct QuestionAnswer {
    std::string_view label;
    Answer answer;
    bool goesAhead;
};
inline constexpr QuestionAnswer kQuestionAnswers[] = {
    {"Escape", Answer::escape, false},
    {"Enter, on the default button", Answer::enter, false},
    {"Alt+W", Answer::altW, true},
    {"a click on Write Anyway", Answer::click, true},
};

// A file dropped onto the window, with the real question open or not: while
// it is open, the window takes no drop.
struct QuestionDrop {
    std::string_view label;
    bool asking;
};
inline constexpr QuestionDrop kQuestionDrops[] = {
    {"no question open: the drop loads", false},
    {"the question open: the window takes no drop", true},
};

// A file operation that fails during a Save, and the error number told.
struct SaveFault {
    std::string_view call;  // as the recording file operations name it
    int at;                 // which call of that kind fails, counted from 1
    int errorNumber;
};
inline constexpr SaveFault kSaveFaults[] = {
    {"open", 2, 53},  // the first open is Load's
    {"reserve", 1, 61},  // room for the fields
    {"writeByte", 3, 61},
    {"flush", 1, 57}};

}  // namespace windowcases
