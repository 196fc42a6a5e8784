// Picture controls and panels as windows of the program's own classes, push
// buttons as the system's BUTTON.
#include "Win32Bridge.h"

#include <commctrl.h>

#include <vector>

namespace vcl {
namespace detail {
namespace {

// A control's window holds its owner, as a TControl.
template <class T>
T* ownerOf(HWND h) {
    return static_cast<T*>(reinterpret_cast<TControl*>(GetWindowLongPtrW(h, GWLP_USERDATA)));
}

COLORREF formColour(HWND child) {
    const auto* form = reinterpret_cast<const TForm*>(GetWindowLongPtrW(GetParent(child), GWLP_USERDATA));
    return ToColorRef(form ? form->GetColor() : clBtnFace);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    const HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A picture control: the picture at its own size from the top-left corner,
// clipped, opaque; the form's face where there is no picture. A click is a
// press and release of the left button over it; the second press of a
// double-click raises nothing.
void paintImage(HWND h, TImage* image, HDC dc) {
    RECT r;
    GetClientRect(h, &r);
    const bmp::Image& img = image->Picture->Bitmap();
    const int pw = img.empty() ? 0 : int(img.storedWidth()), ph = img.empty() ? 0 : int(img.storedHeight());
    if (pw > 0 && ph > 0) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = pw;
        bi.bmiHeader.biHeight = -ph;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, DWORD(pw), DWORD(ph), 0, 0, 0, UINT(ph), img.data(), &bi, DIB_RGB_COLORS);
    }
    // Round the picture, the form shows through.
    const COLORREF face = formColour(h);
    if (pw < r.right)
        fill(dc, {pw, 0, r.right, r.bottom}, face);
    if (ph < r.bottom)
        fill(dc, {0, ph, std::min<LONG>(pw, r.right), r.bottom}, face);
}

LRESULT CALLBACK imageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    TImage* image = ownerOf<TImage>(h);
    if (!image)
        return DefWindowProcW(h, m, w, l);
    switch (m) {
    case WM_ERASEBKGND:
        return 1;  // all of it is painted
    case WM_PAINT: {
        PAINTSTRUCT ps;
        paintImage(h, image, BeginPaint(h, &ps));
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paintImage(h, image, reinterpret_cast<HDC>(w));
        return 0;
    case WM_LBUTTONDOWN:
        image->Native().pressed = true;
        SetCapture(h);
        return 0;
    case WM_LBUTTONDBLCLK:
        image->Native().pressed = false;
        return 0;
    case WM_LBUTTONUP: {
        const bool pressed = image->Native().pressed;
        image->Native().pressed = false;
        if (GetCapture() == h)
            ReleaseCapture();
        RECT r;
        GetClientRect(h, &r);
        const POINT at{short(LOWORD(l)), short(HIWORD(l))};
        if (pressed && PtInRect(&r, at))
            Dispatch(image->OnClick, image);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(l) != h)
            image->Native().pressed = false;
        return 0;
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

// A raised one-pixel bevel round a caption centred both ways.
void paintPanel(HWND h, TPanel* panel, HDC dc) {
    RECT r;
    GetClientRect(h, &r);
    fill(dc, r, ToColorRef(panel->Color));
    fill(dc, {r.left, r.top, r.right, r.top + 1}, ToColorRef(clBtnHighlight));
    fill(dc, {r.left, r.top, r.left + 1, r.bottom}, ToColorRef(clBtnHighlight));
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, ToColorRef(clBtnShadow));
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, ToColorRef(clBtnShadow));
    const HGDIOBJ old = SelectObject(dc, panel->Native().font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(panel->GetFont().Color));
    RECT text{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const std::wstring caption = Wide(panel->GetCaption());
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT CALLBACK panelProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    TPanel* panel = ownerOf<TPanel>(h);
    if (!panel)
        return DefWindowProcW(h, m, w, l);
    switch (m) {
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        InvalidateRect(h, nullptr, FALSE);  // the caption stays in the middle
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        paintPanel(h, panel, BeginPaint(h, &ps));
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paintPanel(h, panel, reinterpret_cast<HDC>(w));
        return 0;
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

// Enter clicks the push button that has the focus (a dialog would click its
// default button instead); the space bar is the button's own.
LRESULT CALLBACK buttonProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    if (m == WM_GETDLGCODE && l) {
        const MSG* msg = reinterpret_cast<const MSG*>(l);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            return DLGC_WANTMESSAGE | DefSubclassProc(h, m, w, l);
    }
    if (m == WM_KEYDOWN && w == VK_RETURN) {
        if (!(l & (1 << 30)))  // not a repeat
            SendMessageW(h, BM_CLICK, 0, 0);
        return 0;
    }
    if (m == WM_CHAR && (w == L'\r' || w == L'\n'))
        return 0;
    return DefSubclassProc(h, m, w, l);
}

const wchar_t* registered(const wchar_t* name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
    return name;
}

std::unique_ptr<Native> child(TForm* form, const wchar_t* cls, DWORD style, TControl* owner) {
    auto n = std::make_unique<Native>();
    static int nextId = 1000;
    n->hwnd = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, HwndOf(*form),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)), Instance(), nullptr);
    SetWindowLongPtrW(n->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return n;
}

const wchar_t* imageClass() {
    static const wchar_t* const name = registered(L"MemoryGameImage", imageProc, CS_DBLCLKS);
    return name;
}
const wchar_t* panelClass() {
    static const wchar_t* const name = registered(L"MemoryGamePanel", panelProc, 0);
    return name;
}

}  // namespace
}  // namespace detail

// TControl --------------------------------------------------------------

TControl::TControl(TForm* AOwner, std::unique_ptr<detail::Native> native)
    : TComponent(AOwner), native_(std::move(native)) {}

TControl::~TControl() = default;

namespace {
RECT boundsOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
}  // namespace

int TControl::GetLeft() const { return boundsOf(native_->hwnd).left; }
int TControl::GetTop() const { return boundsOf(native_->hwnd).top; }
int TControl::GetWidth() const {
    const RECT r = boundsOf(native_->hwnd);
    return r.right - r.left;
}
int TControl::GetHeight() const {
    const RECT r = boundsOf(native_->hwnd);
    return r.bottom - r.top;
}
void TControl::SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
void TControl::SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
void TControl::SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
void TControl::SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const HWND h = native_->hwnd;
    if (align_ == TAlign::alTop) {
        RECT parent;
        GetClientRect(GetParent(h), &parent);
        ALeft = 0;
        ATop = 0;
        AWidth = parent.right;
    }
    MoveWindow(h, ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight), TRUE);
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TTextControl::SetCaption(String c) {
    caption_ = std::move(c);
    SetWindowTextW(Native().hwnd, detail::Wide(caption_).c_str());
    InvalidateRect(Native().hwnd, nullptr, FALSE);
}

void TTextControl::SetFont(TFont f) {
    font_ = std::move(f);
    detail::Native& n = Native();
    const HFONT old = n.font;
    n.font = detail::MakeFont(font_);
    // A push button draws its caption in the system's button-text colour,
    // whatever colour its font names: the font colour is kept, not used.
    SendMessageW(n.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), TRUE);
    if (old)
        DeleteObject(old);
    InvalidateRect(n.hwnd, nullptr, FALSE);
}

// TImage ----------------------------------------------------------------

TImage::TImage(TForm* AOwner)
    : TControl(AOwner, detail::child(AOwner, detail::imageClass(), 0, this)), Picture(&picture_) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { InvalidateRect(Native().hwnd, nullptr, FALSE); };
    // Only the part inside the control is ever drawn, so only that is read.
    picture_.Visible = [this] {
        return bmp::Clip{static_cast<std::uint32_t>(GetWidth()), static_cast<std::uint32_t>(GetHeight())};
    };
}

// TButton ---------------------------------------------------------------

TButton::TButton(TForm* AOwner)
    : TTextControl(AOwner, detail::child(AOwner, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, this)) {
    SetWindowSubclass(Native().hwnd, detail::buttonProc, 1, 0);
    SetBounds(0, 0, 75, 25);
}

bool TButton::GetTabStop() const { return GetWindowLongPtrW(Native().hwnd, GWL_STYLE) & WS_TABSTOP; }

void TButton::SetTabStop(bool v) {
    const LONG_PTR style = GetWindowLongPtrW(Native().hwnd, GWL_STYLE);
    SetWindowLongPtrW(Native().hwnd, GWL_STYLE, v ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

// TPanel ----------------------------------------------------------------

TPanel::TPanel(TForm* AOwner) : TTextControl(AOwner, detail::child(AOwner, detail::panelClass(), 0, this)) {
    SetBounds(0, 0, 185, 41);
}

}  // namespace vcl
