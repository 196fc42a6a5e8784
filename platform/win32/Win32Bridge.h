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
    RECT normal{};               // its rectangle when it was last neither maximized nor minimized
    // Placed while maximized or minimized: where it goes when it is restored,
    // and where it was before, which a window manager may still hold for it.
    // The restore lasts from that placement (Placed) through its first
    // restored places (Restored) until the window is moved elsewhere, or
    // maximized or minimized again.
    RECT restoreTo{}, before{};
    enum class Restoring { No, Placed, Restored } restoring = Restoring::No;
    int designedHeight = 0;      // its client height until it is first shown, which places it (the width is the form's)
    bool everShown = false;
    IAccessible* accessible = nullptr;  // a form's or a panel's, made at a client's first question
    ~Native();
};

struct TimerImpl {
    TTimer* owner;
    UINT_PTR id = 0;  // while running
};

// A function of one of the system's libraries that is not among its known
// DLLs, looked up at its first use: the library is loaded from the system's
// own folder only, so a file of the same name beside the program is never
// loaded for it. Null where the system has no such library or function.
FARPROC SystemFunction(const wchar_t* library, const char* name);
template <class F>
F SystemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(library, name)));
}

// Where the system calls the program (a window procedure, a hook, a dialog's
// or a task dialog's callback): what the call raises never unwinds into the
// system. It is shown in the error box, as an event handler's failure is,
// and the call answers `failed`.
template <class R, class F>
R Guarded(R failed, F&& call) noexcept {
    try {
        return call();
    } catch (...) {
        ShowCurrentException();
        return failed;
    }
}

// A window's painting, ended however its drawing ends.
class Painting {
public:
    explicit Painting(HWND h) : h_(h), dc_(BeginPaint(h, &ps_)) {}
    ~Painting() { EndPaint(h_, &ps_); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    HDC dc() const { return dc_; }
    const RECT& area() const { return ps_.rcPaint; }

private:
    HWND h_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// The thread's single-threaded apartment, in which the objects for assistive
// technology are served: entered at a client's first question, once the
// application has been initialised and until its run has left it. False
// where the thread is not in one (not initialised, or already in the
// multithreaded apartment, where the objects would be called from any thread).
bool EnterApartment();

// The program's instance and its icon (MAINICON).
HINSTANCE Instance();
HICON ApplicationIcon(int size);

// The layer's window classes and windows, with the program as their instance.
// A class the system does not register or a window it does not make is raised
// (EOutOfResources, with the system's reason).
void RegisterWindowClass(const WNDCLASSEXW& wc);
HWND MakeWindow(DWORD exStyle, const wchar_t* cls, DWORD style, int x, int y, int width, int height, HWND parent,
                HMENU menu = nullptr);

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

// The layout's density. On a screen of another that the system does not scale
// the program for, a form is scaled before it is first shown: its font by the
// ratio of the densities, then its layout by the ratio of that font's text
// height to the height it has at the layout's density.
inline constexpr int kDesignedDpi = 96;
void FitToScreenDensity(TForm& form);

// Places the form's outer rectangle on the primary monitor's work area.
void PlaceOnWorkArea(HWND form);

// A form's picture controls, drawn into a device context of its client area.
void PaintImages(const TForm& form, HDC dc, const RECT& area);

inline std::wstring Wide(const String& s) { return std::wstring(s.begin(), s.end()); }
inline String Narrow(const wchar_t* s) { return s ? String(s, s + wcslen(s)) : String(); }

// The answer to WM_GETOBJECT of a form's window and of a panel's: their client
// areas for assistive technology, served (> 0) or not. An object is told when
// its form or control goes, and so are its clients elsewhere.
LRESULT AnswerGetObject(TForm& form, WPARAM w, LPARAM l);
LRESULT AnswerGetObject(TPanel& panel, WPARAM w, LPARAM l);
void ReleaseAccessible(Native& n);
// A control's child id in its form's object.
LONG AccessibleChildId(const TControl& control);
// A press of a picture control through assistive technology, posted to its
// form with the child id; run when it arrives unless a box is open by then.
UINT PressMessage();
void HandlePress(TForm& form, WPARAM child);
// The form was enabled or disabled (a box opened or closed): its controls'
// states have changed.
void AvailabilityChanged(const TForm& form);

// What a box opened now is owned by: the newest open box, so that the one
// below stays out of reach while a newer one is open; else the main window,
// shown or not; else a hidden window of the layer's own. A box never comes
// without an owner.
HWND BoxOwner();

// The text control of the message box of our own (where there is no task dialog).
inline constexpr int kOwnBoxTextId = 100;

// The system's text for an error code, trailing blanks and periods left as they are.
String SystemText(DWORD code);
// What failed, and the system's reason (its error code), or that it gave none
// (0, which the system's text would call a success).
String FailureText(const String& what, DWORD code);

}  // namespace vcl::detail
