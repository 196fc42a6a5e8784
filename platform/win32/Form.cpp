// Forms as top-level windows, placed on the primary monitor's work area. A
// form draws its picture controls itself and passes the mouse on to them.
#include "Win32Bridge.h"

#include "platform/TestHooks.h"

#include <utility>

namespace vcl {
namespace detail {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

TForm* formOf(HWND h) { return reinterpret_cast<TForm*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// The first control that takes the keyboard, unless another had it last.
HWND focusTarget(HWND form, HWND remembered) {
    if (remembered && IsChild(form, remembered) && IsWindowEnabled(remembered))
        return remembered;
    return GetNextDlgTabItem(form, nullptr, FALSE);
}

// The form's own push button with that window; a window of anyone else's is
// never taken for one.
TButton* buttonOf(const TForm& f, HWND h) {
    for (int i = 0; h && i < f.ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(f.Components(i)); b && b->Native().hwnd == h)
            return b;
    return nullptr;
}

// The picture control under a point of the client area: the last made on top.
TImage* imageAt(const TForm& f, POINT p) {
    for (int i = f.ComponentCount() - 1; i >= 0; --i)
        if (auto* image = dynamic_cast<TImage*>(f.Components(i))) {
            const RECT r = BoundsOf(*image);
            if (PtInRect(&r, p))
                return image;
        }
    return nullptr;
}

POINT pointOf(LPARAM l) { return {short(LOWORD(l)), short(HIWORD(l))}; }

// The pictures, and the form's colour round them.
void paint(TForm& f, HDC dc, const RECT& area) {
    PaintImages(f, dc, area);
    FillRect(dc, &area, f.Native().face);
}

bool sameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// A change of the system's fonts or of how they are drawn.
bool fontSetting(WPARAM w, LPARAM l) {
    switch (w) {
    case SPI_SETNONCLIENTMETRICS:
    case SPI_SETICONTITLELOGFONT:
    case SPI_SETFONTSMOOTHING:
    case SPI_SETFONTSMOOTHINGTYPE:
    case SPI_SETFONTSMOOTHINGCONTRAST:
    case SPI_SETFONTSMOOTHINGORIENTATION: return true;
    case 0: return l && lstrcmpiW(reinterpret_cast<const wchar_t*>(l), L"WindowMetrics") == 0;
    default: return false;
    }
}

LRESULT handle(HWND h, UINT m, WPARAM w, LPARAM l) {
    TForm* f = formOf(h);
    if (!f)
        return DefWindowProcW(h, m, w, l);
    Native& n = f->Native();
    if (const UINT press = PressMessage(); press && m == press) {
        HandlePress(*f, w);
        return 0;
    }
    switch (m) {
    case WM_ERASEBKGND:
        return 1;  // all of it is painted
    case WM_PAINT: {
        const Painting painting(h);
        paint(*f, painting.dc(), painting.area());
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(h, &r);
        const HDC dc = reinterpret_cast<HDC>(w);
        const int saved = SaveDC(dc);
        paint(*f, dc, r);
        RestoreDC(dc, saved);
        return 0;
    }
    case WM_SIZE:
        // A minimized window holds no keyboard focus. Wine leaves it on the
        // control until the window manager moves the focus elsewhere, which it
        // never does for a window it has not focused itself.
        if (w == SIZE_MINIMIZED)
            if (const HWND focus = GetFocus(); focus && IsChild(h, focus)) {
                n.focus = focus;
                SetFocus(nullptr);
            }
        f->AlignControls();
        break;
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = DefWindowProcW(h, m, w, l);  // WM_SIZE and WM_MOVE
        if (!IsIconic(h) && !IsZoomed(h)) {
            GetWindowRect(h, &n.normal);
            // A window manager that gives a restored window the place it kept
            // from before (X11's, under Wine) puts it back over the work area it
            // was placed on since: it goes to the new one. Anywhere else than
            // the two, it has been moved on purpose, and the restore is over.
            if (n.restoring != Native::Restoring::No) {
                n.restoring = Native::Restoring::Restored;
                if (sameRect(n.normal, n.before) && !sameRect(n.before, n.restoreTo))
                    SetWindowPos(h, nullptr, n.restoreTo.left, n.restoreTo.top, n.restoreTo.right - n.restoreTo.left,
                                 n.restoreTo.bottom - n.restoreTo.top, SWP_NOZORDER | SWP_NOACTIVATE);
                else if (!sameRect(n.normal, n.restoreTo))
                    n.restoring = Native::Restoring::No;
            }
        } else if (n.restoring == Native::Restoring::Restored) {
            // Maximized or minimized again: that restore is over, and the
            // window manager keeps the place it has now.
            n.restoring = Native::Restoring::No;
        }
        return r;
    }
    // A click on a picture control is a press and release of the left button
    // over it; the second press of a double-click raises nothing.
    case WM_LBUTTONDOWN:
        n.pressed = imageAt(*f, pointOf(l));
        if (n.pressed)
            SetCapture(h);
        return 0;
    case WM_LBUTTONDBLCLK:
        n.pressed = nullptr;
        return 0;
    case WM_LBUTTONUP: {
        TImage* pressed = n.pressed;
        n.pressed = nullptr;
        if (GetCapture() == h)
            ReleaseCapture();
        if (pressed && imageAt(*f, pointOf(l)) == pressed)
            Dispatch(pressed->OnClick, pressed);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(l) != h)
            n.pressed = nullptr;
        return 0;
    case WM_COMMAND:
        // A push button's click; IDOK and IDCANCEL (Enter and Esc with no button
        // that takes them) do nothing. A click that reaches the button while a
        // box is open (one posted to it before) does nothing either.
        if (HIWORD(w) == BN_CLICKED && IsWindowEnabled(h))
            if (TButton* b = buttonOf(*f, reinterpret_cast<HWND>(l)))
                Dispatch(b->OnClick, b);
        return 0;
    case WM_GETOBJECT:
        // Anything but a served object (none asked for, or a failure) is the
        // system's to answer: the client gets at least its default object.
        if (const LRESULT r = AnswerGetObject(*f, w, l); r > 0)
            return r;
        break;
    case WM_ENABLE:
        AvailabilityChanged(*f);
        break;
    case WM_SYSCOLORCHANGE:
        // The desktop's colours changed (a high-contrast theme, for one): the
        // brush is made again in the new colour, the controls are told (the
        // system tells top-level windows only), and all of it is drawn again.
        f->SetColor(f->GetColor());
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            SendMessageW(c, WM_SYSCOLORCHANGE, w, l);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return 0;
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(n.face);  // the face round a push button is the form's
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) {
            if (!IsIconic(h))  // minimized, it kept its control as it gave the focus up
                n.focus = GetFocus();
        } else if (!HIWORD(w)) {  // not minimized
            if (const HWND t = focusTarget(h, n.focus))
                SetFocus(t);
        }
        return 0;
    case WM_SETFOCUS:
        if (const HWND t = focusTarget(h, n.focus))
            SetFocus(t);
        return 0;
    case WM_SETTINGCHANGE:
        if (fontSetting(w, l))
            f->RefitFonts();
        [[fallthrough]];
    case WM_DISPLAYCHANGE:
        // Only when the primary screen's work area itself has changed: another
        // monitor, a colour depth or a restarted shell leave the player's own
        // size and place alone.
        if (m == WM_DISPLAYCHANGE || w == SPI_SETWORKAREA) {
            RECT area;
            if (IsWindowVisible(h) && SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) && !sameRect(area, n.placedOn))
                PlaceOnWorkArea(h);
        }
        break;
    case WM_CLOSE:
        // The main window's closing ends the message loop; the window goes after it.
        if (Application->MainForm() == f)
            PostQuitMessage(0);
        else
            ShowWindow(h, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(h, m, w, l);
}

// What a message's handling raises (a refit that runs out of memory, for one)
// is shown in the error box, as an event handler's is.
LRESULT CALLBACK formProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Guarded(LRESULT(0), [&] { return handle(h, m, w, l); });
}

const wchar_t* formClass() {
    static const wchar_t* const name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;  // for the picture controls
        wc.lpfnWndProc = formProc;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = ApplicationIcon(32);
        wc.hIconSm = ApplicationIcon(16);
        wc.lpszClassName = L"MemoryGameForm";
        RegisterWindowClass(wc);
        return L"MemoryGameForm";
    }();
    return name;
}

// The window is in the state that ShowWindow's command gives.
bool shownAs(HWND h, int command) {
    if (!IsWindowVisible(h))
        return false;
    switch (command) {
    case SW_SHOWMAXIMIZED:
        return IsZoomed(h);
    case SW_SHOWMINNOACTIVE:
        return IsIconic(h);
    default:
        return !IsIconic(h) && !IsZoomed(h) && GetActiveWindow() == h;
    }
}

// The height of a text in that font: the cell, leading included.
int textHeight(HFONT font) {
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"0", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cy;
}

}  // namespace

void FitToScreenDensity(TForm& form) {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi <= 0 || dpi == kDesignedDpi)
        return;
    TFont font = form.GetFont();
    // Measured rather than taken for the 13 pixels of the layout's own face:
    // where a stand-in is drawn instead, it has a height of its own.
    const HFONT designed = MakeFont(font);
    const int designedHeight = textHeight(designed);
    DeleteObject(designed);
    font.Height = MulDiv(font.Height, dpi, kDesignedDpi);
    form.SetFont(font);
    form.ScaleBy(textHeight(form.Native().font), designedHeight);
}

HWND HwndOf(const TForm& f) { return f.Native().hwnd; }

int firstShowGiven = 0;  // tests stand in for the system's replacement
void SetFirstShowGiven(int command) { firstShowGiven = command; }

void PlaceOnWorkArea(HWND form) {
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return;
    TForm* f = formOf(form);
    if (f)
        f->Native().placedOn = area;
    if (IsIconic(form) || IsZoomed(form)) {
        // The size it is restored to, in workspace coordinates: they begin at
        // the corner of the primary monitor's work area, whichever monitor the
        // window is on. A window minimized from maximized is restored maximized
        // still; the state is kept, and the window is not activated.
        MONITORINFO primary{};
        primary.cbSize = sizeof primary;
        GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(form, &wp);
        wp.rcNormalPosition = area;
        OffsetRect(&wp.rcNormalPosition, primary.rcMonitor.left - primary.rcWork.left,
                   primary.rcMonitor.top - primary.rcWork.top);
        wp.flags &= WPF_RESTORETOMAXIMIZED;
        wp.showCmd = IsWindowVisible(form) ? SW_SHOWNA : SW_HIDE;
        if (f) {
            detail::Native& n = f->Native();
            if (n.restoring != Native::Restoring::Placed)
                n.before = n.normal;
            n.restoreTo = area;
            n.restoring = Native::Restoring::Placed;
        }
        SetWindowPlacement(form, &wp);
        return;
    }
    if (f)
        f->Native().restoring = Native::Restoring::No;
    SetWindowPos(form, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowForm(TForm& form, int command) {
    const HWND h = HwndOf(form);
    if (IsWindowVisible(h))
        return;
    if (!form.Native().everShown)
        FitToScreenDensity(form);
    form.Native().everShown = true;
    PlaceOnWorkArea(h);
    Dispatch(form.OnShow, &form);
    form.ApplyFonts();
    // No focus frame until the keyboard is used, unless the system is set to
    // show keyboard cues always.
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    if (!cues)
        SendMessageW(h, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    // The system puts the show value that the process was started with in
    // place of its first SW_SHOWNORMAL or SW_SHOW of a window without an owner
    // (SW_RESTORE neither is replaced nor uses it up). This show uses it up, so
    // that no later window is given it; the state asked for is then set again
    // where the window came up in another.
    const bool replaced = firstShowGiven && (command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWDEFAULT);
    ShowWindow(h, replaced ? std::exchange(firstShowGiven, 0) : command);
    if (!shownAs(h, command)) {
        ShowWindow(h, command);
        // Restored from minimized, a window is not always activated with it.
        if (command == SW_SHOWNORMAL && GetActiveWindow() != h)
            SetForegroundWindow(h);
    }
    UpdateWindow(h);
}

Native::~Native() {
    ReleaseAccessible(*this);
    if (hwnd) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);  // nothing of the owner is called any more
        DestroyWindow(hwnd);
    }
    if (font)
        DeleteObject(font);
    if (face)
        DeleteObject(face);
}

}  // namespace detail

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), native_(new detail::Native) {
    const HWND h = detail::MakeWindow(detail::kExStyle, detail::formClass(), detail::kStyle, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    native_->hwnd = h;
    RECT client;
    GetClientRect(h, &client);
    native_->designedHeight = client.bottom;
    designClientWidth(client.right);
    SetColor(color_);
    SetFont(font_);
}

TForm::~TForm() {
    // The window takes its controls' windows with it, in one pass of the
    // system's; then the controls go.
    const HWND h = native_->hwnd;
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
    native_->hwnd = nullptr;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)))
            c->Native().hwnd = nullptr;  // gone with the window
    DestroyComponents();
}

String TForm::GetCaption() const {
    const int n = GetWindowTextLengthW(native_->hwnd);
    std::wstring s(std::size_t(n) + 1, L'\0');
    GetWindowTextW(native_->hwnd, s.data(), n + 1);
    return String(s.begin(), s.begin() + n);
}

void TForm::SetCaption(String c) { SetWindowTextW(native_->hwnd, detail::Wide(c).c_str()); }

void TForm::SetColor(TColor c) {
    color_ = c;
    if (native_->face)
        DeleteObject(native_->face);
    native_->face = CreateSolidBrush(detail::ToColorRef(c));
    if (native_->everShown)
        InvalidateRect(native_->hwnd, nullptr, TRUE);
}

void TForm::SetFont(TFont f) {
    font_ = std::move(f);
    if (native_->font)
        DeleteObject(native_->font);
    native_->font = detail::MakeFont(font_);
    SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), TRUE);
}

// Until it is first shown (which places it on the work area) its size is only
// kept: the window is not resized for nothing.
int TForm::GetClientWidth() const {
    if (!native_->everShown)
        return DesignedClientWidth();
    RECT r;
    GetClientRect(native_->hwnd, &r);
    return r.right;
}

int TForm::GetClientHeight() const {
    if (!native_->everShown)
        return native_->designedHeight;
    RECT r;
    GetClientRect(native_->hwnd, &r);
    return r.bottom;
}

namespace {
// Until the form is first shown, the width is only the form's designed one.
void setClientSize(detail::Native& n, int w, int hgt) {
    if (!n.everShown) {
        n.designedHeight = hgt;
        return;
    }
    RECT r{0, 0, w, hgt};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(n.hwnd, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(n.hwnd, GWL_EXSTYLE)));
    SetWindowPos(n.hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void TForm::SetClientWidth(int w) {
    designClientWidth(w);
    setClientSize(*native_, w, GetClientHeight());
    AlignControls();
}
void TForm::SetClientHeight(int h) { setClientSize(*native_, GetClientWidth(), h); }

void TForm::Show() { detail::ShowForm(*this, SW_SHOWNORMAL); }
void TForm::Close() { SendMessageW(native_->hwnd, WM_CLOSE, 0, 0); }
bool TForm::Visible() const { return IsWindowVisible(native_->hwnd); }

}  // namespace vcl
