// The Windows back end of the platform layer and the game on it, in the
// process: layout, placement on the work area and following it, the show
// states' placement, keyboard, cards, the timer, the boxes, files, and the
// resources of the program file.
//   test_win32 [doctest options]; MEMORYGAME_EXE names the program file to read.
#include "GameRules.h"
#include "GameState.h"
#include "Pictures.h"
#include "TestMain.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/TestHooks.h"
#include "platform/win32/Win32Bridge.h"

#include <bmpfile.h>

#include <commctrl.h>
#include <oleacc.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace vcl;
using detail::HwndOf;
using detail::Narrow;
using testing::resetGameState;

namespace {

std::string utf8(const String& s) { return ToUtf8(s); }
std::string utf8(const std::wstring& s) { return ToUtf8(String(s.begin(), s.end())); }

// Runs the messages that are due, for about `ms` milliseconds.
void pump(int ms = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(1);
    } while (std::chrono::steady_clock::now() < until);
}

bool pumpUntil(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        pump(5);
    }
    return true;
}

RECT windowRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}
RECT workArea() {
    RECT r;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}
std::string str(const RECT& r) {
    std::ostringstream s;
    s << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
    return s.str();
}

RECT bounds(const TControl& c) { return {c.GetLeft(), c.GetTop(), c.GetLeft() + c.GetWidth(), c.GetTop() + c.GetHeight()}; }

// A window's client area as it paints itself, pixel by pixel (0xRRGGBB).
class Grab {
public:
    explicit Grab(HWND h) {
        RECT r;
        GetClientRect(h, &r);
        w_ = r.right;
        h_ = r.bottom;
        const HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bmp_ = CreateCompatibleBitmap(screen, w_, h_);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bmp_);
        SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
    }
    ~Grab() {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    std::uint32_t at(int x, int y) const {
        const COLORREF c = GetPixel(dc_, x, y);
        return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
};

// The real picture folder, C:\imagens\ (in the test's own Wine prefix), with a
// picture set whose every picture is its own flat colour.
struct PictureSet {
    static constexpr std::uint32_t kBack = testing::kBackColour;
    static std::uint32_t face(int v) { return testing::faceColour(v); }
    static std::wstring path(const wchar_t* name) { return std::wstring(L"C:\\imagens\\") + name; }
    static void write(const std::wstring& file, const bmpfile::Bytes& b) {
        const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(h != INVALID_HANDLE_VALUE);
        DWORD done = 0;
        WriteFile(h, b.data(), DWORD(b.size()), &done, nullptr);
        CloseHandle(h);
        REQUIRE(done == b.size());
    }
    PictureSet() {
        CreateDirectoryW(L"C:\\imagens", nullptr);
        write(path(L"imagem.bmp"), bmpfile::flat(kBack));
        for (int v = 1; v <= 6; ++v)
            write(path((L"images (" + std::to_wstring(v) + L").bmp").c_str()), bmpfile::flat(face(v)));
    }
};

// Watches for modal boxes of this thread while it lives: each one that opens is
// recorded (its title and the texts of its parts), then closed with OK.
struct BoxSeen {
    std::wstring title;
    std::vector<std::wstring> texts;    // of all its parts
    std::wstring message;               // the first text that is not a button's
    std::vector<std::wstring> buttons;
    RECT frame{};
    bool ownerDisabled = false;
    bool hasIcon = false;
    bool has(const std::wstring& t) const {
        for (const auto& s : texts)
            if (s == t)
                return true;
        return false;
    }
};

class BoxCloser {
public:
    explicit BoxCloser(HWND owner, std::function<void(HWND)> react = {}) : react_(std::move(react)), owner_(owner) {
        current = this;
        timer_ = SetTimer(nullptr, 0, 20, tick);
    }
    ~BoxCloser() {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    std::vector<BoxSeen> seen;

private:
    static BOOL CALLBACK findBox(HWND h, LPARAM found) {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (IsWindowVisible(h) && std::wstring(cls) == L"#32770") {
            *reinterpret_cast<HWND*>(found) = h;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK collect(HWND h, LPARAM seen) {
        auto* s = reinterpret_cast<BoxSeen*>(seen);
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        const DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
        if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) == SS_ICON)
            s->hasIcon = s->hasIcon || SendMessageW(h, STM_GETICON, 0, 0) != 0;
        const int n = GetWindowTextLengthW(h);
        if (n > 0) {
            std::wstring t(std::size_t(n) + 1, L'\0');
            GetWindowTextW(h, t.data(), n + 1);
            t.resize(std::size_t(n));
            s->texts.push_back(t);
            if (std::wstring(cls) == L"Button")
                s->buttons.push_back(t);
            else if (s->message.empty())
                s->message = t;
        }
        return TRUE;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        BoxCloser* self = current;
        if (!self || self->handling_)
            return;
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&box));
        if (!box)
            return;
        self->handling_ = true;
        BoxSeen s;
        const int n = GetWindowTextLengthW(box);
        s.title.resize(std::size_t(n) + 1);
        GetWindowTextW(box, s.title.data(), n + 1);
        s.title.resize(std::size_t(n));
        EnumChildWindows(box, collect, reinterpret_cast<LPARAM>(&s));
        s.frame = windowRect(box);
        s.ownerDisabled = self->owner_ && !IsWindowEnabled(self->owner_);
        self->seen.push_back(s);
        if (self->react_)
            self->react_(box);
        SendMessageW(box, WM_COMMAND, IDOK, 0);
        self->handling_ = false;
    }

    static inline BoxCloser* current = nullptr;
    std::function<void(HWND)> react_;
    HWND owner_;
    UINT_PTR timer_ = 0;
    bool handling_ = false;
};

// The system's own text for an error code, as a message ends it (no blanks or
// periods at its end).
std::string systemText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = text ? text : L"";
    LocalFree(text);
    while (!s.empty() && (s.back() == L'.' || s.back() == L' ' || s.back() == L'\r' || s.back() == L'\n'))
        s.pop_back();
    return utf8(s);
}

// The game's window, created and shown as the program does, and active.
struct Window {
    std::unique_ptr<TForm1> form;
    Window() {
        static const bool initialized = (Application->Initialize(), true);
        (void)initialized;
        resetGameState();
        form = std::make_unique<TForm1>(nullptr);
        detail::ShowForm(*form, SW_SHOWNORMAL);
        SetForegroundWindow(HwndOf(*form));
        pump(100);
    }
    HWND hwnd() const { return HwndOf(*form); }
};

std::uint32_t rgbOf(COLORREF c) {
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// The left button pressed and released at a point of a card, as the form gets it.
LPARAM at(TImage* card, int x, int y) { return MAKELPARAM(card->GetLeft() + x, card->GetTop() + y); }
void click(TImage* card, int x = 60, int y = 63) {
    const HWND form = HwndOf(*card->Parent());
    SendMessageW(form, WM_LBUTTONDOWN, MK_LBUTTON, at(card, x, y));
    SendMessageW(form, WM_LBUTTONUP, 0, at(card, x, y));
}

// The colour painted at a point of a card.
std::uint32_t colourAt(TImage* card, int x = 60, int y = 60) {
    return Grab(HwndOf(*card->Parent())).at(card->GetLeft() + x, card->GetTop() + y);
}

// A key pressed and released as the message loop passes it on.
void key(HWND form, WPARAM vk) {
    for (UINT m : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
        MSG msg{GetFocus(), m, vk, m == WM_KEYUP ? LPARAM(0xC0000001) : LPARAM(1), 0, {}};
        if (!IsDialogMessageW(form, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        pump(10);
    }
}


}  // namespace

TEST_CASE("the window's controls, places, texts and fonts") {
    Window w;
    TForm1& f = *w.form;
    const struct {
        TControl* control;
        RECT bounds;
    } rows[] = {
        {f.Image1, {28, 114, 149, 241}},  {f.Image11, {155, 114, 276, 241}}, {f.Image10, {282, 114, 403, 241}},
        {f.Image12, {409, 114, 530, 241}}, {f.Image6, {28, 247, 149, 374}},  {f.Image7, {155, 247, 276, 374}},
        {f.Image8, {282, 247, 403, 374}},  {f.Image9, {409, 247, 530, 374}}, {f.Image2, {28, 380, 149, 507}},
        {f.Image3, {155, 380, 276, 507}},  {f.Image4, {282, 380, 403, 507}}, {f.Image5, {409, 380, 530, 507}},
        {f.Button1, {552, 210, 657, 259}},
    };
    for (const auto& row : rows) {
        INFO(str(row.bounds));
        CHECK(str(bounds(*row.control)) == str(row.bounds));
    }
    // The panel follows the window's width.
    CHECK(str(bounds(*f.Panel1)) == str(RECT{0, 0, f.ClientWidth, 73}));
    CHECK(utf8(f.Caption) == "Form1");
    wchar_t text[64] = {};
    GetWindowTextW(HwndOf(*f.Button1), text, 64);
    CHECK(utf8(std::wstring(text)) == "New Game");
    CHECK(utf8(f.Panel1->Caption) == "MEMORY GAME - JOGO DA MEMORIA");
    // Each named font, or one of its stand-ins where it is missing; the layout
    // keeps the name.
    const struct {
        HFONT font;
        TFont layout;
        const char16_t* family;
    } fonts[] = {{f.Native().font, f.Font, u"Tahoma"}, {f.Button1->Native().font, f.Button1->Font, u"Nueva Std Cond"},
                 {f.Panel1->Native().font, f.Panel1->Font, u"Rockwell"}};
    for (const auto& row : fonts) {
        const String face = Narrow(detail::FaceOf(row.font).c_str());
        INFO(utf8(row.family) << " is drawn as " << utf8(face));
        CHECK(row.layout.Name == row.family);
        const detail::NamedFace* named = detail::FindNamedFace(row.family);
        REQUIRE(named);
        bool ok = face == row.family;
        for (const String& s : named->standIns)
            ok = ok || face == s;
        CHECK(ok);
    }
    CHECK(TFont(f.Button1->Font).Color == clYellow);  // kept, though the system draws the caption
    CHECK(f.Button1->TabStop);
    CHECK(GetFocus() == HwndOf(*f.Button1));  // the only tab stop holds the focus
}

TEST_CASE("the panel is drawn with a raised bevel round its caption; an empty card shows the window") {
    Window w;
    const Grab panel(HwndOf(*w.form->Panel1));
    CHECK(panel.at(300, 0) == rgbOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    CHECK(panel.at(0, 30) == rgbOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    CHECK(panel.at(300, 72) == rgbOf(GetSysColor(COLOR_BTNSHADOW)));
    CHECK(panel.at(w.form->ClientWidth - 1, 30) == rgbOf(GetSysColor(COLOR_BTNSHADOW)));
    CHECK(panel.at(5, 5) == rgbOf(GetSysColor(COLOR_BTNFACE)));
    // The caption's ink lies in the middle.
    int left = 10000, right = -1;
    for (int x = 2; x < w.form->ClientWidth - 2; ++x)
        if (panel.at(x, 36) != rgbOf(GetSysColor(COLOR_BTNFACE))) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    REQUIRE(right > left);
    CHECK(std::abs((left + right) / 2 - w.form->ClientWidth / 2) <= 3);
    CHECK(colourAt(w.form->Image7) == rgbOf(GetSysColor(COLOR_BTNFACE)));
}

TEST_CASE("shown on the work area; placed again only when the primary work area has changed") {
    Window w;
    const RECT area = workArea();
    CHECK(str(windowRect(w.hwnd())) == str(area));
    RECT smaller = area;
    smaller.top += 30;
    smaller.bottom -= 10;
    // Wine changes the work area for this process only and tells no window, as
    // Windows would: the test sets it, then sends what the system would send.
    auto setArea = [](const RECT& r) { REQUIRE(SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&r), 0)); };
    const struct {
        const char* what;
        UINT message;
        WPARAM wparam;
        const RECT* newArea;  // none: the work area stays as it is
        bool placed;
    } rows[] = {
        {"another setting changed", WM_SETTINGCHANGE, 0, nullptr, false},
        {"the work area of another monitor changed", WM_SETTINGCHANGE, SPI_SETWORKAREA, nullptr, false},
        {"the colour depth changed", WM_DISPLAYCHANGE, 32, nullptr, false},
        {"a taskbar took more room", WM_SETTINGCHANGE, SPI_SETWORKAREA, &smaller, true},
        {"the same change told again", WM_SETTINGCHANGE, SPI_SETWORKAREA, nullptr, false},
        {"the display changed, and with it the work area", WM_DISPLAYCHANGE, 32, &area, true},
        {"a setting changed with the work area", WM_SETTINGCHANGE, 0, &smaller, false},
        {"then the work area is told", WM_SETTINGCHANGE, SPI_SETWORKAREA, nullptr, true},
    };
    for (const auto& row : rows) {
        INFO(row.what);
        // The player's own place and size.
        SetWindowPos(w.hwnd(), nullptr, 100, 80, 700, 560, SWP_NOZORDER);
        pump();
        if (row.newArea)
            setArea(*row.newArea);
        SendMessageW(w.hwnd(), row.message, row.wparam, row.message == WM_DISPLAYCHANGE ? MAKELPARAM(1024, 768) : 0);
        pump();
        CHECK(str(windowRect(w.hwnd())) == (row.placed ? str(workArea()) : std::string("100,80 700x560")));
    }

    // Maximized, it is restored onto the new work area.
    ShowWindow(w.hwnd(), SW_MAXIMIZE);
    pump();
    setArea(area);
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    CHECK(IsZoomed(w.hwnd()));
    ShowWindow(w.hwnd(), SW_RESTORE);
    pump();
    CHECK(str(windowRect(w.hwnd())) == str(area));

    // Minimized from maximized, it is placed and still restored maximized.
    ShowWindow(w.hwnd(), SW_MAXIMIZE);
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    pump();
    setArea(smaller);
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    pump();
    CHECK(IsIconic(w.hwnd()));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w.hwnd(), &wp);
    CHECK((wp.flags & WPF_RESTORETOMAXIMIZED) != 0);
    CHECK(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top == smaller.bottom - smaller.top);
    ShowWindow(w.hwnd(), SW_RESTORE);
    pump();
    CHECK(IsZoomed(w.hwnd()));
    ShowWindow(w.hwnd(), SW_RESTORE);
    pump();
    CHECK(str(windowRect(w.hwnd())) == str(smaller));
    setArea(area);
}

TEST_CASE("opened maximized, or minimized and not active, as the process was started") {
    for (int command : {SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE}) {
        INFO("show command " << command);
        resetGameState();
        static const bool initialized = (Application->Initialize(), true);
        (void)initialized;
        const HWND before = GetForegroundWindow();
        TForm1 form(nullptr);
        detail::ShowForm(form, command);
        pump(100);
        if (command == SW_SHOWMAXIMIZED) {
            CHECK(IsZoomed(HwndOf(form)));
        } else {
            CHECK(IsIconic(HwndOf(form)));
            CHECK(GetForegroundWindow() != HwndOf(form));
            CHECK(GetForegroundWindow() == before);
        }
        // Restored, it covers the work area.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(HwndOf(form), &wp);
        const RECT area = workArea();
        CHECK(wp.rcNormalPosition.right - wp.rcNormalPosition.left == area.right - area.left);
        CHECK(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top == area.bottom - area.top);
        CHECK(utf8(BackFile) == "C:\\imagens\\imagem.bmp");  // it was shown
    }
}

TEST_CASE("Enter and the space bar deal; Esc and Tab change nothing; the focus frame waits for the keyboard") {
    PictureSet pictures;
    // The system's default: keyboard cues only once the keyboard is used.
    SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, nullptr, 0);
    Window w;
    const HWND button = HwndOf(*w.form->Button1);
    int clicks = 0;
    const TNotifyEvent deal = w.form->Button1->OnClick;
    w.form->Button1->OnClick = [&](TObject* s) {
        ++clicks;
        deal(s);
    };
    // No focus frame before the keyboard is used.
    auto hidesFocus = [&] { return (SendMessageW(w.hwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0; };
    auto drawn = [&] {
        Grab g(button);
        std::vector<std::uint32_t> px;
        for (int y = 0; y < 49; ++y)
            for (int x = 0; x < 105; ++x)
                px.push_back(g.at(x, y));
        return px;
    };
    // Wine keeps no keyboard-cue state (WM_QUERYUISTATE is always 0 there, and
    // focus frames always show): then only the keys are tested.
    const HWND probe = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(probe, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    const bool cueState = (SendMessageW(probe, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    DestroyWindow(probe);
    if (!cueState)
        MESSAGE("this system keeps no keyboard-cue state: the focus frame is not tested here");
    CHECK((hidesFocus() || !cueState));
    const std::vector<std::uint32_t> before = drawn();
    const struct {
        WPARAM vk;
        int clicks;
    } rows[] = {{VK_RETURN, 1}, {VK_SPACE, 1}, {VK_ESCAPE, 0}, {'N', 0}, {VK_TAB, 0}};
    for (const auto& row : rows) {
        INFO("key " << row.vk);
        clicks = 0;
        key(w.hwnd(), row.vk);
        CHECK(clicks == row.clicks);
        CHECK(GetFocus() == button);
        CHECK(IsWindowVisible(w.hwnd()));
        if (row.vk != VK_TAB)
            CHECK((hidesFocus() || !cueState));  // Enter and Space deal without showing the frame
    }
    CHECK(w.form->Image1->Tag != 0);  // dealt
    // The Tab above was the keyboard: the focus frame shows.
    CHECK(!hidesFocus());
    if (cueState)
        CHECK(drawn() != before);
}

// The cards have no windows of their own: the form hit-tests the mouse.
TEST_CASE("a card's click is a press and release over it; a double-click is one click") {
    Window w;
    const HWND form = w.hwnd();
    std::vector<TObject*> clicked;
    for (int n = 1; n <= 12; ++n)
        Cards[n]->OnClick = [&](TObject* s) { clicked.push_back(s); };
    TImage* card = w.form->Image7;  // 155, 247, 121 x 127
    auto send = [&](UINT m, int x, int y) { SendMessageW(form, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y)); };
    const struct {
        const char* what;
        std::vector<std::tuple<UINT, int, int>> messages;
        std::vector<TObject*> clicks;
    } rows[] = {
        {"pressed and released over it", {{WM_LBUTTONDOWN, 200, 300}, {WM_LBUTTONUP, 210, 310}}, {card}},
        {"its corners", {{WM_LBUTTONDOWN, 155, 247}, {WM_LBUTTONUP, 275, 373}}, {card}},
        {"released over another card", {{WM_LBUTTONDOWN, 200, 300}, {WM_LBUTTONUP, 320, 300}}, {}},
        {"released in the gap beside it", {{WM_LBUTTONDOWN, 200, 300}, {WM_LBUTTONUP, 278, 300}}, {}},
        {"pressed in the gap, released over it", {{WM_LBUTTONDOWN, 278, 300}, {WM_LBUTTONUP, 200, 300}}, {}},
        {"released outside the window", {{WM_LBUTTONDOWN, 200, 300}, {WM_LBUTTONUP, -40, 900}}, {}},
        {"the right button", {{WM_RBUTTONDOWN, 200, 300}, {WM_RBUTTONUP, 200, 300}}, {}},
        {"a double-click: the second press raises nothing",
         {{WM_LBUTTONDOWN, 200, 300}, {WM_LBUTTONUP, 200, 300}, {WM_LBUTTONDBLCLK, 200, 300}, {WM_LBUTTONUP, 200, 300}},
         {card}},
        {"two cards, one after the other",
         {{WM_LBUTTONDOWN, 30, 120}, {WM_LBUTTONUP, 30, 120}, {WM_LBUTTONDOWN, 420, 500}, {WM_LBUTTONUP, 420, 500}},
         {w.form->Image1, w.form->Image5}},
    };
    for (const auto& row : rows) {
        INFO(row.what);
        clicked.clear();
        for (const auto& [m, x, y] : row.messages)
            send(m, x, y);
        CHECK(clicked == row.clicks);
        CHECK(GetCapture() != form);
    }
    // While the button is down the form has the mouse, wherever it goes.
    send(WM_LBUTTONDOWN, 200, 300);
    CHECK(GetCapture() == form);
    send(WM_LBUTTONUP, 200, 300);
    CHECK(GetCapture() != form);
    // Another window taking the mouse meanwhile cancels the press.
    clicked.clear();
    send(WM_LBUTTONDOWN, 200, 300);
    SendMessageW(form, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(GetDesktopWindow()));
    send(WM_LBUTTONUP, 200, 300);
    CHECK(clicked.empty());
    CHECK((GetClassLongPtrW(form, GCL_STYLE) & CS_DBLCLKS) != 0);
    CHECK(HwndOf(*card) == nullptr);
}

TEST_CASE("a picture is drawn at its own size from the top-left corner, clipped, opaque") {
    PictureSet pictures;
    PictureSet::write(PictureSet::path(L"big.bmp"), bmpfile::rgb24(300, 300, [](int x, int y) {
                          return x < 10 && y < 10 ? 0xFF0000u : 0x0000FFu;
                      }));
    PictureSet::write(PictureSet::path(L"small.bmp"), bmpfile::flat(0x00FF00, 20, 20));
    Window w;
    const std::uint32_t face = rgbOf(GetSysColor(COLOR_BTNFACE));
    TImage* card = w.form->Image7;
    card->Picture->LoadFromFile(u"C:\\imagens\\big.bmp");
    CHECK(colourAt(card, 0, 0) == 0xFF0000u);
    CHECK(colourAt(card, 9, 9) == 0xFF0000u);
    CHECK(colourAt(card, 10, 10) == 0x0000FFu);
    CHECK(colourAt(card, 120, 126) == 0x0000FFu);
    // Clipped to the card: the gaps round it show the window.
    CHECK(colourAt(card, 122, 60) == face);
    CHECK(colourAt(card, 60, 128) == face);
    CHECK(card->Picture->Width() == 300);
    CHECK(card->Picture->Bitmap().storedWidth() == 121u);
    card->Picture->LoadFromFile(u"C:\\imagens\\small.bmp");
    CHECK(colourAt(card, 19, 19) == 0x00FF00u);
    CHECK(colourAt(card, 20, 20) == face);  // the window round it
    CHECK(colourAt(card, 19, 100) == face);
    CHECK(colourAt(card, 100, 19) == face);
    CHECK(colourAt(w.form->Image8) == face);  // its neighbour, empty
}

TEST_CASE("a new picture repaints its card only, and shows at the next repaint") {
    PictureSet pictures;
    Window w;
    TImage* card = w.form->Image10;
    ValidateRect(w.hwnd(), nullptr);
    card->Picture->LoadFromFile(u"C:\\imagens\\imagem.bmp");
    RECT dirty{};
    REQUIRE(GetUpdateRect(w.hwnd(), &dirty, FALSE));
    CHECK(str(dirty) == str(detail::BoundsOf(*card)));
    UpdateWindow(w.hwnd());
    CHECK(!GetUpdateRect(w.hwnd(), nullptr, FALSE));
    // What is on the screen now (the window's own device context, not a print).
    const HDC dc = GetDC(w.hwnd());
    const std::uint32_t onScreen = rgbOf(GetPixel(dc, card->GetLeft() + 60, card->GetTop() + 60));
    ReleaseDC(w.hwnd(), dc);
    CHECK(onScreen == PictureSet::kBack);
}

// The first and last columns of a rectangle that hold ink: pixels well darker
// than the background.
std::pair<int, int> inkColumns(const Grab& g, const RECT& r, std::uint32_t back) {
    auto grey = [](std::uint32_t p) { return int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255); };
    int left = 100000, right = -1;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (grey(g.at(x, y)) < grey(back) - 240) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The ink of a text drawn alone in a font, black on white, with room to spare.
std::pair<int, int> inkOf(const String& text, HFONT font) {
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bmp = CreateCompatibleBitmap(screen, 1000, 100);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ oldBmp = SelectObject(dc, bmp);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, 1000, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring t = detail::Wide(text);
    DrawTextW(dc, t.c_str(), int(t.size()), &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    int left = 100000, right = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 1000; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 765 - 240) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    return {left, right};
}

// The font a control's caption is drawn in, as it was asked of GDI.
LOGFONTW logFontOf(const TTextControl& c) {
    LOGFONTW lf{};
    GetObjectW(c.Native().font, sizeof lf, &lf);
    return lf;
}

// The room a control leaves its caption, as the system draws it now.
RECT captionRoomOf(const TTextControl& c, const TForm1& f) {
    const HWND h = HwndOf(c);
    RECT room;
    GetClientRect(h, &room);
    if (&c == f.Button1) {
        if (const HTHEME theme = GetWindowTheme(h)) {
            const RECT client = room;
            GetThemeBackgroundContentRect(theme, nullptr, BP_PUSHBUTTON, PBS_NORMAL, &client, &room);
        } else {
            InflateRect(&room, -3, -3);
        }
    } else {
        InflateRect(&room, -1, -1);
    }
    return room;
}

// The caption's ink inside the room is as wide as the caption's own, drawn
// alone in that font: none of it is cut off.
void checkCaptionWhole(const TTextControl& c, const TForm1& f, bool inked) {
    const RECT room = captionRoomOf(c, f);
    const Grab g(HwndOf(c));
    const std::uint32_t back = g.at((room.left + room.right) / 2, room.top + 1);
    const auto [left, right] = inkColumns(g, room, back);
    const auto [ownLeft, ownRight] = inkOf(c.Caption, c.Native().font);
    MESSAGE(utf8(c.Caption) << ": " << utf8(detail::FaceOf(c.Native().font)) << " at " << -logFontOf(c).lfHeight
                            << " px, ink " << left << ".." << right << " in " << room.left << ".." << room.right - 1
                            << ", alone " << ownRight - ownLeft + 1 << " wide");
    if (!inked && right < left)
        return;
    REQUIRE(right >= left);
    CHECK(right - left == ownRight - ownLeft);
}

// On a machine with only one set of fonts (tests/fontset.sh, which names the
// set in MEMORYGAME_FONT_SET), each caption is drawn in the face expected for
// that set, found by what GDI reports of the machine's faces, never in a
// script, symbol or display face; and whole, inside the room its control
// leaves it.
TEST_CASE("captions fit on this machine's fonts" * doctest::skip(!std::getenv("MEMORYGAME_FONT_SET"))) {
    const std::string set = std::getenv("MEMORYGAME_FONT_SET");
    const struct {
        const char* set;
        const char* button;
        int shrunk;  // the button's caption drawn smaller than the layout's 24 pixels (-1: as the system can)
        const char* panel;
        const char* form;
    } rows[] = {
        {"dejavu", "DejaVu Sans Condensed", 1, "DejaVu Serif", "DejaVu Sans Condensed"},
        {"liberation", "Liberation Sans", 1, "Liberation Serif", "Liberation Sans"},
        // A push button leaves its caption 99 of its 105 pixels here, less than
        // these faces' 24-pixel "New Game" takes.
        {"urw", "Nimbus Sans Narrow", 1, "C059", "Nimbus Sans"},
        {"roboto", "Roboto Condensed", 1, "Roboto Slab", "Roboto Condensed"},
        // Beside a script, a dingbat, a symbol and a display face, the one
        // plain face draws every caption.
        {"faces", "Liberation Sans", 1, "Liberation Sans", "Liberation Sans"},
        // Faces that no table names: the one GDI tells is a serif, and narrow.
        {"unlisted", "DejaVu Serif Condensed", 1, "DejaVu Serif Condensed", "DejaVu Serif Condensed"},
        // No face for text at all: the layout's own names, for the system to
        // draw as it can.
        {"bitmap", "Nueva Std Cond", -1, "Rockwell", "Tahoma"},
        {"empty", "Nueva Std Cond", -1, "Rockwell", "Tahoma"},
    };
    bool known = false;
    Window w;
    const TForm1& f = *w.form;
    for (const auto& row : rows) {
        if (set != row.set)
            continue;
        known = true;
        const struct {
            const TTextControl* control;
            const char* face;
            HFONT font;
        } controls[] = {{f.Button1, row.button, f.Button1->Native().font},
                        {f.Panel1, row.panel, f.Panel1->Native().font},
                        {nullptr, row.form, f.Native().font}};
        for (const auto& c : controls) {
            LOGFONTW lf{};
            GetObjectW(c.font, sizeof lf, &lf);
            const std::string asked = utf8(std::wstring(lf.lfFaceName));
            const std::string drawn = utf8(detail::FaceOf(c.font));
            INFO(row.set << ": asked for " << asked << ", drawn in " << drawn);
            CHECK(asked == c.face);
            // The face asked for is what is drawn, where it is there at all.
            if (asked != "Nueva Std Cond" && asked != "Rockwell" && asked != "Tahoma")
                CHECK(drawn == asked);
            CHECK(lf.lfCharSet == (c.control ? ANSI_CHARSET : DEFAULT_CHARSET));
        }
        if (row.shrunk >= 0)
            CHECK((-logFontOf(*f.Button1).lfHeight < 24) == (row.shrunk == 1));
        CHECK(-logFontOf(*f.Panel1).lfHeight == 19);
        // Wine shows a Windows program no bitmap font of fontconfig's: with
        // none for text, nothing is drawn.
        for (const TTextControl* c : {static_cast<const TTextControl*>(f.Button1), static_cast<const TTextControl*>(f.Panel1)})
            checkCaptionWhole(*c, f, row.shrunk >= 0);
    }
    CHECK(known);
}

// The face is chosen once, for the layout: while the window is made narrower
// and wider again it stays, drawn smaller only where its caption would not fit.
TEST_CASE("captions keep their face at every width" * doctest::skip(!std::getenv("MEMORYGAME_FONT_SET"))) {
    const std::string set = std::getenv("MEMORYGAME_FONT_SET");
    Window w;
    const TForm1& f = *w.form;
    const std::wstring face = logFontOf(*f.Panel1).lfFaceName;
    const bool forText = set != "bitmap" && set != "empty";
    bool shrunk = false;
    for (int width : {698, 560, 420, 360, 300, 250, 1200, 698}) {
        RECT frame{0, 0, width, 400};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(w.hwnd(), GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(w.hwnd(), GWL_EXSTYLE)));
        SetWindowPos(w.hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(w.hwnd(), &client);
        INFO(set << ": " << client.right << " px wide");
        REQUIRE(f.Panel1->GetWidth() == client.right);
        const LOGFONTW lf = logFontOf(*f.Panel1);
        CHECK(utf8(std::wstring(lf.lfFaceName)) == utf8(face));
        CHECK(-lf.lfHeight <= 19);
        shrunk = shrunk || -lf.lfHeight < 19;
        UpdateWindow(w.hwnd());
        checkCaptionWhole(*f.Panel1, f, forText);
    }
    if (forText)
        CHECK(shrunk);  // the narrowest widths are ones where any face for text has to shrink
    CHECK(-logFontOf(*f.Panel1).lfHeight == 19);
}

TEST_CASE("a change of theme or of the system's fonts fits the captions again, in the faces chosen") {
    Window w;
    TForm1& f = *w.form;
    const std::wstring face = logFontOf(*f.Button1).lfFaceName;
    const struct {
        const char* what;
        UINT message;
        WPARAM w;
        const wchar_t* area;
        bool refits;
    } rows[] = {
        {"the theme", WM_THEMECHANGED, 0, nullptr, true},
        {"the system's fonts", WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, nullptr, true},
        {"how fonts are smoothed", WM_SETTINGCHANGE, SPI_SETFONTSMOOTHINGTYPE, nullptr, true},
        {"the window metrics", WM_SETTINGCHANGE, 0, L"WindowMetrics", true},
        {"the beep", WM_SETTINGCHANGE, SPI_SETBEEP, nullptr, false},
        {"the environment", WM_SETTINGCHANGE, 0, L"Environment", false},
    };
    for (const auto& row : rows) {
        INFO(row.what);
        // A font made anew while the old one lives has a handle of its own.
        const HFONT before = f.Button1->Native().font;
        SendMessageW(w.hwnd(), row.message, row.w, reinterpret_cast<LPARAM>(row.area));
        CHECK((f.Button1->Native().font != before) == row.refits);
        CHECK(utf8(std::wstring(logFontOf(*f.Button1).lfFaceName)) == utf8(face));
        CHECK(reinterpret_cast<HFONT>(SendMessageW(HwndOf(*f.Button1), WM_GETFONT, 0, 0)) == f.Button1->Native().font);
    }
}

TEST_CASE("the timer ticks through the message loop, once an interval after it is enabled") {
    static const bool initialized = (Application->Initialize(), true);
    (void)initialized;
    TTimer t(nullptr);
    int ticks = 0;
    std::chrono::steady_clock::time_point first;
    t.OnTimer = [&](TObject* s) {
        CHECK(s == &t);
        if (ticks++ == 0)
            first = std::chrono::steady_clock::now();
    };
    t.Interval = 300;
    const int starts = detail::TimerStarts();
    const auto start = std::chrono::steady_clock::now();
    t.Enabled = true;
    pump(150);
    t.Enabled = true;  // already on: neither restarted nor extended
    t.Interval = 300;  // the same value: nothing either
    CHECK(detail::TimerStarts() == starts + 1);
    REQUIRE(pumpUntil([&] { return ticks > 0; }, 5000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - start).count();
    MESSAGE("first tick after " << ms << " ms");
    CHECK(ms >= 290);  // not before its interval (the system's timers may round by some milliseconds)
    t.Enabled = false;
    const int seen = ticks;
    pump(700);
    CHECK(ticks == seen);
}

TEST_CASE("the win box: the title as caption, the text, no icon, one OK; owned by the main window, centred") {
    PictureSet pictures;
    for (bool taskDialog : {true, false}) {
        INFO(std::string(taskDialog ? "the system's task dialog" : "the dialog of our own"));
        detail::SetTaskDialogAllowed(taskDialog);
        Window w;
        TTimer t(nullptr);
        int ticks = 0;
        t.Interval = 50;
        t.OnTimer = [&](TObject*) { ++ticks; };
        t.Enabled = true;
        BoxCloser boxes(w.hwnd(), [&](HWND) { pumpUntil([&] { return ticks >= 2; }, 2000); });
        ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
        detail::SetTaskDialogAllowed(true);
        REQUIRE(boxes.seen.size() == 1);
        const BoxSeen& box = boxes.seen[0];
        CHECK(utf8(box.title) == "Test_win32");
        CHECK(box.has(L"PARAB\u00C9NS, vc venceu!!!!"));
        CHECK(box.has(L"OK"));
        CHECK(!box.hasIcon);
        CHECK(box.ownerDisabled);
        CHECK(ticks >= 2);  // ticks that fell due while it was open were handled
        const int cx = (box.frame.left + box.frame.right) / 2, cy = (box.frame.top + box.frame.bottom) / 2;
        CHECK(std::abs(cx - GetSystemMetrics(SM_CXSCREEN) / 2) <= 2);
        CHECK(std::abs(cy - GetSystemMetrics(SM_CYSCREEN) / 2) <= 2);
        CHECK(IsWindowEnabled(w.hwnd()));
    }
}

// Run in a process of its own by the test below, which sets the theme first:
// the kind of box that ShowMessage shows, as MEMORYGAME_BOX_KIND expects it.
TEST_CASE("the kind of win box this process shows" * doctest::skip(!std::getenv("MEMORYGAME_BOX_KIND"))) {
    Window w;
    std::string kind;
    BoxCloser boxes(w.hwnd(), [&](HWND box) { kind = GetDlgItem(box, detail::kOwnBoxTextId) ? "own" : "task"; });
    ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
    REQUIRE(boxes.seen.size() == 1);
    CHECK(boxes.seen[0].has(L"PARAB\u00C9NS, vc venceu!!!!"));
    CHECK(kind == std::getenv("MEMORYGAME_BOX_KIND"));
}

// Visual styles are read as a program starts: each way in a new process.
TEST_CASE("the win box is the task dialog where visual styles are active, a dialog of our own elsewhere") {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
    wchar_t before[8] = L"1";
    DWORD size = sizeof before;
    RegGetValueW(HKEY_CURRENT_USER, key, L"ThemeActive", RRF_RT_REG_SZ, nullptr, before, &size);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const auto& [active, kind] : {std::pair{L"1", L"task"}, std::pair{L"0", L"own"}}) {
        INFO("ThemeActive " << utf8(std::wstring(active)));
        REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, active,
                                DWORD((wcslen(active) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
        SetEnvironmentVariableW(L"MEMORYGAME_BOX_KIND", kind);
        std::wstring line = L"\"" + std::wstring(self) + L"\" \"--test-case=the kind of win box*\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        REQUIRE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        SetEnvironmentVariableW(L"MEMORYGAME_BOX_KIND", nullptr);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        CHECK(code == 0);
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, before, DWORD((wcslen(before) + 1) * sizeof(wchar_t)));
}

// A left click as the player makes it, through the system's input: it reaches
// only a window that takes input.
void playerClick(HWND window, POINT at) {
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    pump(100);
}

// A mismatch, then New Game with the back picture gone: the error box is open
// when the tick falls due, and the turn-back fails too. The second box is owned
// by the first, which takes no input meanwhile; the window stays disabled
// until the last box is closed; no click reaches a card.
TEST_CASE("a box opened while another is open keeps the older one and the window out of reach") {
    PictureSet pictures;
    Window w;
    TForm1& f = *w.form;
    SendMessageW(HwndOf(*f.Button1), BM_CLICK, 0, 0);
    const auto [x, y] = rules::mismatch();
    TImage* other = nullptr;
    for (int n = 1; n <= 12 && !other; ++n)
        if (Cards[n] != x && Cards[n] != y)
            other = Cards[n];
    const POINT middle{other->GetLeft() + 60, other->GetTop() + 63};
    // The player's click gets through while no box is open.
    playerClick(w.hwnd(), {x->GetLeft() + 60, x->GetTop() + 63});
    REQUIRE(ClickCount == 1);
    click(y);
    REQUIRE(f.Timer1->Enabled);
    DeleteFileW(PictureSet::path(L"imagem.bmp").c_str());

    std::vector<HWND> seen;  // the boxes, oldest first
    bool olderDisabled = false, windowDisabled = false, secondOwnedByFirst = false, windowDisabledAfter = false,
         olderEnabledAfter = false, firstOwnsWhatComes = false;
    int clicksWhileOpen = -1;
    std::vector<TObject*> clicked;
    other->OnClick = [&](TObject* s) { clicked.push_back(s); };
    // Closes the newest box once both are open, then the first. The click in
    // between runs the loop, which must not run this again meanwhile.
    static std::function<void()> step;
    bool stepping = false;
    step = [&] {
        if (stepping)
            return;
        stepping = true;
        std::vector<HWND> boxes;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM p) {
                wchar_t cls[16] = {};
                GetClassNameW(h, cls, 16);
                if (IsWindowVisible(h) && lstrcmpW(cls, L"#32770") == 0)
                    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&boxes));
        for (HWND b : boxes)
            if (std::find(seen.begin(), seen.end(), b) == seen.end())
                seen.push_back(b);
        if (seen.size() == 1 && boxes.size() == 1)
            firstOwnsWhatComes = detail::BoxOwner() == seen[0];
        if (seen.size() == 2 && boxes.size() == 2 && clicksWhileOpen < 0) {
            olderDisabled = !IsWindowEnabled(seen[0]);
            windowDisabled = !IsWindowEnabled(w.hwnd());
            secondOwnedByFirst = GetWindow(seen[1], GW_OWNER) == seen[0];
            playerClick(w.hwnd(), middle);
            clicksWhileOpen = int(clicked.size());
            SendMessageW(seen[1], WM_COMMAND, IDOK, 0);
        } else if (seen.size() == 2 && boxes.size() == 1 && clicksWhileOpen >= 0) {
            windowDisabledAfter = !IsWindowEnabled(w.hwnd());
            olderEnabledAfter = IsWindowEnabled(seen[0]);
            SendMessageW(seen[0], WM_COMMAND, IDOK, 0);
        }
        stepping = false;
    };
    const UINT_PTR poll = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { step(); });
    SendMessageW(HwndOf(*f.Button1), BM_CLICK, 0, 0);  // the deal fails: the first box, until both are closed
    KillTimer(nullptr, poll);
    step = nullptr;
    REQUIRE(seen.size() == 2);
    CHECK(firstOwnsWhatComes);  // what the layer gives the system (Wine finds that owner by itself as well)
    CHECK(secondOwnedByFirst);
    CHECK(olderDisabled);
    CHECK(windowDisabled);
    CHECK(clicksWhileOpen == 0);
    CHECK(windowDisabledAfter);
    CHECK(olderEnabledAfter);
    CHECK(IsWindowEnabled(w.hwnd()));
    CHECK(clicked.empty());
}

// A command that seems to come from a button but comes from a window that is
// not one of the form's is no click: nothing is taken from that window.
TEST_CASE("a command from a window that is not the form's own button is ignored") {
    Window w;
    int clicks = 0;
    w.form->Button1->OnClick = [&](TObject*) { ++clicks; };
    const HWND stranger = CreateWindowExW(0, L"Button", L"New Game", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const struct {
        const char* what;
        LONG_PTR userData;
    } rows[] = {
        {"data that is no control at all", 0x1234},
        {"the form's own button's object in its data", reinterpret_cast<LONG_PTR>(static_cast<TControl*>(w.form->Button1))},
    };
    for (const auto& row : rows) {
        INFO(row.what);
        SetWindowLongPtrW(stranger, GWLP_USERDATA, row.userData);
        SendMessageW(w.hwnd(), WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), reinterpret_cast<LPARAM>(stranger));
        CHECK(clicks == 0);
    }
    DestroyWindow(stranger);
    SendMessageW(HwndOf(*w.form->Button1), BM_CLICK, 0, 0);  // its own button still is
    CHECK(clicks == 1);
}

// What a screen reader finds through the window's answer to WM_GETOBJECT:
// the panel's caption, the cards in reading order (graphics named by their
// place, described by what they show, pressed as the mouse clicks them) and
// the button.
TEST_CASE("a screen reader finds the panel's caption, the twelve cards and the button") {
    PictureSet pictures;
    Window w;
    const LRESULT answer = SendMessageW(w.hwnd(), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    REQUIRE(answer > 0);
    IAccessible* acc = nullptr;
    REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&acc))));
    REQUIRE(acc);
    auto child = [](LONG id) {
        VARIANT v{};
        v.vt = VT_I4;
        v.lVal = id;
        return v;
    };
    auto str = [](BSTR b) {
        std::string s = b ? utf8(std::wstring(b, SysStringLen(b))) : "";
        SysFreeString(b);
        return s;
    };
    auto name = [&](LONG id) {
        BSTR b = nullptr;
        acc->get_accName(child(id), &b);
        return str(b);
    };
    auto description = [&](LONG id) {
        BSTR b = nullptr;
        acc->get_accDescription(child(id), &b);
        return str(b);
    };
    auto role = [&](LONG id) {
        VARIANT r{};
        acc->get_accRole(child(id), &r);
        return r.vt == VT_I4 ? r.lVal : -1;
    };
    LONG count = 0;
    REQUIRE(acc->get_accChildCount(&count) == S_OK);
    REQUIRE(count == 14);
    CHECK(role(CHILDID_SELF) == ROLE_SYSTEM_CLIENT);
    CHECK(name(CHILDID_SELF) == "Form1");
    CHECK(role(1) == ROLE_SYSTEM_STATICTEXT);
    CHECK(name(1) == "MEMORY GAME - JOGO DA MEMORIA");
    const int numbers[12] = {1, 11, 10, 12, 6, 7, 8, 9, 2, 3, 4, 5};  // row by row
    for (LONG id = 2; id <= 13; ++id) {
        const int r = int(id - 2) / 4 + 1, c = int(id - 2) % 4 + 1;
        INFO("child " << id);
        CHECK(role(id) == ROLE_SYSTEM_GRAPHIC);
        CHECK(name(id) == "row " + std::to_string(r) + ", card " + std::to_string(c));
        CHECK(description(id) == "empty");
        BSTR action = nullptr;
        CHECK(acc->get_accDefaultAction(child(id), &action) == S_OK);
        CHECK(str(action) == "Press");
        // Where it is on the screen, and found there.
        TImage* card = Cards[numbers[id - 2]];
        LONG x, y, cx, cy;
        REQUIRE(acc->accLocation(&x, &y, &cx, &cy, child(id)) == S_OK);
        POINT corner{card->GetLeft(), card->GetTop()};
        ClientToScreen(w.hwnd(), &corner);
        CHECK((x == corner.x && y == corner.y && cx == 121 && cy == 127));
        VARIANT hit{};
        CHECK(acc->accHitTest(x + 60, y + 60, &hit) == S_OK);
        CHECK((hit.vt == VT_I4 && hit.lVal == id));
    }
    CHECK(role(14) == ROLE_SYSTEM_PUSHBUTTON);
    CHECK(name(14) == "New Game");
    VARIANT next{};
    CHECK(acc->accNavigate(NAVDIR_NEXT, child(13), &next) == S_OK);
    CHECK((next.vt == VT_I4 && next.lVal == 14));

    // Pressing: New Game deals, a card turns up; each change of a picture is told.
    std::vector<LONG> told;
    static std::vector<LONG>* changes = nullptr;
    changes = &told;
    const HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
        [](HWINEVENTHOOK, DWORD, HWND, LONG object, LONG id, DWORD, DWORD) {
            if (object == OBJID_CLIENT && changes)
                changes->push_back(id);
        },
        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    REQUIRE(acc->accDoDefaultAction(child(14)) == S_OK);
    pump(100);
    CHECK(Cards[1]->Tag != 0);
    for (LONG id = 2; id <= 13; ++id)
        CHECK(description(id) == "face down");
    CHECK(told.size() == 12);
    told.clear();
    REQUIRE(acc->accDoDefaultAction(child(7)) == S_OK);  // row 2, card 2
    pump(100);
    CHECK(ClickCount == 1);
    CHECK(FirstCard == w.form->Image7);
    CHECK(description(7) == "images (" + std::to_string(w.form->Image7->Tag) + ").bmp");
    CHECK(told == std::vector<LONG>{7});
    UnhookWinEvent(hook);
    changes = nullptr;

    // While a box is open a press does nothing, as a click does nothing then.
    int clicksWhileOpen = -1;
    LONG stateWhileOpen = 0;
    BoxCloser boxes(w.hwnd(), [&](HWND) {
        acc->accDoDefaultAction(child(8));
        VARIANT s{};
        acc->get_accState(child(8), &s);
        stateWhileOpen = s.lVal;
        clicksWhileOpen = ClickCount;
    });
    ShowMessage(u"x");
    CHECK(clicksWhileOpen == 1);
    CHECK((stateWhileOpen & STATE_SYSTEM_UNAVAILABLE) != 0);
    acc->Release();
}

TEST_CASE("a failure in a handler shows the error box; the loop goes on") {
    Window w;
    int calls = 0;
    w.form->Button1->OnClick = [&](TObject*) {
        ++calls;
        throw EFOpenError(u"Cannot open file \"C:\\x.bmp\". The system cannot find the file specified");
    };
    BoxCloser boxes(w.hwnd());
    SendMessageW(HwndOf(*w.form->Button1), BM_CLICK, 0, 0);
    CHECK(calls == 1);
    REQUIRE(boxes.seen.size() == 1);
    CHECK(boxes.seen[0].has(L"Cannot open file \"C:\\x.bmp\". The system cannot find the file specified."));
    CHECK(utf8(boxes.seen[0].title) == "Test_win32");
    CHECK(boxes.seen[0].hasIcon);
    CHECK(boxes.seen[0].has(L"OK"));
    CHECK(boxes.seen[0].ownerDisabled);
    CHECK(IsWindowVisible(w.hwnd()));
}

TEST_CASE("a picture that cannot be opened gives the system's text") {
    PictureSet pictures;
    CreateDirectoryW(L"C:\\imagens\\folder.bmp", nullptr);
    auto failure = [](const char16_t* path) -> std::string {
        try {
            OpenPictureFile(path);
        } catch (const EFOpenError& e) {
            return utf8(e.Message());
        }
        return "(no failure)";
    };
    // The texts are the system's own ("The system cannot find the file specified"
    // on Windows, "File not found" under Wine).
    CHECK(failure(u"C:\\imagens\\images (9).bmp") ==
          "Cannot open file \"C:\\imagens\\images (9).bmp\". " + systemText(ERROR_FILE_NOT_FOUND));
    CHECK(failure(u"C:\\nowhere\\imagem.bmp") ==
          "Cannot open file \"C:\\nowhere\\imagem.bmp\". " + systemText(ERROR_PATH_NOT_FOUND));
    CHECK(failure(u"C:\\imagens\\folder.bmp") ==
          "Cannot open file \"C:\\imagens\\folder.bmp\". " + systemText(ERROR_ACCESS_DENIED));
    CHECK(systemText(ERROR_FILE_NOT_FOUND) != "");
    // Held open for writing (by this process here; by another Windows program in
    // the smoke test): refused, and readable again once it is closed.
    const HANDLE writer = CreateFileW(L"C:\\imagens\\imagem.bmp", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(writer != INVALID_HANDLE_VALUE);
    CHECK(failure(u"C:\\imagens\\imagem.bmp") ==
          "Cannot open file \"C:\\imagens\\imagem.bmp\". " + systemText(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    const auto file = OpenPictureFile(u"C:\\imagens\\imagem.bmp");
    std::uint8_t head[2] = {};
    CHECK(file->read(0, head, 2) == 2);
    CHECK(head[0] == 'B');
    CHECK(file->read(1 << 20, head, 2) == 0);  // past the end
    // While it is open, writers are refused.
    const HANDLE late = CreateFileW(L"C:\\imagens\\imagem.bmp", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(late == INVALID_HANDLE_VALUE);
    if (late != INVALID_HANDLE_VALUE)
        CloseHandle(late);
}

// The game's window on Windows, as the rule cases use it.
class Win32Board final : public rules::Board {
public:
    explicit Win32Board(Window& w) : w_(w) {}
    TForm1& form() override { return *w_.form; }
    // As the system passes the player's mouse on: nothing while the window is
    // disabled (a box is open).
    void clickCard(TImage* card) override {
        if (IsWindowEnabled(w_.hwnd()))
            click(card);
    }
    void doubleClickCard(TImage* card) override {
        const HWND f = w_.hwnd();
        SendMessageW(f, WM_LBUTTONDOWN, MK_LBUTTON, at(card, 60, 63));
        SendMessageW(f, WM_LBUTTONUP, 0, at(card, 60, 63));
        SendMessageW(f, WM_LBUTTONDBLCLK, MK_LBUTTON, at(card, 60, 63));
        SendMessageW(f, WM_LBUTTONUP, 0, at(card, 60, 63));
    }
    void clickNewGame() override {
        if (IsWindowEnabled(w_.hwnd()))
            SendMessageW(HwndOf(*w_.form->Button1), BM_CLICK, 0, 0);
    }
    std::uint32_t colourOf(TImage* card) override { return colourAt(card); }
    std::uint32_t windowColour() override { return rgbOf(GetSysColor(COLOR_BTNFACE)); }
    void removePicture(const std::string& name) override {
        DeleteFileW(PictureSet::path(std::wstring(name.begin(), name.end()).c_str()).c_str());
    }
    std::string missingFileReason() override { return systemText(ERROR_FILE_NOT_FOUND); }
    void watchBoxes(std::function<void()> react) override {
        closer_.reset();
        closer_ = std::make_unique<BoxCloser>(w_.hwnd(), [react](HWND) {
            if (react)
                react();
        });
    }
    std::vector<rules::Box> boxes() override {
        std::vector<rules::Box> out;
        if (!closer_)
            return out;
        for (const BoxSeen& s : closer_->seen) {
            rules::Box b;
            b.title = utf8(s.title);
            b.text = utf8(s.message);
            b.errorIcon = s.hasIcon;
            for (const auto& t : s.buttons)
                b.buttons.push_back(utf8(t));
            const int cx = (s.frame.left + s.frame.right) / 2, cy = (s.frame.top + s.frame.bottom) / 2;
            b.centred = std::abs(cx - GetSystemMetrics(SM_CXSCREEN) / 2) <= 2 &&
                        std::abs(cy - GetSystemMetrics(SM_CYSCREEN) / 2) <= 2;
            out.push_back(b);
        }
        return out;
    }
    bool waitFor(const std::function<bool()>& done, int ms) override { return pumpUntil(done, ms); }
    bool timerRunning() override { return w_.form->Timer1->Impl().id != 0; }

private:
    Window& w_;
    std::unique_ptr<BoxCloser> closer_;
};

void runRule(void (*rule)(rules::Board&)) {
    PictureSet pictures;
    Window w;
    Win32Board board(w);
    try {
        rule(board);
    } catch (const rules::Failure& f) {
        FAIL_CHECK("GameRules.h:" << f.line << ": " << f.what);
    }
    detail::SetTimerStartsFail(false);
}

TEST_CASE("the game's rules, as both back ends run them") {
    for (const rules::Case& c : rules::cases()) {
        INFO(c.name);
        runRule(c.run);
    }
}

TEST_CASE("a soak of random clicks, deals and ticks") {
    runRule([](rules::Board& b) { rules::soak(b, 3000); });
}

TEST_CASE("the program file's resources: version, manifest, MAINICON" * doctest::skip(!std::getenv("MEMORYGAME_EXE"))) {
    const std::string exe = std::getenv("MEMORYGAME_EXE");
    const std::wstring path(exe.begin(), exe.end());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    REQUIRE(size > 0);
    std::vector<char> info(size);
    REQUIRE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    REQUIRE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    CHECK(fixed->dwFileVersionMS == 0x00010000u);
    CHECK(fixed->dwFileVersionLS == 0x00000000u);
    CHECK(fixed->dwProductVersionMS == 0x00010000u);
    CHECK(fixed->dwProductVersionLS == 0x00000000u);
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    REQUIRE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &len));
    REQUIRE(len == sizeof(Translation));
    CHECK(translations[0].language == 0x0409);
    CHECK(translations[0].codePage == 1252);
    wchar_t* value = nullptr;
    REQUIRE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\FileVersion", reinterpret_cast<void**>(&value), &len));
    CHECK(utf8(std::wstring(value)) == "1.0.0.0");
    REQUIRE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\ProductVersion", reinterpret_cast<void**>(&value), &len));
    CHECK(utf8(std::wstring(value)) == "1.0.0.0");
    for (const wchar_t* other : {L"CompanyName", L"FileDescription", L"InternalName", L"LegalCopyright",
                                 L"OriginalFilename", L"ProductName", L"Comments"})
        CHECK(!VerQueryValueW(info.data(), (std::wstring(L"\\StringFileInfo\\040904E4\\") + other).c_str(),
                              reinterpret_cast<void**>(&value), &len));

    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(module);
    // The manifest, exactly as the source has it.
    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    REQUIRE(manifest);
    const std::string linked(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                             SizeofResource(module, manifest));
    const char* source = std::getenv("MEMORYGAME_MANIFEST");
    REQUIRE(source);
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CHECK(linked == text.str());
    // MAINICON: 16, 24, 32, 48 and 256 pixels square, at 32 bits.
    const HRSRC group = FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
    REQUIRE(group);
    const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
    REQUIRE(dir[2] == 5);
    const auto* entry = reinterpret_cast<const BYTE*>(dir + 3);
    std::vector<int> sizes;
    for (int i = 0; i < 5; ++i, entry += 14) {
        sizes.push_back(entry[0] ? entry[0] : 256);
        CHECK(*reinterpret_cast<const WORD*>(entry + 6) == 32);
    }
    CHECK(sizes == std::vector<int>{16, 24, 32, 48, 256});
    FreeLibrary(module);
}
