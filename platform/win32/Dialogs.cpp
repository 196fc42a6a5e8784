// The modal boxes: the system's task dialog for a message where visual styles
// are active (a dialog of our own elsewhere), the system's message box for an
// error. Each is owned by the box open below it, else by the main window, and
// disables its owner while it is open; their message loops still deliver the
// timers' ticks.
#include "Win32Bridge.h"

#include "platform/Dialogs.h"
#include "platform/TestHooks.h"

#include <commctrl.h>

#include <vector>

namespace vcl {
namespace detail {

bool taskDialogAllowed = true;  // tests turn it off to see the dialog of our own
void SetTaskDialogAllowed(bool allowed) { taskDialogAllowed = allowed; }
bool ownBoxFails = false;
void SetOwnBoxFails(bool fail) { ownBoxFails = fail; }

namespace {

// A box is open from just before its window is made to the end of its call.
// The boxes open now are a chain of these, the newest first; each finds its
// window by its owner, for nothing records it as the system makes it (the
// system's message box gives its window to no one).
class OpenBox {
public:
    explicit OpenBox(HWND owner) : owner_(owner), older_(newest) { newest = this; }
    ~OpenBox() { newest = older_; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    // The newest open box's window.
    static HWND newestWindow() {
        for (const OpenBox* b = newest; b; b = b->older_)
            if (const HWND box = b->window())
                return box;
        return nullptr;
    }

private:
    // A dialog of this thread's that the owner owns: the box (a box opened
    // inside it has it for its owner).
    HWND window() const {
        for (HWND h = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); h;
             h = FindWindowExW(nullptr, h, L"#32770", nullptr))
            if (GetWindow(h, GW_OWNER) == owner_ && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                return h;
        return nullptr;
    }

    static inline const OpenBox* newest = nullptr;
    HWND owner_;
    const OpenBox* older_;
};

}  // namespace

HWND BoxOwner() {
    if (const HWND box = OpenBox::newestWindow())
        return box;
    // Shown or not yet: a box without an owner could be given the show value
    // that the process was started with, and come up hidden or minimized.
    if (TForm* main = Application->MainForm())
        return HwndOf(*main);
    // Made at the first box that needs it; one the system does not make is
    // raised, and tried again at the next box.
    static HWND own = nullptr;
    if (!own || !IsWindow(own))
        own = MakeWindow(0, L"Static", WS_POPUP, 0, 0, 0, 0, nullptr);
    return own;
}

namespace {

// A box whose owner is not on the screen (the layer's own window, or a main
// window not shown yet) is not brought in front of other programs' windows by
// its owner's being active: it is brought to the foreground itself.
bool ownerHidden(HWND owner) { return !IsWindowVisible(owner); }
void comeForward(HWND box) {
    if (ownerHidden(GetWindow(box, GW_OWNER)))
        SetForegroundWindow(box);
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Present with common controls 6.0 (the manifest asks for them), on Windows
// 6.0 and later; shown only while visual styles are active for the program,
// as a classic window has no task dialog of its own. Looked up at the first
// box, not at start-up.
TaskDialogIndirectFn taskDialog() {
    static const auto fn = SystemFunction<TaskDialogIndirectFn>(L"comctl32.dll", "TaskDialogIndirect");
    static const auto themed = SystemFunction<BOOL(WINAPI*)()>(L"uxtheme.dll", "IsAppThemed");
    return taskDialogAllowed && themed && themed() ? fn : nullptr;
}

// Centred on the screen by its outer rectangle (the system would centre a
// box on the work area).
void centreOnScreen(HWND box) {
    RECT r;
    GetWindowRect(box, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(box, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

HRESULT CALLBACK taskDialogEvent(HWND box, UINT event, WPARAM, LPARAM, LONG_PTR) {
    return Guarded(S_OK, [&] {
        if (event == TDN_CREATED) {
            centreOnScreen(box);
            comeForward(box);
        }
        return S_OK;
    });
}

// The dialog of our own: the text, one OK button, centred on the screen.
struct OwnBox {
    const std::wstring* text;
    const std::wstring* title;
};

constexpr int kTextId = kOwnBoxTextId;

INT_PTR ownBoxMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_INITDIALOG: {
        const auto* box = reinterpret_cast<const OwnBox*>(l);
        SetWindowTextW(h, box->title->c_str());
        const HWND text = GetDlgItem(h, kTextId), ok = GetDlgItem(h, IDOK);
        SetWindowTextW(text, box->text->c_str());
        SetWindowTextW(ok, L"OK");
        // Sized to the text, in the dialog's font.
        const HDC dc = GetDC(text);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
        RECT need{0, 0, 480, 0};
        DrawTextW(dc, box->text->c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(text, dc);
        RECT unit{0, 0, 50, 14};  // the button's size in dialog units
        MapDialogRect(h, &unit);
        const int margin = unit.bottom, width = std::max<int>(need.right, unit.right) + 2 * margin;
        MoveWindow(text, margin, margin, need.right, need.bottom, FALSE);
        MoveWindow(ok, (width - unit.right) / 2, 2 * margin + need.bottom, unit.right, unit.bottom, FALSE);
        RECT client{0, 0, width, 3 * margin + need.bottom + unit.bottom};
        AdjustWindowRectEx(&client, DWORD(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)));
        const int ow = client.right - client.left, oh = client.bottom - client.top;
        SetWindowPos(h, nullptr, 0, 0, ow, oh, SWP_NOZORDER | SWP_NOMOVE);
        centreOnScreen(h);
        comeForward(h);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
            EndDialog(h, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ownBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Guarded(INT_PTR(FALSE), [&] { return ownBoxMessage(h, m, w, l); });
}

// A dialog template in memory: the box, a static text and a push button, in
// the font the system's own message boxes use (its message font), at the
// nearest size a template can name. Without that font, the shell's dialog
// font.
std::vector<WORD> ownBoxTemplate() {
    std::vector<WORD> t;
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto text = [&](const wchar_t* s) {
        for (; *s; ++s)
            t.push_back(WORD(*s));
        t.push_back(0);
    };
    auto align = [&] {
        if (t.size() % 2)
            t.push_back(0);
    };
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    const bool messageFont = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
                             metrics.lfMessageFont.lfFaceName[0];
    const LOGFONTW& font = metrics.lfMessageFont;
    int points = 8;
    if (messageFont) {
        const HDC screen = GetDC(nullptr);
        points = std::max(1, MulDiv(std::abs(font.lfHeight), 72, GetDeviceCaps(screen, LOGPIXELSY)));
        ReleaseDC(nullptr, screen);
    }
    t.push_back(1);  // an extended template, which can name a weight, an italic and a character set
    t.push_back(0xFFFF);
    dword(0);  // no help
    dword(0);
    dword((messageFont ? DS_SETFONT : DS_SHELLFONT) | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.push_back(2);  // items
    t.insert(t.end(), {0, 0, 200, 60});
    t.push_back(0);  // no menu
    t.push_back(0);  // the standard class
    text(L"");       // title, set later
    t.push_back(WORD(points));
    t.push_back(WORD(messageFont ? font.lfWeight : FW_NORMAL));
    t.push_back(messageFont ? WORD(font.lfItalic | font.lfCharSet << 8) : WORD(DEFAULT_CHARSET << 8));
    text(messageFont ? font.lfFaceName : L"MS Shell Dlg");
    auto item = [&](DWORD style, WORD id, WORD cls) {
        align();
        dword(0);  // no help
        dword(0);
        dword(WS_CHILD | WS_VISIBLE | style);
        t.insert(t.end(), {0, 0, 10, 10});
        dword(id);
        if (ownBoxFails) {
            text(L"MemoryGameNoSuchClass");  // a control the system cannot make
        } else {
            t.push_back(0xFFFF);
            t.push_back(cls);
        }
        text(L"");
        t.push_back(0);  // no creation data
    };
    item(SS_LEFT | SS_NOPREFIX, kTextId, 0x0082);
    item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 0x0080);
    return t;
}

// The system's message box.
void systemBox(HWND parent, const std::wstring& title, const std::wstring& text, UINT type) {
    MessageBoxW(parent, text.c_str(), title.c_str(), type | (ownerHidden(parent) ? MB_SETFOREGROUND : 0));
}

// Where the system cannot make the dialog, its own message box says the same.
void showOwnBox(HWND parent, const std::wstring& title, const std::wstring& text) {
    const std::vector<WORD> tmpl = ownBoxTemplate();
    const OwnBox box{&text, &title};
    if (DialogBoxIndirectParamW(Instance(), reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()), parent, ownBoxProc,
                                reinterpret_cast<LPARAM>(&box)) == -1)
        systemBox(parent, title, text, MB_OK);
}

}  // namespace
}  // namespace detail

void ShowMessage(const String& Msg) {
    detail::TellChangesBeforeBox();
    const std::wstring title = detail::Wide(Application->Title()), text = detail::Wide(Msg);
    const HWND parent = detail::BoxOwner();
    const detail::OpenBox open(parent);
    if (const auto taskDialog = detail::taskDialog()) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = parent;  // centred on the screen: no TDF_POSITION_RELATIVE_TO_WINDOW
        config.hInstance = detail::Instance();
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = title.c_str();
        config.pszContent = text.c_str();
        config.pfCallback = detail::taskDialogEvent;
        int button = 0;
        if (SUCCEEDED(taskDialog(&config, &button, nullptr, nullptr)))
            return;
    }
    detail::showOwnBox(parent, title, text);
}

void ShowErrorBox(const String& Msg) {
    const HWND parent = detail::BoxOwner();
    const detail::OpenBox open(parent);
    detail::systemBox(parent, detail::Wide(Application->Title()), detail::Wide(Msg), MB_OK | MB_ICONERROR);
}

}  // namespace vcl
