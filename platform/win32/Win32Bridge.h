// Inside the Windows back end: the windows behind the controls. Only the back
// end's own sources and its tests include this; other programs that need the
// windows have Handles.h.
#pragma once

#include "Handles.h"

#include "platform/Application.h"
#include "platform/Internal.h"
#include "platform/Timer.h"

#include <string>

struct IAccessible;

namespace vcl::detail {

// What a form or a control has of the system. A window's user data points
// back at its owner (a TControl or a TForm) for the window procedures.
struct Native {
    HWND hwnd = nullptr;   // none for a picture control
    HFONT font = nullptr;  // owned: the font its text is drawn in
    RECT shown{};          // a picture control: where it was last drawn
    // A form's:
    HBRUSH face = nullptr;       // owned: its colour
    TImage* pressed = nullptr;   // the picture control the left button went down on
    HWND focus = nullptr;        // the control that had the focus when it was last active
    RECT placedOn{};             // the work area it was last placed on
    SIZE designed{};             // its client size until it is first shown, which places it
    bool everShown = false;
    IAccessible* accessible = nullptr;  // made at a client's first question
    ~Native();
};

struct TimerImpl {
    TTimer* owner;
    UINT_PTR id = 0;  // while running
};

// The program's instance and its icon (MAINICON).
HINSTANCE Instance();
HICON ApplicationIcon(int size);

// The colour to draw with: system colours from the system.
COLORREF ToColorRef(TColor c);

// A face at a size, in a font's style and character set.
HFONT MakeFont(const DrawnFont& drawn, const TFont& f);
// The font a text of no caption of its own (the form's) is drawn in: its face,
// or where that is missing, the first stand-in.
HFONT MakeFont(const TFont& f);
// The face a font resolves to (for tests).
std::wstring FaceOf(HFONT font);

// The window that receives the timers' ticks.
HWND TimerWindow();

// Places the form's outer rectangle on the primary monitor's work area.
void PlaceOnWorkArea(HWND form);

// A form's picture controls, drawn into a device context of its client area.
void PaintImages(const TForm& form, HDC dc, const RECT& area);

inline std::wstring Wide(const String& s) { return std::wstring(s.begin(), s.end()); }
inline String Narrow(const wchar_t* s) { return s ? String(s, s + wcslen(s)) : String(); }

// A form's client area for assistive technology, and its answer to
// WM_GETOBJECT; the object is told when its form goes.
IAccessible* AccessibleOf(TForm& form);
LRESULT AnswerGetObject(TForm& form, WPARAM w, LPARAM l);
void ReleaseAccessible(Native& n);
// A control's child id in its form's object.
LONG AccessibleChildId(const TControl& control);

// What a box opened now is owned by: the newest open box, so that the one
// below stays out of reach while a newer one is open; else the main window;
// else whatever window is active.
HWND BoxOwner();

// The text control of the message box of our own (where there is no task dialog).
inline constexpr int kOwnBoxTextId = 100;

// The system's text for an error code, trailing blanks and periods left as they are.
String SystemText(DWORD code);

}  // namespace vcl::detail
