// Forms as top-level windows, placed on the primary monitor's work area.
#include "Win32Bridge.h"

namespace vcl {
namespace detail {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

TForm* formOf(HWND h) { return reinterpret_cast<TForm*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// The panel follows the window's width; everything else keeps its place.
void realign(TForm& f) {
    int top = 0;
    for (int i = 0; i < f.ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(f.Components(i));
        if (c && c->GetAlign() == TAlign::alTop) {
            c->SetBounds(0, top, 0, c->GetHeight());  // an aligned control takes the width itself
            top += c->GetHeight();
        }
    }
}

// The first control that takes the keyboard, unless another had it last.
HWND focusTarget(HWND form, HWND remembered) {
    if (remembered && IsChild(form, remembered) && IsWindowEnabled(remembered))
        return remembered;
    return GetNextDlgTabItem(form, nullptr, FALSE);
}

LRESULT CALLBACK formProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    TForm* f = formOf(h);
    if (!f)
        return DefWindowProcW(h, m, w, l);
    switch (m) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(h, &r);
        const HBRUSH b = CreateSolidBrush(ToColorRef(f->GetColor()));
        FillRect(reinterpret_cast<HDC>(w), &r, b);
        DeleteObject(b);
        return 1;
    }
    case WM_SIZE:
        realign(*f);
        break;
    case WM_COMMAND:
        // A push button's click; IDOK and IDCANCEL (Enter and Esc with no button
        // that takes them) do nothing.
        if (HIWORD(w) == BN_CLICKED && l)
            if (auto* b = dynamic_cast<TButton*>(
                    reinterpret_cast<TControl*>(GetWindowLongPtrW(reinterpret_cast<HWND>(l), GWLP_USERDATA))))
                Dispatch(b->OnClick, b);
        return 0;
    case WM_CTLCOLORBTN: {
        // The face round a push button is the form's.
        static HBRUSH face = nullptr;
        if (face)
            DeleteObject(face);
        face = CreateSolidBrush(ToColorRef(f->GetColor()));
        return reinterpret_cast<LRESULT>(face);
    }
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) {
            f->Native().focus = GetFocus();
        } else if (!HIWORD(w)) {  // not minimized
            if (const HWND t = focusTarget(h, f->Native().focus))
                SetFocus(t);
        }
        return 0;
    case WM_SETFOCUS:
        if (const HWND t = focusTarget(h, f->Native().focus))
            SetFocus(t);
        return 0;
    case WM_SETTINGCHANGE:
        if (w == SPI_SETWORKAREA)
            PlaceOnWorkArea(h);
        break;
    case WM_DISPLAYCHANGE:
        PlaceOnWorkArea(h);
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

const wchar_t* formClass() {
    static const wchar_t* const name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = formProc;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = ApplicationIcon(32);
        wc.hIconSm = ApplicationIcon(16);
        wc.lpszClassName = L"MemoryGameForm";
        RegisterClassExW(&wc);
        return L"MemoryGameForm";
    }();
    return name;
}

}  // namespace

void PlaceOnWorkArea(HWND form) {
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return;
    if (IsIconic(form) || IsZoomed(form)) {
        // The size it is restored to: in workspace coordinates, which begin at
        // the work area's corner.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(form, &wp);
        wp.rcNormalPosition = {0, 0, area.right - area.left, area.bottom - area.top};
        wp.flags = 0;
        wp.showCmd = IsZoomed(form) ? SW_SHOWMAXIMIZED : SW_SHOWMINNOACTIVE;
        SetWindowPlacement(form, &wp);
        return;
    }
    SetWindowPos(form, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowForm(TForm& form, int command) {
    const HWND h = HwndOf(form);
    if (IsWindowVisible(h))
        return;
    PlaceOnWorkArea(h);
    Dispatch(form.OnShow, &form);
    // No focus frame until the keyboard is used, unless the system is set to
    // show keyboard cues always.
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    if (!cues)
        SendMessageW(h, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    ShowWindow(h, command);
    UpdateWindow(h);
}

Native::~Native() {
    if (hwnd) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);  // nothing of the owner is called any more
        DestroyWindow(hwnd);
    }
    if (font)
        DeleteObject(font);
}

}  // namespace detail

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), native_(std::make_unique<detail::Native>()) {
    RECT r{0, 0, 698, 550};
    AdjustWindowRectEx(&r, detail::kStyle, FALSE, detail::kExStyle);
    const HWND h = CreateWindowExW(detail::kExStyle, detail::formClass(), L"", detail::kStyle, 0, 0, r.right - r.left,
                                   r.bottom - r.top, nullptr, nullptr, detail::Instance(), nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    native_->hwnd = h;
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
    InvalidateRect(native_->hwnd, nullptr, TRUE);
}

void TForm::SetFont(TFont f) {
    font_ = std::move(f);
    if (native_->font)
        DeleteObject(native_->font);
    native_->font = detail::MakeFont(font_);
    SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), TRUE);
}

int TForm::GetClientWidth() const {
    RECT r;
    GetClientRect(native_->hwnd, &r);
    return r.right;
}

int TForm::GetClientHeight() const {
    RECT r;
    GetClientRect(native_->hwnd, &r);
    return r.bottom;
}

namespace {
void setClientSize(HWND h, int w, int hgt) {
    RECT r{0, 0, w, hgt};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(h, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)));
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void TForm::SetClientWidth(int w) { setClientSize(native_->hwnd, w, GetClientHeight()); }
void TForm::SetClientHeight(int h) { setClientSize(native_->hwnd, GetClientWidth(), h); }

void TForm::Show() { detail::ShowForm(*this, SW_SHOWNORMAL); }
void TForm::Close() { SendMessageW(native_->hwnd, WM_CLOSE, 0, 0); }
bool TForm::Visible() const { return IsWindowVisible(native_->hwnd); }

}  // namespace vcl
