// Inside the Windows back end: the windows behind the controls. Only the back
// end's own sources and its tests include this.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Internal.h"
#include "platform/Timer.h"

#include <windows.h>

#include <string>

namespace vcl::detail {

// A control's or a form's window. The window's user data points back at its
// owner (a TControl or a TForm) for the window procedures.
struct Native {
    HWND hwnd = nullptr;
    HFONT font = nullptr;  // owned: the font the control draws its text in
    bool pressed = false;  // a picture control: the left button went down on it
    HWND focus = nullptr;  // a form: the control that had the focus when it was last active
    ~Native();
};

inline HWND HwndOf(const TControl& c) { return c.Native().hwnd; }
inline HWND HwndOf(const TForm& f) { return f.Native().hwnd; }

struct TimerImpl {
    TTimer* owner;
    UINT_PTR id = 0;  // while running
};

// The program's instance and its icon (MAINICON).
HINSTANCE Instance();
HICON ApplicationIcon(int size);

// The colour to draw with: system colours from the system.
COLORREF ToColorRef(TColor c);

// A font by name: the first installed of the name and its close substitutes.
HFONT MakeFont(const TFont& f);
// The face a font resolves to (for tests).
std::wstring FaceOf(HFONT font);

// The window that receives the timers' ticks.
HWND TimerWindow();

// The form's outer rectangle on the primary monitor's work area.
void PlaceOnWorkArea(HWND form);
// Shows a form placed on the work area, as ShowWindow's command asks.
void ShowForm(TForm& form, int command);

inline std::wstring Wide(const String& s) { return std::wstring(s.begin(), s.end()); }
inline String Narrow(const wchar_t* s) { return s ? String(s, s + wcslen(s)) : String(); }

// The system's text for an error code, trailing blanks and periods left as they are.
String SystemText(DWORD code);

// For tests: the message box as the dialog of our own, as where no task dialog is.
void SetTaskDialogAllowed(bool allowed);

}  // namespace vcl::detail
