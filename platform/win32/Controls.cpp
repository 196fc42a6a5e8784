// Picture controls drawn by their form, panels as windows of the program's
// own class, push buttons as the system's BUTTON.
#include "Win32Bridge.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>

namespace vcl {
namespace detail {
namespace {

// A control's window holds its owner, as a TControl.
template <class T>
T* ownerOf(HWND h) {
    return static_cast<T*>(reinterpret_cast<TControl*>(GetWindowLongPtrW(h, GWLP_USERDATA)));
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    const HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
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

LRESULT panelMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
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
        const Painting painting(h);
        paintPanel(h, panel, painting.dc());
        return 0;
    }
    case WM_PRINTCLIENT:
        paintPanel(h, panel, reinterpret_cast<HDC>(w));
        return 0;
    case WM_GETOBJECT:
        // Its caption, for a client that finds the window by a point on it.
        if (const LRESULT r = AnswerGetObject(*panel, w, l); r > 0)
            return r;
        return DefWindowProcW(h, m, w, l);
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

LRESULT CALLBACK panelProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Guarded(LRESULT(0), [&] { return panelMessage(h, m, w, l); });
}

// The common controls' subclassing, looked up once (the program imports
// nothing of that library, which is not one of the system's known DLLs).
using SubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using DefSubclassFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
DefSubclassFn defSubclassProc() {
    static const auto fn = SystemFunction<DefSubclassFn>(L"comctl32.dll", "DefSubclassProc");
    return fn;
}
LRESULT passOn(HWND h, UINT m, WPARAM w, LPARAM l) {
    const DefSubclassFn pass = defSubclassProc();
    return pass ? pass(h, m, w, l) : DefWindowProcW(h, m, w, l);
}

// Enter clicks the push button that has the focus (a dialog would click its
// default button instead); the space bar is the button's own.
LRESULT buttonMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_GETDLGCODE && l) {
        const MSG* msg = reinterpret_cast<const MSG*>(l);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            return DLGC_WANTMESSAGE | passOn(h, m, w, l);
    }
    if (m == WM_KEYDOWN && w == VK_RETURN) {
        if (!(l & (1 << 30)))  // not a repeat
            SendMessageW(h, BM_CLICK, 0, 0);
        return 0;
    }
    if (m == WM_CHAR && (w == L'\r' || w == L'\n'))
        return 0;
    if (m == WM_THEMECHANGED) {
        // The theme has its own margins: the captions are fitted again once
        // the button has opened its new theme data. The system tells the
        // form before its controls, so the form cannot do it.
        const LRESULT r = passOn(h, m, w, l);
        if (auto* button = ownerOf<TButton>(h))
            button->Parent()->RefitFonts();
        return r;
    }
    return passOn(h, m, w, l);
}

LRESULT CALLBACK buttonProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    return Guarded(LRESULT(0), [&] { return buttonMessage(h, m, w, l); });
}

const wchar_t* panelClass() {
    static const wchar_t* const name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = panelProc;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"MemoryGamePanel";
        RegisterWindowClass(wc);
        return L"MemoryGamePanel";
    }();
    return name;
}

HWND childWindow(TControl& owner, const wchar_t* cls, DWORD style) {
    static int nextId = 1000;
    const HWND h = MakeWindow(0, cls, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, owner.GetLeft(), owner.GetTop(),
                              owner.GetWidth(), owner.GetHeight(), HwndOf(*owner.Parent()),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)));
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
    return h;
}

// Enter, and the captions fitted to a new theme: without the common
// controls' subclassing the button is the system's alone.
void subclassButton(HWND h) {
    static const auto subclass = SystemFunction<SubclassFn>(L"comctl32.dll", "SetWindowSubclass");
    if (!subclass || !defSubclassProc() || !subclass(h, buttonProc, 1, 0))
        throw EOutOfResources(FailureText(u"Cannot subclass a push button", GetLastError()));
}

RECT rectOf(const TControl& c) { return {c.GetLeft(), c.GetTop(), c.GetLeft() + c.GetWidth(), c.GetTop() + c.GetHeight()}; }

}  // namespace

HWND HwndOf(const TControl& c) { return c.Native().hwnd; }
RECT BoundsOf(const TControl& c) { return rectOf(c); }

NativePtr NewNative(TControl& control, ControlKind kind) {
    NativePtr n(new Native);
    switch (kind) {
    case ControlKind::Image:
        break;  // drawn by its form
    case ControlKind::Button:
        n->hwnd = childWindow(control, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP);
        subclassButton(n->hwnd);
        break;
    case ControlKind::Panel:
        n->hwnd = childWindow(control, panelClass(), 0);
        break;
    }
    return n;
}

void NativeDelete::operator()(Native* n) const { delete n; }

void BoundsChanged(TControl& c) {
    Native& n = c.Native();
    const RECT r = rectOf(c);
    if (n.hwnd) {
        MoveWindow(n.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return;
    }
    // A picture control is drawn by its form: where it was and where it is now
    // are drawn again, once the form shows at all.
    if (const HWND form = HwndOf(*c.Parent()); IsWindowVisible(form)) {
        InvalidateRect(form, &n.shown, FALSE);
        InvalidateRect(form, &r, FALSE);
    }
    n.shown = r;
}

void CaptionChanged(TTextControl& c) {
    SetWindowTextW(c.Native().hwnd, Wide(c.GetCaption()).c_str());
    InvalidateRect(c.Native().hwnd, nullptr, FALSE);
}

// A push button's content, as its theme or its classic frame has it, less its
// text margins.
int ButtonCaptionRoom(const TButton& b, int width) {
    const HWND h = b.Native().hwnd;
    RECT client{0, 0, width, b.GetHeight()};
    RECT content = client;
    static const auto windowTheme = SystemFunction<HTHEME(WINAPI*)(HWND)>(L"uxtheme.dll", "GetWindowTheme");
    static const auto contentRect = SystemFunction<HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCRECT, LPRECT)>(
        L"uxtheme.dll", "GetThemeBackgroundContentRect");
    if (const HTHEME theme = windowTheme && contentRect ? windowTheme(h) : nullptr) {
        const HDC dc = GetDC(h);
        contentRect(theme, dc, BP_PUSHBUTTON, PBS_NORMAL, &client, &content);
        ReleaseDC(h, dc);
    } else {
        InflateRect(&content, -3, -3);  // the default frame, the edge and the label's own margin
    }
    RECT margin{};
    if (SendMessageW(h, BCM_GETTEXTMARGIN, 0, reinterpret_cast<LPARAM>(&margin))) {
        content.left += margin.left;
        content.right -= margin.right;
    }
    return content.right - content.left;
}

void FontChanged(TTextControl& c) {
    Native& n = c.Native();
    const HFONT old = n.font;
    n.font = MakeFont(c.Drawn(), c.GetFont());
    // A push button draws its caption in the system's button-text colour,
    // whatever colour its font names: the font colour is kept, not used.
    SendMessageW(n.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), TRUE);
    if (old)
        DeleteObject(old);
    InvalidateRect(n.hwnd, nullptr, FALSE);
}

void TabStopChanged(TButton& b) {
    const HWND h = b.Native().hwnd;
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, b.GetTabStop() ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

void PictureChanged(TImage& image) {
    const RECT r = rectOf(image);
    InvalidateRect(HwndOf(*image.Parent()), &r, FALSE);
}

// Each picture at its own size from its control's top-left corner, clipped to
// the control; what a picture leaves of its control is the form's to fill, and
// is left out of the clip region here for it.
void PaintImages(const TForm& form, HDC dc, const RECT& area) {
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* image = dynamic_cast<const TImage*>(form.Components(i));
        if (!image)
            continue;
        const bmp::Image& img = image->Picture->Bitmap();
        if (img.empty())
            continue;
        const RECT card = rectOf(*image);
        const RECT drawn{card.left, card.top, card.left + std::min<LONG>(LONG(img.storedWidth()), card.right - card.left),
                         card.top + std::min<LONG>(LONG(img.storedHeight()), card.bottom - card.top)};
        RECT visible;
        if (drawn.right <= drawn.left || drawn.bottom <= drawn.top || !IntersectRect(&visible, &drawn, &area))
            continue;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = LONG(img.storedWidth());
        bi.bmiHeader.biHeight = -LONG(img.storedHeight());  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
        SetDIBitsToDevice(dc, card.left, card.top, img.storedWidth(), img.storedHeight(), 0, 0, 0, img.storedHeight(),
                          img.data(), &bi, DIB_RGB_COLORS);
        RestoreDC(dc, saved);
        ExcludeClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    }
}

}  // namespace detail
}  // namespace vcl
