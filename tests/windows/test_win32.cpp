// The Windows back end of the platform layer and the game on it, in the
// process: layout, placement on the work area and following it, the show
// states' placement, keyboard, cards, the timer, the boxes, files, and the
// resources of the program file.
//   test_win32 [doctest options]; MEMORYGAME_EXE names the program file to read.
#include "BmpFile.h"
#include "GameState.h"
#include "TestMain.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/win32/Win32Bridge.h"

#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vcl;
using detail::HwndOf;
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

// A control as it paints itself, pixel by pixel (0xRRGGBB).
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
    static constexpr std::uint32_t kBack = 0x202080;
    static std::uint32_t face(int v) {
        static const std::uint32_t colours[7] = {0, 0xE02020, 0x20C020, 0x2040E0, 0xE0E020, 0xE020E0, 0x20E0E0};
        return colours[v];
    }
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
    std::vector<std::wstring> texts;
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

void click(TImage* card, int x = 60, int y = 63) {
    const HWND h = HwndOf(*card);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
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

TImage* cardWith(int value, TImage* other = nullptr) {
    for (int n = 1; n <= 12; ++n)
        if (Cards[n]->Tag == value && Cards[n] != other)
            return Cards[n];
    return nullptr;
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
    // Each named font, or a close substitute where it is missing.
    const struct {
        HFONT font;
        const char16_t* family;
    } fonts[] = {{f.Native().font, u"Tahoma"}, {f.Button1->Native().font, u"Nueva Std Cond"},
                 {f.Panel1->Native().font, u"Rockwell"}};
    for (const auto& row : fonts) {
        const std::string face = utf8(detail::FaceOf(row.font));
        INFO(utf8(row.family) << " is drawn as " << face);
        bool ok = face == utf8(row.family);
        for (const String& s : FontSubstitutes(row.family))
            ok = ok || face == utf8(s);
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
    const Grab card(HwndOf(*w.form->Image7));
    CHECK(card.at(60, 60) == rgbOf(GetSysColor(COLOR_BTNFACE)));
}

TEST_CASE("shown on the work area; placed again only when the work area or the display changes") {
    Window w;
    const RECT area = workArea();
    CHECK(str(windowRect(w.hwnd())) == str(area));

    // The player moves and resizes it: it stays where the player put it.
    SetWindowPos(w.hwnd(), nullptr, 100, 80, 700, 560, SWP_NOZORDER);
    pump();
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, 0, 0);  // another setting: nothing
    pump();
    CHECK(str(windowRect(w.hwnd())) == "100,80 700x560");

    // The work area changes (here for this process only, as Wine has it).
    RECT smaller = area;
    smaller.top += 30;
    smaller.bottom -= 10;
    REQUIRE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, 0));
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    pump();
    CHECK(str(windowRect(w.hwnd())) == str(smaller));

    SetWindowPos(w.hwnd(), nullptr, 10, 10, 300, 200, SWP_NOZORDER);
    SendMessageW(w.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    pump();
    CHECK(str(windowRect(w.hwnd())) == str(smaller));

    // Maximized, it is restored onto the new work area.
    ShowWindow(w.hwnd(), SW_MAXIMIZE);
    pump();
    REQUIRE(SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&area), 0));
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    ShowWindow(w.hwnd(), SW_RESTORE);
    pump();
    CHECK(str(windowRect(w.hwnd())) == str(area));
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

TEST_CASE("a card's click is a press and release over it; a double-click is one click") {
    Window w;
    TImage* card = w.form->Image7;
    int clicks = 0;
    card->OnClick = [&](TObject* s) {
        CHECK(s == card);
        ++clicks;
    };
    const HWND h = HwndOf(*card);
    click(card);
    CHECK(clicks == 1);
    SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    CHECK(clicks == 1);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));  // released elsewhere
    CHECK(clicks == 1);
    // Press, release, the second press as the system reports a double-click, release.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    CHECK(clicks == 2);
    CHECK((GetClassLongPtrW(h, GCL_STYLE) & CS_DBLCLKS) != 0);
}

TEST_CASE("a picture is drawn at its own size from the top-left corner, clipped, opaque") {
    PictureSet pictures;
    PictureSet::write(PictureSet::path(L"big.bmp"), bmpfile::rgb24(300, 300, [](int x, int y) {
                          return x < 10 && y < 10 ? 0xFF0000u : 0x0000FFu;
                      }));
    PictureSet::write(PictureSet::path(L"small.bmp"), bmpfile::flat(0x00FF00, 20, 20));
    Window w;
    TImage* card = w.form->Image7;
    card->Picture->LoadFromFile(u"C:\\imagens\\big.bmp");
    {
        const Grab g(HwndOf(*card));
        CHECK(g.at(0, 0) == 0xFF0000u);
        CHECK(g.at(9, 9) == 0xFF0000u);
        CHECK(g.at(10, 10) == 0x0000FFu);
        CHECK(g.at(120, 126) == 0x0000FFu);
    }
    CHECK(card->Picture->Width() == 300);
    CHECK(card->Picture->Bitmap().storedWidth() == 121u);
    card->Picture->LoadFromFile(u"C:\\imagens\\small.bmp");
    const Grab g(HwndOf(*card));
    CHECK(g.at(19, 19) == 0x00FF00u);
    CHECK(g.at(20, 20) == rgbOf(GetSysColor(COLOR_BTNFACE)));  // the window round it
}

TEST_CASE("the timer ticks through the message loop, once an interval after it is enabled") {
    static const bool initialized = (Application->Initialize(), true);
    (void)initialized;
    TTimer t(nullptr);
    int ticks = 0;
    std::chrono::steady_clock::time_point first;
    const auto start = std::chrono::steady_clock::now();
    t.OnTimer = [&](TObject* s) {
        CHECK(s == &t);
        if (ticks++ == 0)
            first = std::chrono::steady_clock::now();
    };
    t.Interval = 300;
    t.Enabled = true;
    pump(150);
    t.Enabled = true;  // already on: neither restarted nor extended
    REQUIRE(pumpUntil([&] { return ticks > 0; }, 3000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - start).count();
    MESSAGE("first tick after " << ms << " ms");
    CHECK(ms < 420);  // a restart at 150 ms would put it at 450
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

TEST_CASE("the game: a deal, a mismatch turned back by the tick, the pairs, the win message") {
    PictureSet pictures;
    Window w;
    TForm1& f = *w.form;
    SendMessageW(HwndOf(*f.Button1), BM_CLICK, 0, 0);
    int count[7] = {};
    for (int n = 1; n <= 12; ++n) {
        REQUIRE(Cards[n]->Tag >= 1);
        REQUIRE(Cards[n]->Tag <= 6);
        ++count[Cards[n]->Tag];
        CHECK(Grab(HwndOf(*Cards[n])).at(60, 60) == PictureSet::kBack);
    }
    for (int v = 1; v <= 6; ++v)
        CHECK(count[v] == 2);
    TImage* a = cardWith(1);
    TImage* b = cardWith(2);
    click(a);
    click(b);
    CHECK(Grab(HwndOf(*a)).at(60, 60) == PictureSet::face(1));
    CHECK(Grab(HwndOf(*b)).at(60, 60) == PictureSet::face(2));
    CHECK(f.Timer1->Enabled);
    REQUIRE(pumpUntil([&] { return !f.Timer1->Enabled; }, 3000));
    CHECK(Grab(HwndOf(*a)).at(60, 60) == PictureSet::kBack);
    CHECK(Grab(HwndOf(*b)).at(60, 60) == PictureSet::kBack);
    BoxCloser boxes(w.hwnd());
    for (int v = 1; v <= 6; ++v) {
        TImage* x = cardWith(v);
        TImage* y = cardWith(v, x);
        click(x);
        click(y);
    }
    REQUIRE(boxes.seen.size() == 1);
    CHECK(boxes.seen[0].has(L"PARAB\u00C9NS, vc venceu!!!!"));
    CHECK(MatchCount == 6);
    CHECK(ClickCount == 14);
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
