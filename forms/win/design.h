// The windows' design units and look on Windows, for the windows made on the
// Windows API itself: twips (15 to a pixel at 96 dpi) scaled to the DPI of
// the monitor a window is on, the design's fonts at that DPI, and the
// controls of the design table made as Windows' own. Calls newer than
// Windows 7 are looked up when the program runs, with a fallback.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "layout.h"

namespace design {

// A length in twips as pixels at `dpi`.
inline int pixels(int twips, UINT dpi) { return MulDiv(twips, int(dpi), 1440); }

// The DPI of the monitor the window is on (Windows 10 1607 on), else the
// system's.
UINT dpiOf(HWND window);

// The window rectangle that holds a client area of this size, with a menu
// bar or not, at `dpi`.
SIZE windowSizeFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi);

// UTF-8, as the core and the design table hold text, in Windows' UTF-16.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view text);

// The design's fonts at one DPI: the captions' (8 pt, a narrow sans font
// with Arial's metrics) and the About window's bold ones.
class Fonts {
public:
    explicit Fonts(UINT dpi);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    HFONT of(layout::Look look) const;

private:
    HFONT normal_, bold_, boldLarge_;
};

// Moves `window` to the middle of `over`, kept within the work area of the
// monitor `over` is on.
void placeOver(HWND window, HWND over);

// Registers a window class of the program's: the dialogs' colour, the arrow,
// and with `icon` the program's icon. False when Windows refused it.
bool registerClass(const wchar_t* name, WNDPROC procedure, bool icon);

// The window class and style of a designed control (a frame is a group
// box, a list a drop-down list without free text, a label a static text);
// a line and a picture are drawn by their window.
struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};
ControlClass classOf(const layout::Control& control);

// Where a designed control lies in its window's client area at `dpi`: its
// place in its container, moved by the container's place.
RECT placeOf(const layout::Window& window, const layout::Control& control, UINT dpi);

}  // namespace design
