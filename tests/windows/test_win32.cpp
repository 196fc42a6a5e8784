// The Windows back end of the platform layer and the game on it, in the
// process: layout, placement on the work area and following it, the show
// states' placement, keyboard, cards, the timer, the boxes, files, and the
// resources of the program file.
//   test_win32 [doctest options]; MEMORYGAME_EXE names the program file to read.
#include "GameRules.h"
#include "GameState.h"
#include "Pictures.h"
#include "TestMain.h"

#include "platform/Accessibility.h"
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
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// While armed, the next allocation fails, once: what running out of memory
// does where it happens; or the one after so many more. The program's code is
// linked in, and allocates here.
namespace {
bool failNextAllocation = false;
int allocationsBeforeFailure = -1;
}
void* operator new(std::size_t size) {
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0)
        failNextAllocation = true;
    if (std::exchange(failNextAllocation, false))
        throw std::bad_alloc();
    if (void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace vcl;
using detail::HwndOf;
using detail::Narrow;
using testing::resetGameState;

namespace {

std::string utf8(const String& s) { return ToUtf8(s); }
std::string utf8(const std::wstring& s) { return ToUtf8(String(s.begin(), s.end())); }

// Handles what is queued now: posted messages and input, and what they send.
// Bounded: a program that keeps itself busy fails what waits for it, rather
// than holding the test.
void drain() {
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the messages that are due, for about `ms` milliseconds: for the timer's
// tests, where the time itself is what they check.
void pump(int ms = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        drain();
        Sleep(1);
    } while (std::chrono::steady_clock::now() < until);
}

// Handles messages as they come until done(); false when the deadline, a bound
// for a run that fails and not a wait, passes first.
bool pumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        drain();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Woken by what comes; the window system's own events may change a
        // window without a message to queue, so the state is looked at again
        // now and then too.
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(std::min<long long>(left.count(), 50)), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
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

// A modal box as it was seen before it was closed.
struct BoxSeen {
    std::wstring title;
    std::vector<std::wstring> texts;    // of all its parts
    std::wstring message;               // the first text that is not a button's
    std::vector<std::wstring> buttons;
    RECT frame{};                // where it was shown
    std::vector<RECT> frames;    // every place it had while shown, that one first
    bool ownerDisabled = false;
    bool hasIcon = false;
    bool has(const std::wstring& t) const {
        for (const auto& s : texts)
            if (s == t)
                return true;
        return false;
    }
};

// A window class of the test's own, registered once.
bool registerClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0;
}

bool isBox(HWND h) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    return lstrcmpW(cls, L"#32770") == 0;
}

bool centredOnScreen(const RECT& r) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return std::abs(cx - GetSystemMetrics(SM_CXSCREEN) / 2) <= 2 && std::abs(cy - GetSystemMetrics(SM_CYSCREEN) / 2) <= 2;
}

// Every message that a window procedure of this thread has handled while one
// of these lives, told to it once handled. Several may live at once.
class Handled {
public:
    explicit Handled(std::function<void(const CWPRETSTRUCT&)> seen) : seen_(std::move(seen)) {
        if (live.empty())
            hook = SetWindowsHookExW(WH_CALLWNDPROCRET, watch, nullptr, GetCurrentThreadId());
        live.push_back(this);
    }
    ~Handled() {
        std::erase(live, this);
        if (live.empty()) {
            UnhookWindowsHookEx(hook);
            hook = nullptr;
        }
    }
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;

private:
    static LRESULT CALLBACK watch(int code, WPARAM w, LPARAM l) {
        if (code == HC_ACTION)  // by index: nothing allocated here, where a test fails allocations
            for (std::size_t i = 0; i < live.size(); ++i)
                live[i]->seen_(*reinterpret_cast<const CWPRETSTRUCT*>(l));
        return CallNextHookEx(nullptr, code, w, l);
    }
    static inline std::vector<Handled*> live;
    static inline HHOOK hook = nullptr;
    std::function<void(const CWPRETSTRUCT&)> seen_;
};

// Tells when a modal box of this thread has been shown and when it has been
// hidden again, as the system shows and hides it; the telling comes from the
// loop that runs while boxes are open, one at a time, in order. Meanwhile every
// place that a shown box takes is kept.
class BoxEvents {
public:
    explicit BoxEvents(std::function<void(HWND)> shown, std::function<void(HWND)> hidden = {})
        : shown_(std::move(shown)), hidden_(std::move(hidden)) {
        static const bool registered = registerClass(L"TestBoxEvents", proc);
        (void)registered;
        current = this;
        window_ = CreateWindowExW(0, L"TestBoxEvents", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~BoxEvents() {
        DestroyWindow(window_);
        current = nullptr;
    }
    BoxEvents(const BoxEvents&) = delete;
    BoxEvents& operator=(const BoxEvents&) = delete;
    // Where the box has been while shown, from the moment it was shown.
    std::vector<RECT> framesOf(HWND box) const {
        const auto it = frames_.find(box);
        return it == frames_.end() ? std::vector<RECT>{} : it->second;
    }

private:
    static constexpr UINT kShown = WM_APP + 1, kHidden = WM_APP + 2;
    void handled(const CWPRETSTRUCT& c) {
        if (c.message != WM_WINDOWPOSCHANGED || !isBox(c.hwnd))
            return;
        const auto* p = reinterpret_cast<const WINDOWPOS*>(c.lParam);
        if (IsWindowVisible(c.hwnd)) {
            RECT r;
            GetWindowRect(c.hwnd, &r);
            frames_[c.hwnd].push_back(r);
        }
        if (p->flags & SWP_SHOWWINDOW)
            PostMessageW(window_, kShown, 0, reinterpret_cast<LPARAM>(c.hwnd));
        if (p->flags & SWP_HIDEWINDOW)
            PostMessageW(window_, kHidden, 0, reinterpret_cast<LPARAM>(c.hwnd));
    }
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if ((m == kShown || m == kHidden) && current) {
            current->queue_.push_back({m, reinterpret_cast<HWND>(l)});
            if (!current->telling_) {
                BoxEvents* self = current;
                self->telling_ = true;
                // What comes while one is being told waits for it to be done.
                while (!self->queue_.empty()) {
                    const auto [what, box] = self->queue_.front();
                    self->queue_.erase(self->queue_.begin());
                    if (what == kShown && self->shown_ && IsWindowVisible(box))
                        self->shown_(box);
                    else if (what == kHidden && self->hidden_)
                        self->hidden_(box);
                }
                self->telling_ = false;
            }
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }

    static inline BoxEvents* current = nullptr;
    std::function<void(HWND)> shown_, hidden_;
    HWND window_ = nullptr;
    std::map<HWND, std::vector<RECT>> frames_;
    std::vector<std::pair<UINT, HWND>> queue_;
    bool telling_ = false;
    Handled watch_{[this](const CWPRETSTRUCT& c) { handled(c); }};
};

// Each box that is shown while it lives is recorded (its title, the texts of
// its parts, its places while shown) and, once react has run, closed with OK.
class BoxCloser {
public:
    explicit BoxCloser(HWND owner, std::function<void(HWND)> react = {})
        : react_(std::move(react)), owner_(owner), events_([this](HWND box) { handle(box); }) {}
    std::vector<BoxSeen> seen;
    // A box is open and being handled (react runs).
    bool handling() const { return handling_; }

private:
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
    void handle(HWND box) {
        const bool nested = handling_;
        handling_ = true;
        BoxSeen s;
        const int n = GetWindowTextLengthW(box);
        s.title.resize(std::size_t(n) + 1);
        GetWindowTextW(box, s.title.data(), n + 1);
        s.title.resize(std::size_t(n));
        EnumChildWindows(box, collect, reinterpret_cast<LPARAM>(&s));
        s.ownerDisabled = owner_ && !IsWindowEnabled(owner_);
        const std::size_t at = seen.size();
        seen.push_back(s);
        if (react_)
            react_(box);
        seen[at].frames = events_.framesOf(box);
        if (!seen[at].frames.empty())
            seen[at].frame = seen[at].frames.front();
        SendMessageW(box, WM_COMMAND, IDOK, 0);
        handling_ = nested;
    }

    std::function<void(HWND)> react_;
    HWND owner_;
    bool handling_ = false;
    BoxEvents events_;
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

// A test case run in a process of its own tells the process that started it
// that it ran: a filter that matched nothing would end with code 0 unseen.
class RanAlone : public doctest::IReporter {
public:
    explicit RanAlone(const doctest::ContextOptions&) {}
    void test_case_start(const doctest::TestCaseData&) override {
        wchar_t name[64];
        if (!GetEnvironmentVariableW(L"MEMORYGAME_RAN_EVENT", name, 64))
            return;
        if (const HANDLE ran = OpenEventW(EVENT_MODIFY_STATE, FALSE, name)) {
            SetEvent(ran);
            CloseHandle(ran);
        }
    }
    void report_query(const doctest::QueryData&) override {}
    void test_run_start() override {}
    void test_run_end(const doctest::TestRunStats&) override {}
    void test_case_reenter(const doctest::TestCaseData&) override {}
    void test_case_end(const doctest::CurrentTestCaseStats&) override {}
    void test_case_exception(const doctest::TestCaseException&) override {}
    void subcase_start(const doctest::SubcaseSignature&) override {}
    void subcase_end() override {}
    void log_assert(const doctest::AssertData&) override {}
    void log_message(const doctest::MessageData&) override {}
    void test_case_skipped(const doctest::TestCaseData&) override {}
};
REGISTER_LISTENER("ran-alone", 1, RanAlone);

// Runs test cases of this program in a process of its own, with one variable
// of the environment set for it (and a show value, as a launcher passes one):
// its exit code. Fails where no test case ran.
DWORD runAlone(const std::wstring& testCase, const wchar_t* variable, const std::wstring& value,
               std::optional<WORD> show = std::nullopt) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    static int runs = 0;
    const std::wstring ranName =
        L"MemoryGameTestRan-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
    const HANDLE ran = CreateEventW(nullptr, TRUE, FALSE, ranName.c_str());
    REQUIRE(ran != nullptr);
    SetEnvironmentVariableW(L"MEMORYGAME_RAN_EVENT", ranName.c_str());
    SetEnvironmentVariableW(variable, value.c_str());
    std::wstring line = L"\"" + std::wstring(self) + L"\" \"--test-case=" + testCase + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (show) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = *show;
    }
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(variable, nullptr);
    SetEnvironmentVariableW(L"MEMORYGAME_RAN_EVENT", nullptr);
    const struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closeRan{ran};
    if (!started)
        return DWORD(-1);
    // One that hangs (Wine starts its debugger on a crash) is ended and fails.
    if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
        FAIL_CHECK("the test process did not end");
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CHECK_MESSAGE(WaitForSingleObject(ran, 0) == WAIT_OBJECT_0, "no test case ran for " << utf8(testCase));
    return code;
}

// The thread set up as the program's start-up sets it up. Asked again before
// each test that needs it: a run of the application leaves its apartment.
void ensureInitialized() { Application->Initialize(); }

// The game's window made as the program makes it, the application's first
// form and so its main window; shown and active. At the end it is closed as the
// player closes it, which ends the application's loop and frees it.
struct Window {
    TForm1* form = nullptr;
    Window() {
        ensureInitialized();
        resetGameState();
        Application->CreateForm(Form1);
        form = Form1;
        detail::ShowForm(*form, SW_SHOWNORMAL);
        SetForegroundWindow(hwnd());
        CHECK(pumpUntil([&] { return GetForegroundWindow() == hwnd(); }));
    }
    ~Window() {
        PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        Application->Run();
        Form1 = nullptr;
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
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
        drain();
    }
}


}  // namespace

// The cards' and the button's rectangles as designed, at 96 dpi.
struct Designed {
    TControl* control;
    RECT bounds;
};
std::vector<Designed> designedRects(TForm1& f) {
    return {
        {f.Image1, {28, 114, 149, 241}},  {f.Image11, {155, 114, 276, 241}}, {f.Image10, {282, 114, 403, 241}},
        {f.Image12, {409, 114, 530, 241}}, {f.Image6, {28, 247, 149, 374}},  {f.Image7, {155, 247, 276, 374}},
        {f.Image8, {282, 247, 403, 374}},  {f.Image9, {409, 247, 530, 374}}, {f.Image2, {28, 380, 149, 507}},
        {f.Image3, {155, 380, 276, 507}},  {f.Image4, {282, 380, 403, 507}}, {f.Image5, {409, 380, 530, 507}},
        {f.Button1, {552, 210, 657, 259}},
    };
}

TEST_CASE("the window's controls, places, texts and fonts") {
    Window w;
    TForm1& f = *w.form;
    for (const Designed& row : designedRects(f)) {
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

// Every place a window takes while the recorder lives, as its procedure is told.
class Moves {
public:
    explicit Moves(HWND h) : h_(h) {}
    std::string takes() const {
        std::string all;
        for (const RECT& r : takes_)
            all += str(r) + "; ";
        return all;
    }
    int changes = 0;

private:
    HWND h_;
    std::vector<RECT> takes_;
    Handled watch_{[this](const CWPRETSTRUCT& c) {
        if (c.hwnd == h_ && c.message == WM_WINDOWPOSCHANGED) {
            ++changes;
            takes_.push_back(windowRect(c.hwnd));
        }
    }};
};

// Waits until the window manager has handled what was asked of it so far, and
// the answers have come back: it takes requests in turn, and its answer to a
// window of the test's own opened maximized (a place other than Wine's own
// guess) shows that it has got this far.
void windowManagerCaughtUp() {
    const HWND probe = CreateWindowExW(0, L"Static", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                       nullptr, nullptr);
    ShowWindow(probe, SW_SHOWNOACTIVATE);
    Moves moves(probe);
    ShowWindow(probe, SW_MAXIMIZE);
    const int own = moves.changes;
    const bool answered = pumpUntil([&] { return moves.changes > own; });
    DestroyWindow(probe);
    REQUIRE_MESSAGE(answered, "the window manager does not answer");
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
        if (row.newArea)
            setArea(*row.newArea);
        SendMessageW(w.hwnd(), row.message, row.wparam, row.message == WM_DISPLAYCHANGE ? MAKELPARAM(1024, 768) : 0);
        CHECK(str(windowRect(w.hwnd())) == (row.placed ? str(workArea()) : std::string("100,80 700x560")));
    }
    REQUIRE(str(windowRect(w.hwnd())) == str(smaller));

    // Maximized, it is restored onto the work area it was placed on meanwhile,
    // whether the work area changes before or after the window manager has
    // answered the maximize. This desktop's window manager answers the restore
    // with the place it remembers from before the maximize, and Wine follows
    // it; the window must still end on the new work area.
    const HWND other = CreateWindowExW(0, L"Static", L"another window", WS_OVERLAPPEDWINDOW, 600, 400, 200, 100,
                                       nullptr, nullptr, nullptr, nullptr);
    const struct {
        const char* what;
        RECT from, to;
        bool answered;
    } orders[] = {
        {"the work area changes before the window manager has answered the maximize", smaller, area, false},
        {"the work area changes after the window manager has answered the maximize", area, smaller, true},
    };
    for (const auto& order : orders) {
        INFO(order.what);
        REQUIRE(str(windowRect(w.hwnd())) == str(order.from));
        ShowWindow(w.hwnd(), SW_MAXIMIZE);
        if (order.answered)
            windowManagerCaughtUp();
        // Another window is active: the placement keeps the state and does
        // not activate the window.
        ShowWindow(other, SW_SHOWNORMAL);
        SetForegroundWindow(other);
        REQUIRE(GetActiveWindow() == other);
        setArea(order.to);
        SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        CHECK(IsZoomed(w.hwnd()));
        CHECK(GetActiveWindow() == other);
        if (!order.answered)
            windowManagerCaughtUp();
        ShowWindow(other, SW_HIDE);
        Moves moves(w.hwnd());
        ShowWindow(w.hwnd(), SW_RESTORE);
        windowManagerCaughtUp();
        INFO("its places since the restore: " << moves.takes());
        CHECK(!IsZoomed(w.hwnd()));
        CHECK(str(windowRect(w.hwnd())) == str(order.to));
    }
    DestroyWindow(other);

    // Minimized from maximized, it is placed and still restored maximized, and
    // restored from that onto the new work area. The window manager answers
    // the minimize before the restore, as it does for a player: Wine 8 takes
    // an answer that comes after the restore for a minimize of the window
    // manager's own, and minimizes the window again.
    REQUIRE(str(windowRect(w.hwnd())) == str(smaller));
    ShowWindow(w.hwnd(), SW_MAXIMIZE);
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    windowManagerCaughtUp();
    setArea(area);
    SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    CHECK(IsIconic(w.hwnd()));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w.hwnd(), &wp);
    CHECK((wp.flags & WPF_RESTORETOMAXIMIZED) != 0);
    CHECK(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top == area.bottom - area.top);
    // The window manager, which maximized it before the minimize, shows it
    // again maximized: Wine 10 takes the window manager's place for it then,
    // Wine 8 keeps its own.
    ShowWindow(w.hwnd(), SW_RESTORE);
    CHECK(IsZoomed(w.hwnd()));
    windowManagerCaughtUp();
    REQUIRE(IsZoomed(w.hwnd()));
    Moves moves(w.hwnd());
    ShowWindow(w.hwnd(), SW_RESTORE);
    windowManagerCaughtUp();
    INFO("its places since the restore: " << moves.takes());
    CHECK(str(windowRect(w.hwnd())) == str(area));
}

// Windows gives a process's first SW_SHOWNORMAL or SW_SHOW of a window without
// an owner the show value that its launcher passed (Wine never does: the test
// stands in for the system). Whatever that first show gave, the window ends as
// it was asked to be shown: normal and active.
TEST_CASE("shown normal and active, whatever the system gave the first show") {
    ensureInitialized();
    const struct {
        const char* what;
        int given;
    } rows[] = {
        {"hidden", SW_HIDE},           {"minimized", SW_SHOWMINIMIZED}, {"maximized", SW_SHOWMAXIMIZED},
        {"not activated", SW_SHOWNOACTIVATE}, {"minimized, the next window activated", SW_MINIMIZE},
        {"shown as it is, not activated", SW_SHOWNA}, {"minimized by force", SW_FORCEMINIMIZE},
    };
    for (const auto& row : rows) {
        INFO(row.what);
        resetGameState();
        TForm1 form(nullptr);
        detail::SetFirstShowGiven(row.given);
        detail::ShowForm(form, SW_SHOWNORMAL);
        const HWND h = HwndOf(form);
        CHECK(IsWindowVisible(h));
        CHECK(!IsIconic(h));
        CHECK(!IsZoomed(h));
        CHECK(GetActiveWindow() == h);
        CHECK(str(windowRect(h)) == str(workArea()));
    }
}

// The sizes each window has been given (SIZE_MINIMIZED, SIZE_MAXIMIZED, ...)
// while one of these lives.
class SizesSeen {
public:
    bool had(HWND h, WPARAM size) const {
        const auto it = seen_.find(h);
        return it != seen_.end() && std::find(it->second.begin(), it->second.end(), size) != it->second.end();
    }

private:
    std::map<HWND, std::vector<WPARAM>> seen_;
    Handled watch_{[this](const CWPRETSTRUCT& c) {
        if (c.message == WM_SIZE)
            seen_[c.hwnd].push_back(c.wParam);
    }};
};

// Run in a process of its own by the test below, which starts it with a show
// value as a launcher does (MEMORYGAME_LAUNCHED): the program's own start,
// its loop showing the main window. Windows gives the process's first
// SW_SHOWNORMAL, SW_SHOW or SW_SHOWDEFAULT of a window without an owner the
// launcher's value; Wine never does, and the test stands in for it.
TEST_CASE("the launcher's show value in a process of its own" * doctest::skip(!std::getenv("MEMORYGAME_LAUNCHED"))) {
    const int launched = std::atoi(std::getenv("MEMORYGAME_LAUNCHED"));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    REQUIRE((startup.dwFlags & STARTF_USESHOWWINDOW) != 0);
    REQUIRE(startup.wShowWindow == launched);
    const std::string expected = std::getenv("MEMORYGAME_EXPECTED");
    Application->Initialize();
    resetGameState();
    detail::SetFirstShowGiven(launched);
    SizesSeen sizes;
    Application->CreateForm(Form1);
    const HWND h = HwndOf(*Form1);
    // Looked at from the loop, once it runs: then closed as the player closes it.
    std::string state;
    TTimer look(nullptr);
    look.Interval = 1;
    look.OnTimer = [&](TObject*) {
        look.Enabled = false;
        state = std::string(!IsWindowVisible(h) ? "hidden" : IsIconic(h) ? "minimized" : IsZoomed(h) ? "maximized" : "normal") +
                (GetActiveWindow() == h ? " active" : " inactive");
        PostMessageW(h, WM_CLOSE, 0, 0);
    };
    look.Enabled = true;
    Application->Run();
    Form1 = nullptr;
    CHECK(state == expected);
    // Shown only as the launcher asked, or normal: never maximized otherwise.
    if (expected != "maximized active")
        CHECK(!sizes.had(h, SIZE_MAXIMIZED));
}

// Of the launcher's values only maximized (3) and minimized without
// activation (7) are acted on; every other opens a normal, active window,
// whatever the system made of the first show.
TEST_CASE("the launcher's show value as the program takes it") {
    const struct {
        WORD show;
        const wchar_t* state;
    } rows[] = {
        {SW_HIDE, L"normal active"},        {SW_SHOWMINIMIZED, L"normal active"},
        {SW_SHOWMAXIMIZED, L"maximized active"}, {SW_SHOWNOACTIVATE, L"normal active"},
        {SW_SHOWMINNOACTIVE, L"minimized inactive"}, {SW_SHOWDEFAULT, L"normal active"},
        {SW_FORCEMINIMIZE, L"normal active"},
    };
    for (const auto& row : rows) {
        INFO("show value " << row.show);
        SetEnvironmentVariableW(L"MEMORYGAME_EXPECTED", row.state);
        CHECK(runAlone(L"the launcher's show value in a process of its own", L"MEMORYGAME_LAUNCHED",
                       std::to_wstring(row.show), row.show) == 0);
        SetEnvironmentVariableW(L"MEMORYGAME_EXPECTED", nullptr);
    }
}

// A form hidden while maximized keeps its state, and is shown only once its
// shown event has run.
TEST_CASE("a form shown again after it was hidden maximized comes up after its shown event") {
    ensureInitialized();
    resetGameState();
    TForm1 form(nullptr);
    detail::ShowForm(form, SW_SHOWMAXIMIZED);
    REQUIRE(IsZoomed(HwndOf(form)));
    form.Close();  // not the main window: hidden
    REQUIRE(!IsWindowVisible(HwndOf(form)));
    int visibleInShow = -1;
    form.OnShow = [&](TObject*) { visibleInShow = IsWindowVisible(HwndOf(form)) ? 1 : 0; };
    form.Show();
    CHECK(visibleInShow == 0);
    CHECK(IsWindowVisible(HwndOf(form)));
}

// A box without an owner could be given the launcher's show value and come
// up hidden; each has one.
TEST_CASE("a box always has an owner: the main window before it is shown, else one of the layer's own") {
    PictureSet pictures;
    ensureInitialized();
    HWND owner = nullptr;
    bool ownerVisible = true;
    BoxEvents events([&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        ownerVisible = owner && IsWindowVisible(owner);
        SendMessageW(box, WM_COMMAND, IDOK, 0);
    });
    // With no form at all, and no window active.
    REQUIRE(Application->MainForm() == nullptr);
    REQUIRE(GetActiveWindow() == nullptr);
    ShowMessage(u"x");
    CHECK(owner != nullptr);
    CHECK(!ownerVisible);
    // A failure in the main window's shown event, before it is shown.
    owner = nullptr;
    resetGameState();
    Application->CreateForm(Form1);
    Form1->OnShow = [](TObject*) { throw EFOpenError(u"x"); };
    detail::ShowForm(*Form1, SW_SHOWNORMAL);
    CHECK(owner == HwndOf(*Form1));
    CHECK(!ownerVisible);
    PostMessageW(HwndOf(*Form1), WM_CLOSE, 0, 0);
    Application->Run();
    Form1 = nullptr;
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
        // Faces GDI tells nothing of (no PANOSE, family or OS/2 class): the
        // first of them, of the kind's width first; where none fits, the one
        // that keeps the most of its size.
        {"unclassified", "P052", 1, "URW Gothic", "URW Gothic"},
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

// Run in a process of its own by the test below, with visual styles on and
// the program's manifest in effect (the system's themed controls).
TEST_CASE("a change of theme in a process of its own" * doctest::skip(!std::getenv("MEMORYGAME_THEMED"))) {
    const char* source = std::getenv("MEMORYGAME_MANIFEST");
    REQUIRE(source);
    const std::wstring manifest(source, source + std::strlen(source));
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.lpSource = manifest.c_str();
    const HANDLE manifested = CreateActCtxW(&context);
    REQUIRE(manifested != INVALID_HANDLE_VALUE);
    ULONG_PTR cookie = 0;
    REQUIRE(ActivateActCtx(manifested, &cookie));
    Window w;
    TForm1& f = *w.form;
    const HWND button = HwndOf(*f.Button1);
    REQUIRE(GetWindowTheme(button) != nullptr);
    auto pixels = [&] { return -logFontOf(*f.Button1).lfHeight; };
    bool sizesDiffer = false;
    for (int width = 60; width <= 110; width += 3) {
        INFO(width << " px wide");
        f.Button1->Width = width;
        const LONG themed = pixels();
        f.RefitFonts();
        REQUIRE(pixels() == themed);  // fitted to the themed look
        // Told as the system tells it: the form, then the button (SetWindowTheme
        // tells the button itself).
        SendMessageW(w.hwnd(), WM_THEMECHANGED, 0, 0);
        SetWindowTheme(button, nullptr, L"Toolbar");  // another look
        REQUIRE(GetWindowTheme(button) != nullptr);
        const LONG other = pixels();
        // As fitted as a fit made now, in the look the button has.
        f.RefitFonts();
        CHECK(pixels() == other);
        sizesDiffer = sizesDiffer || other != themed;
        SendMessageW(w.hwnd(), WM_THEMECHANGED, 0, 0);
        SetWindowTheme(button, nullptr, nullptr);
        REQUIRE(GetWindowTheme(button) != nullptr);
        CHECK(pixels() == themed);
    }
    CHECK(sizesDiffer);
}

// The system tells each window of a change of theme, the form before its
// controls; a push button's theme has margins of its own. Between the
// button's own look and one of other margins (a toolbar's, with none), its
// caption is fitted again once the button has taken up its new look: at some
// width of the button the two looks give its caption different sizes. Visual
// styles are read as a program starts: in a process of its own.
TEST_CASE("a change of theme fits the button's caption to the button's new look") {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
    wchar_t before[8] = L"1";
    DWORD size = sizeof before;
    RegGetValueW(HKEY_CURRENT_USER, key, L"ThemeActive", RRF_RT_REG_SZ, nullptr, before, &size);
    REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, L"1", DWORD(2 * sizeof(wchar_t))) ==
            ERROR_SUCCESS);
    CHECK(runAlone(L"a change of theme in a process of its own", L"MEMORYGAME_THEMED", L"1") == 0);
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, before, DWORD((wcslen(before) + 1) * sizeof(wchar_t)));
}

TEST_CASE("a change of the system's fonts fits the captions again, in the faces chosen") {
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
    ensureInitialized();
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
        // Centred from the moment it was shown, wherever it was made.
        REQUIRE(!box.frames.empty());
        for (const RECT& r : box.frames) {
            INFO(str(r));
            CHECK(centredOnScreen(r));
        }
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
    for (const auto& [active, kind] : {std::pair{L"1", L"task"}, std::pair{L"0", L"own"}}) {
        INFO("ThemeActive " << utf8(std::wstring(active)));
        REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, active,
                                DWORD((wcslen(active) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
        CHECK(runAlone(L"the kind of win box*", L"MEMORYGAME_BOX_KIND", kind) == 0);
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ThemeActive", REG_SZ, before, DWORD((wcslen(before) + 1) * sizeof(wchar_t)));
}

// A small window of the test's own in a corner of the screen, above the rest,
// that always takes the mouse: a move over it, sent after other input, tells
// when the system has handled what came before, whether that reached a window
// or not (input is handled in the order it came). It lives for one click
// only: Wine activates it, though it asks never to be, when the active window
// closes, and the window manager then gives it back the focus from a window
// shown later.
class InputMark {
public:
    InputMark() {
        static const bool registered = registerClass(L"TestInputMark", proc);
        (void)registered;
        at_ = {GetSystemMetrics(SM_CXSCREEN) - 4, 4};
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"TestInputMark", L"",
                                  WS_POPUP, at_.x - 4, at_.y - 4, 8, 8, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    ~InputMark() { DestroyWindow(window_); }
    InputMark(const InputMark&) = delete;
    InputMark& operator=(const InputMark&) = delete;
    POINT at() const { return at_; }
    static inline int moves = 0;

private:
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_MOUSEMOVE)
            ++moves;
        return DefWindowProcW(h, m, w, l);
    }
    HWND window_;
    POINT at_;
};

INPUT mouseTo(POINT p) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The middle of the pixel, on the system's scale of 65536 to the screen.
    in.mi.dx = LONG((2LL * p.x + 1) * 65536 / (2LL * GetSystemMetrics(SM_CXSCREEN)));
    in.mi.dy = LONG((2LL * p.y + 1) * 65536 / (2LL * GetSystemMetrics(SM_CYSCREEN)));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return in;
}

// The top-level window that is seen at a point of the screen.
HWND topWindowAt(POINT p) {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        RECT r;
        if (IsWindowVisible(h) && GetWindowRect(h, &r) && PtInRect(&r, p))
            return h;
    }
    return nullptr;
}

// A left click as the player makes it, through the system's input, at a point
// of a window's client area: it reaches only a window that takes input. Done
// once the system has handled it.
// Runs inside boxes' loops too, so it fails by CHECK, never by throwing.
bool playerClick(HWND window, POINT at) {
    const InputMark mark;
    ClientToScreen(window, &at);
    // Nothing lies over that point: a box there would take the click itself.
    const bool uncovered = topWindowAt(at) == GetAncestor(window, GA_ROOT);
    CHECK_MESSAGE(uncovered, "another window lies over " << at.x << "," << at.y);
    if (!uncovered)
        return false;
    INPUT in[4] = {mouseTo(at), {}, {}, mouseTo(mark.at())};
    in[1].type = in[2].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    const int before = InputMark::moves;
    const bool sent = SendInput(4, in, sizeof(INPUT)) == 4 && pumpUntil([&] { return InputMark::moves > before; });
    CHECK_MESSAGE(sent, "the system did not take the input");
    return sent;
}

// Two boxes, the second opened while the first is open: who owns the second,
// what is enabled while it is open and once it has closed. Each is handed
// over as it is shown (the second after the test has looked at it), then the
// second is closed, then the first.
class TwoBoxes {
public:
    TwoBoxes(HWND window, std::function<void(HWND)> first, std::function<void(HWND)> second = {})
        : events_(
              [this, window, first, second](HWND box) {
                  seen.push_back(box);
                  if (seen.size() == 1 && first) {
                      first(box);
                  } else if (seen.size() == 2) {
                      firstDisabled = !IsWindowEnabled(seen[0]);
                      windowDisabled = !IsWindowEnabled(window);
                      secondOwnedByFirst = GetWindow(box, GW_OWNER) == seen[0];
                      if (second)
                          second(box);
                      SendMessageW(box, WM_COMMAND, IDOK, 0);
                  }
              },
              [this, window](HWND box) {
                  if (seen.size() == 2 && box == seen[1]) {
                      windowDisabledAfter = !IsWindowEnabled(window);
                      firstEnabledAfter = IsWindowEnabled(seen[0]);
                      SendMessageW(seen[0], WM_COMMAND, IDOK, 0);
                  }
              }) {}
    std::vector<HWND> seen;  // oldest first
    bool firstDisabled = false, windowDisabled = false, secondOwnedByFirst = false, windowDisabledAfter = false,
         firstEnabledAfter = false;
    // All of it as it should be: the window out of reach until the last is closed.
    void check(HWND window) const {
        REQUIRE(seen.size() == 2);
        CHECK(secondOwnedByFirst);
        CHECK(firstDisabled);
        CHECK(windowDisabled);
        CHECK(windowDisabledAfter);
        CHECK(firstEnabledAfter);
        CHECK(IsWindowEnabled(window));
    }

private:
    BoxEvents events_;
};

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
    REQUIRE(playerClick(w.hwnd(), {x->GetLeft() + 60, x->GetTop() + 63}));
    REQUIRE(ClickCount == 1);
    click(y);
    REQUIRE(f.Timer1->Enabled);
    DeleteFileW(PictureSet::path(L"imagem.bmp").c_str());

    bool firstOwnsWhatComes = false, firstOwnedByWindow = false;
    int clicksWhileOpen = -1;
    std::vector<TObject*> clicked;
    other->OnClick = [&](TObject* s) { clicked.push_back(s); };
    // Another window of the program is active: the boxes' owners are chosen by
    // the layer, not taken from the active window.
    const HWND elsewhere = CreateWindowExW(0, L"Static", L"elsewhere", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                           nullptr, nullptr, nullptr);
    ShowWindow(elsewhere, SW_SHOWNORMAL);
    SetForegroundWindow(elsewhere);
    REQUIRE(GetActiveWindow() == elsewhere);
    REQUIRE(IsWindowVisible(w.hwnd()));
    // The first box: nothing but looked at, until the second has come and gone;
    // the second: looked at, a click on the window, closed; then the first closed.
    TwoBoxes boxes(
        w.hwnd(),
        [&](HWND box) {
            firstOwnsWhatComes = detail::BoxOwner() == box;
            firstOwnedByWindow = GetWindow(box, GW_OWNER) == w.hwnd();
        },
        [&](HWND) {
            playerClick(w.hwnd(), middle);
            clicksWhileOpen = int(clicked.size());
        });
    // The deal fails: the first box, until both are closed. The button's own
    // click would take the focus, and with it activate the window: its command
    // comes as the button sends it.
    const HWND button = HwndOf(*f.Button1);
    SendMessageW(w.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    DestroyWindow(elsewhere);
    boxes.check(w.hwnd());
    CHECK(firstOwnedByWindow);
    CHECK(firstOwnsWhatComes);  // what the layer gives the system (Wine finds that owner by itself as well)
    CHECK(clicksWhileOpen == 0);
    CHECK(clicked.empty());
}

// Whatever kind the open box is (the task dialog, the dialog of our own, the
// system's message box, which no one is given the window of), a box opened
// from its loop (a tick's failure) is owned by it, and the window stays out
// of reach until the last box is closed.
TEST_CASE("a box opened inside a box of any kind is owned by it; the window waits for the last") {
    const struct {
        const char* what;
        std::function<void()> open;
        const char* kind;  // of the first box
    } rows[] = {
        {"the task dialog", [] { ShowMessage(u"first"); }, "task"},
        {"the dialog of our own",
         [] {
             detail::SetTaskDialogAllowed(false);
             ShowMessage(u"first");
             detail::SetTaskDialogAllowed(true);
         },
         "own"},
        {"the system's message box", [] { ShowErrorBox(u"first"); }, "system"},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        Window w;
        std::string kind;
        TTimer tick(nullptr);
        tick.Interval = 1;
        tick.OnTimer = [&](TObject*) {
            tick.Enabled = false;
            ShowErrorBox(u"second");
        };
        TwoBoxes boxes(w.hwnd(), [&](HWND box) {
            kind = GetDlgItem(box, detail::kOwnBoxTextId) ? "own"
                   : GetDlgItem(box, 0xFFFF)              ? "system"  // the message box's text
                                                          : "task";
            tick.Enabled = true;
        });
        row.open();
        boxes.check(w.hwnd());
        CHECK(kind == row.kind);
    }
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

// ---- assistive technology ------------------------------------------------------

VARIANT child(LONG id) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring wideOf(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Runs the loop until it has come to everything that was posted before.
void settle() {
    const UINT marker = WM_APP + 0x23;
    PostThreadMessageW(GetCurrentThreadId(), marker, 0, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0 && !(msg.message == marker && !msg.hwnd)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string take(BSTR b) {
    std::string s = b ? utf8(std::wstring(b, SysStringLen(b))) : "";
    SysFreeString(b);
    return s;
}

// The object a window serves for its client area, as a screen reader asks for
// it; or one that a question gave.
class Reader {
public:
    explicit Reader(HWND window) {
        const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
        REQUIRE(answer > 0);
        REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&acc_))));
        REQUIRE(acc_);
    }
    explicit Reader(IDispatch* object) {
        REQUIRE(object);
        REQUIRE(SUCCEEDED(object->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&acc_))));
        object->Release();
    }
    explicit Reader(IAccessible* object) : acc_(object) { REQUIRE(acc_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        if (acc_)
            acc_->Release();
    }
    IAccessible* operator->() const { return acc_; }
    IAccessible* get() const { return acc_; }

    std::string name(LONG id) const {
        BSTR b = nullptr;
        acc_->get_accName(child(id), &b);
        return take(b);
    }
    std::string description(LONG id) const {
        BSTR b = nullptr;
        acc_->get_accDescription(child(id), &b);
        return take(b);
    }
    LONG role(LONG id) const {
        VARIANT r{};
        acc_->get_accRole(child(id), &r);
        return r.vt == VT_I4 ? r.lVal : -1;
    }
    LONG state(LONG id) const {
        VARIANT s{};
        acc_->get_accState(child(id), &s);
        return s.vt == VT_I4 ? s.lVal : -1;
    }
    // The window it says it belongs to.
    HWND window() const {
        IOleWindow* w = nullptr;
        HWND h = nullptr;
        if (SUCCEEDED(acc_->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&w)))) {
            w->GetWindow(&h);
            w->Release();
        }
        return h;
    }

private:
    IAccessible* acc_ = nullptr;
};

// Child ids in reading order: the panel, the cards row by row, the button.
constexpr LONG kPanel = 1, kButton = 14;
LONG cardId(int row, int column) { return 2 + (row - 1) * 4 + (column - 1); }
const int kNumbers[12] = {1, 11, 10, 12, 6, 7, 8, 9, 2, 3, 4, 5};  // the cards' numbers row by row

// What a screen reader finds through the window's answer to WM_GETOBJECT:
// the panel's caption, the cards in reading order (graphics named by their
// place, described by what they show, pressed as the mouse clicks them) and
// the button; the window's own object above them, and the objects of the
// controls that have windows.
TEST_CASE("a screen reader finds the panel's caption, the twelve cards and the button") {
    PictureSet pictures;
    Window w;
    Reader acc(w.hwnd());
    LONG count = 0;
    REQUIRE(acc->get_accChildCount(&count) == S_OK);
    REQUIRE(count == 14);
    CHECK(acc.role(CHILDID_SELF) == ROLE_SYSTEM_CLIENT);
    CHECK(acc.name(CHILDID_SELF) == "Form1");
    CHECK(acc.window() == w.hwnd());
    CHECK(acc.role(kPanel) == ROLE_SYSTEM_STATICTEXT);
    CHECK(acc.name(kPanel) == "MEMORY GAME - JOGO DA MEMORIA");
    CHECK((acc.state(kPanel) & STATE_SYSTEM_READONLY) != 0);
    for (LONG id = 2; id <= 13; ++id) {
        const int r = int(id - 2) / 4 + 1, c = int(id - 2) % 4 + 1;
        INFO("child " << id);
        CHECK(acc.role(id) == ROLE_SYSTEM_GRAPHIC);
        CHECK(acc.name(id) == "row " + std::to_string(r) + ", card " + std::to_string(c));
        CHECK(acc.description(id) == "empty");
        CHECK(acc.state(id) == 0);
        BSTR action = nullptr;
        CHECK(acc->get_accDefaultAction(child(id), &action) == S_FALSE);  // not in play before a deal
        CHECK(action == nullptr);
        // Where it is on the screen, and found there.
        TImage* card = Cards[kNumbers[id - 2]];
        LONG x, y, cx, cy;
        REQUIRE(acc->accLocation(&x, &y, &cx, &cy, child(id)) == S_OK);
        POINT corner{card->GetLeft(), card->GetTop()};
        ClientToScreen(w.hwnd(), &corner);
        CHECK((x == corner.x && y == corner.y && cx == 121 && cy == 127));
        VARIANT hit{};
        CHECK(acc->accHitTest(x + 60, y + 60, &hit) == S_OK);
        CHECK((hit.vt == VT_I4 && hit.lVal == id));
    }
    CHECK(acc.role(kButton) == ROLE_SYSTEM_PUSHBUTTON);
    CHECK(acc.name(kButton) == "New Game");
    CHECK((acc.state(kButton) & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED)) ==
          (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED));

    // Above it, the window's own object; the panel and the button, which are
    // windows, are objects of their own; the cards are simple elements.
    IDispatch* parent = nullptr;
    REQUIRE(acc->get_accParent(&parent) == S_OK);
    CHECK(Reader(parent).window() == w.hwnd());
    const struct {
        LONG id;
        HRESULT result;
        HWND window;  // of the object given
    } children[] = {
        {kPanel, S_OK, HwndOf(*w.form->Panel1)}, {cardId(1, 1), S_FALSE, nullptr}, {cardId(3, 4), S_FALSE, nullptr},
        {kButton, S_OK, HwndOf(*w.form->Button1)}, {CHILDID_SELF, E_INVALIDARG, nullptr}, {15, E_INVALIDARG, nullptr},
    };
    for (const auto& row : children) {
        INFO("child " << row.id);
        IDispatch* object = nullptr;
        CHECK(acc->get_accChild(child(row.id), &object) == row.result);
        if (row.window) {
            REQUIRE(object);
            CHECK(Reader(object).window() == row.window);
        } else {
            CHECK(!object);
        }
    }

    // The focus is on the button while the window is active; nowhere once it
    // is minimized, whether the window manager has focused the window or not;
    // on the button again once it is restored.
    VARIANT focus{};
    CHECK(acc->get_accFocus(&focus) == S_OK);
    CHECK((focus.vt == VT_I4 && focus.lVal == kButton));
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    CHECK(GetFocus() == nullptr);
    CHECK(acc->get_accFocus(&focus) == S_FALSE);
    CHECK(focus.vt == VT_EMPTY);
    ShowWindow(w.hwnd(), SW_RESTORE);
    CHECK(GetFocus() == HwndOf(*w.form->Button1));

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
    REQUIRE(acc->accDoDefaultAction(child(kButton)) == S_OK);
    REQUIRE(pumpUntil([&] { return told.size() == 12; }, 5000));
    CHECK(Cards[1]->Tag != 0);
    for (LONG id = 2; id <= 13; ++id)
        CHECK(acc.description(id) == "face down");
    told.clear();
    REQUIRE(acc->accDoDefaultAction(child(cardId(2, 2))) == S_OK);
    REQUIRE(pumpUntil([&] { return !told.empty(); }, 5000));
    CHECK(ClickCount == 1);
    CHECK(FirstCard == w.form->Image7);
    CHECK(acc.description(cardId(2, 2)) == "images (" + std::to_string(w.form->Image7->Tag) + ")");
    CHECK(told == std::vector<LONG>{cardId(2, 2)});
    UnhookWinEvent(hook);
    changes = nullptr;
}

// Arrows by place on the form (the panel above the grid, the button right of
// its first two rows), next and previous in reading order, the first and last
// child from the client area itself; nothing past an edge.
TEST_CASE("a screen reader moves by rows and columns, and by reading order") {
    Window w;
    Reader acc(w.hwnd());
    const struct {
        const char* what;
        LONG from, direction;
        HRESULT result;
        LONG to;
    } rows[] = {
        {"down from row 1, card 1", cardId(1, 1), NAVDIR_DOWN, S_OK, cardId(2, 1)},
        {"down from row 2, card 3", cardId(2, 3), NAVDIR_DOWN, S_OK, cardId(3, 3)},
        {"down from row 3", cardId(3, 2), NAVDIR_DOWN, S_FALSE, 0},
        {"up from row 3, card 4", cardId(3, 4), NAVDIR_UP, S_OK, cardId(2, 4)},
        {"up from row 1 to the panel", cardId(1, 3), NAVDIR_UP, S_OK, kPanel},
        {"up from the panel", kPanel, NAVDIR_UP, S_FALSE, 0},
        {"down from the panel to the first card", kPanel, NAVDIR_DOWN, S_OK, cardId(1, 1)},
        {"right from row 2, card 1", cardId(2, 1), NAVDIR_RIGHT, S_OK, cardId(2, 2)},
        {"right from row 1, card 4 to the button", cardId(1, 4), NAVDIR_RIGHT, S_OK, kButton},
        {"right from row 2, card 4 to the button", cardId(2, 4), NAVDIR_RIGHT, S_OK, kButton},
        {"right from row 3, card 4", cardId(3, 4), NAVDIR_RIGHT, S_FALSE, 0},
        {"left from row 1, card 2", cardId(1, 2), NAVDIR_LEFT, S_OK, cardId(1, 1)},
        {"left from row 2, card 1", cardId(2, 1), NAVDIR_LEFT, S_FALSE, 0},
        {"left from the button, beside two rows: the first of them", kButton, NAVDIR_LEFT, S_OK, cardId(1, 4)},
        {"up from the button", kButton, NAVDIR_UP, S_OK, kPanel},
        {"down from the button", kButton, NAVDIR_DOWN, S_FALSE, 0},
        {"next from the panel", kPanel, NAVDIR_NEXT, S_OK, cardId(1, 1)},
        {"next from the end of row 1", cardId(1, 4), NAVDIR_NEXT, S_OK, cardId(2, 1)},
        {"next from the last card", cardId(3, 4), NAVDIR_NEXT, S_OK, kButton},
        {"next from the button", kButton, NAVDIR_NEXT, S_FALSE, 0},
        {"previous from row 2, card 1", cardId(2, 1), NAVDIR_PREVIOUS, S_OK, cardId(1, 4)},
        {"previous from the panel", kPanel, NAVDIR_PREVIOUS, S_FALSE, 0},
        {"the first child", CHILDID_SELF, NAVDIR_FIRSTCHILD, S_OK, kPanel},
        {"the last child", CHILDID_SELF, NAVDIR_LASTCHILD, S_OK, kButton},
        {"a card's first child", cardId(1, 1), NAVDIR_FIRSTCHILD, S_FALSE, 0},
        {"next from the client area (its window's to tell)", CHILDID_SELF, NAVDIR_NEXT, S_FALSE, 0},
        {"no such direction", cardId(1, 1), 99, E_INVALIDARG, 0},
        {"no such child", 15, NAVDIR_NEXT, E_INVALIDARG, 0},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        VARIANT end{};
        end.vt = VT_I2;  // overwritten whatever the answer
        CHECK(acc->accNavigate(row.direction, child(row.from), &end) == row.result);
        if (row.to) {
            CHECK(end.vt == VT_I4);
            CHECK(end.lVal == row.to);
        } else {
            CHECK(end.vt == VT_EMPTY);
        }
    }
}

// Running out of memory where the system calls the program (a window's
// message, a late-bound call, a screen reader's call, a font enumeration)
// raises nothing into the system: a window's handling shows the error box, as
// an event handler's failure does; a client's call is answered E_OUTOFMEMORY;
// what fails inside the system's enumeration is raised once it has returned.
TEST_CASE("running out of memory where the system calls the program raises nothing into the system") {
    Window w;
    const HWND panel = HwndOf(*w.form->Panel1), button = HwndOf(*w.form->Button1);
    // An exception that went through the system would come out of its call.
    auto sent = [](const std::function<void()>& send) {
        try {
            send();
            return std::string("returned");
        } catch (const std::exception& e) {
            return std::string("raised through the system: ") + e.what();
        }
    };
    const struct {
        const char* what;
        std::function<void()> send;
    } messages[] = {
        {"the window's fonts refitted", [&] { SendMessageW(w.hwnd(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0); }},
        {"the panel printed", [&] {
             const Grab g(panel);  // WM_PRINTCLIENT
         }},
        {"the panel painted", [&] {
             InvalidateRect(panel, nullptr, FALSE);
             UpdateWindow(panel);  // WM_PAINT, now
         }},
        {"the button told of a new theme", [&] { SendMessageW(button, WM_THEMECHANGED, 0, 0); }},
    };
    for (const auto& m : messages) {
        INFO(std::string(m.what));
        BoxCloser boxes(w.hwnd());
        failNextAllocation = true;
        CHECK(sent(m.send) == "returned");
        REQUIRE(!std::exchange(failNextAllocation, false));  // it allocated, and that failed
        REQUIRE(boxes.seen.size() == 1);
        CHECK(utf8(boxes.seen[0].message) == "Out of memory.");
        CHECK(boxes.seen[0].hasIcon);
    }
    // Painted whole again, and the paint that failed was ended: nothing of
    // the panel is left to paint.
    CHECK(!GetUpdateRect(panel, nullptr, FALSE));
    CHECK(Grab(panel).at(300, 0) == rgbOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    checkCaptionWhole(*w.form->Panel1, *w.form, true);
    checkCaptionWhole(*w.form->Button1, *w.form, true);

    Reader acc(w.hwnd());
    IDispatch* dispatch = nullptr;
    REQUIRE(acc->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch)) == S_OK);
    const struct {
        const char* what;
        std::function<HRESULT()> call;
    } calls[] = {
        {"the children counted", [&] { LONG n = 0; return acc->get_accChildCount(&n); }},
        {"a card's name", [&] { BSTR b = nullptr; return acc->get_accName(child(cardId(2, 3)), &b); }},
        {"a navigation", [&] { VARIANT end{}; return acc->accNavigate(NAVDIR_DOWN, child(cardId(1, 1)), &end); }},
        {"a point looked up", [&] {
             VARIANT hit{};
             const RECT r = windowRect(w.hwnd());
             return acc->accHitTest(r.left + 100, r.top + 200, &hit);
         }},
        {"a card's name, bound late", [&] {
             VARIANT argument = child(cardId(2, 3)), result{};
             DISPPARAMS params{&argument, nullptr, 1, 0};
             EXCEPINFO exception{};
             const HRESULT r = dispatch->Invoke(DISPID_ACC_NAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                                &params, &result, &exception, nullptr);
             return r == DISP_E_EXCEPTION ? exception.scode : r;  // the call's own failure, as the dispatcher tells it
         }},
    };
    for (const auto& c : calls) {
        INFO(std::string(c.what));
        failNextAllocation = true;
        HRESULT r = E_UNEXPECTED;
        try {
            r = c.call();
        } catch (const std::exception& e) {
            FAIL_CHECK("raised to the client: " << e.what());
        }
        const bool allocated = !std::exchange(failNextAllocation, false);
        REQUIRE(allocated);
        CHECK(r == E_OUTOFMEMORY);
    }
    dispatch->Release();
    LONG count = 0;
    CHECK(acc->get_accChildCount(&count) == S_OK);
    CHECK(count == 14);

    // The system's enumeration of its fonts, where any of the allocations
    // made while it runs (noting the faces, inside it) fails, one after the
    // other: each time raised to the caller once the system has returned (or
    // done without, as a sort does without its buffer), and no list kept of
    // what had been enumerated, which the next ask makes whole.
    TFont font;
    font.Name = u"Nueva Std Cond";
    font.Charset = BALTIC_CHARSET;  // enumerated by nothing else here
    auto names = [](const std::vector<detail::Face>& faces) {
        std::string all;
        for (const detail::Face& f : faces)
            all += utf8(f.family) + "; ";
        return all;
    };
    std::vector<std::pair<int, std::string>> unraised;  // the allocation that failed, and what was answered
    int failures = 0;
    for (;; ++failures) {
        allocationsBeforeFailure = failures;
        std::string answered;
        bool raised = false;
        try {
            answered = names(detail::Fonts().Unclassified(detail::FaceKind::CondensedSans, font));
        } catch (const std::bad_alloc&) {
            raised = true;
        }
        const bool reached = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        failNextAllocation = false;
        if (!reached)
            break;  // as many allocations as that: the enumeration went through
        if (!raised)
            unraised.push_back({failures, answered});
    }
    MESSAGE("the enumeration and what notes it allocated " << failures << " times");
    CHECK(failures > 2);  // inside the enumeration too
    const std::string whole = names(detail::Fonts().Unclassified(detail::FaceKind::CondensedSans, font));
    for (const auto& [failed, answered] : unraised) {
        INFO("allocation " << failed << " failed, and nothing was raised");
        CHECK(answered == whole);
    }
    const auto listed = [&] {
        std::size_t n = 0;
        for (bool other : {false, true})
            n += detail::Fonts().OfKind(detail::FaceKind::CondensedSans, font, other).size();
        return n + detail::Fonts().Unclassified(detail::FaceKind::CondensedSans, font).size();
    };
    const std::size_t faces = listed();
    MESSAGE(faces << " faces for text in the Baltic character set");
    CHECK(faces > 0);
}

// A point lookup goes by the window under the point: the panel is a window of
// its own, and answers for its caption itself.
TEST_CASE("a point on the panel finds its caption; a point on a card finds the card") {
    Window w;
    const HWND panel = HwndOf(*w.form->Panel1);
    const struct {
        const char* what;
        POINT at;  // in the form's client area
        HWND window;
        LONG id, role;
        std::string name;
    } rows[] = {
        {"the panel", {349, 36}, panel, CHILDID_SELF, ROLE_SYSTEM_STATICTEXT, "MEMORY GAME - JOGO DA MEMORIA"},
        {"row 2, card 3", {282 + 60, 247 + 60}, w.hwnd(), cardId(2, 3), ROLE_SYSTEM_GRAPHIC, "row 2, card 3"},
        {"the background", {700, 500}, w.hwnd(), CHILDID_SELF, ROLE_SYSTEM_CLIENT, "Form1"},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        POINT p = row.at;
        ClientToScreen(w.hwnd(), &p);
        IAccessible* found = nullptr;
        VARIANT id{};
        REQUIRE(AccessibleObjectFromPoint(p, &found, &id) == S_OK);
        Reader object(found);
        CHECK(object.window() == row.window);
        REQUIRE(id.vt == VT_I4);
        CHECK(id.lVal == row.id);
        CHECK(object.role(id.lVal) == row.role);
        CHECK(object.name(id.lVal) == row.name);
    }
    // The panel's own object: its place, its state, nothing inside it.
    Reader caption(panel);
    LONG x, y, cx, cy, count = -1;
    REQUIRE(caption->accLocation(&x, &y, &cx, &cy, child(CHILDID_SELF)) == S_OK);
    const RECT frame = windowRect(panel);
    CHECK((x == frame.left && y == frame.top && cx == frame.right - frame.left && cy == 73));
    CHECK(caption.state(CHILDID_SELF) == STATE_SYSTEM_READONLY);
    CHECK(caption->get_accChildCount(&count) == S_OK);
    CHECK(count == 0);
    CHECK(caption->accDoDefaultAction(child(CHILDID_SELF)) == DISP_E_MEMBERNOTFOUND);
    IDispatch* parent = nullptr;
    REQUIRE(caption->get_accParent(&parent) == S_OK);
    CHECK(Reader(parent).window() == panel);
}

// While the window is minimized what it holds is invisible; while a box is
// open it is unavailable, and a screen reader is told of each change.
TEST_CASE("the window's parts are invisible while it is minimized and unavailable while a box is open; the reader is told") {
    Window w;
    Reader acc(w.hwnd());
    const LONG ids[] = {CHILDID_SELF, kPanel, cardId(1, 1), cardId(3, 4), kButton};
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    for (LONG id : ids)
        CHECK((acc.state(id) & STATE_SYSTEM_INVISIBLE) != 0);
    ShowWindow(w.hwnd(), SW_RESTORE);
    for (LONG id : ids)
        CHECK((acc.state(id) & STATE_SYSTEM_INVISIBLE) == 0);

    static std::vector<std::pair<LONG, bool>>* told = nullptr;  // child id, and the window enabled then
    static HWND form = nullptr;
    std::vector<std::pair<LONG, bool>> changes;
    told = &changes;
    form = w.hwnd();
    const HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr,
        [](HWINEVENTHOOK, DWORD, HWND h, LONG object, LONG id, DWORD, DWORD) {
            if (h == form && object == OBJID_CLIENT && told)
                told->push_back({id, IsWindowEnabled(h) != 0});
        },
        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    std::vector<LONG> whileOpen;
    std::vector<std::pair<LONG, bool>> toldWhileOpen;
    BoxCloser boxes(w.hwnd(), [&](HWND) {
        pumpUntil([&] { return changes.size() >= 15; }, 5000);
        toldWhileOpen = changes;
        for (LONG id : ids)
            whileOpen.push_back(acc.state(id));
    });
    ShowMessage(u"x");
    REQUIRE(pumpUntil([&] { return changes.size() >= 30; }, 5000));
    UnhookWinEvent(hook);
    told = nullptr;
    REQUIRE(boxes.seen.size() == 1);
    REQUIRE(whileOpen.size() == std::size(ids));
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        INFO("child " << ids[i]);
        CHECK((whileOpen[i] & STATE_SYSTEM_UNAVAILABLE) != 0);
        CHECK((acc.state(ids[i]) & STATE_SYSTEM_UNAVAILABLE) == 0);
    }
    // Each of the fourteen and the client area, when the box opened and again
    // when it closed.
    REQUIRE(changes.size() == 30);
    for (LONG id = CHILDID_SELF; id <= 14; ++id) {
        INFO("child " << id);
        CHECK(std::count(toldWhileOpen.begin(), toldWhileOpen.end(), std::pair{id, false}) == 1);
        CHECK(std::count(changes.begin(), changes.end(), std::pair{id, true}) == 1);
    }
}

// A press through the screen reader is the client's call into the game: it
// returns at once, and what the press opens comes after, from the loop.
TEST_CASE("a press through the screen reader returns at once; the box it opens comes after") {
    const struct {
        const char* what;
        std::function<LONG(TForm1&)> prepare;  // -> the child to press
        std::wstring message;
    } rows[] = {
        {"New Game with the back picture gone: the error box",
         [](TForm1&) {
             DeleteFileW(PictureSet::path(L"imagem.bmp").c_str());
             return kButton;
         },
         L"Cannot open file \"C:\\imagens\\imagem.bmp\". " + wideOf(systemText(ERROR_FILE_NOT_FOUND)) + L"."},
        {"the last card of the sixth pair: the win box",
         [](TForm1& f) {
             f.Button1Click(f.Button1);
             for (int v = 1; v <= 5; ++v) {
                 TImage* a = rules::cardWith(v);
                 click(a);
                 click(rules::cardWith(v, a));
             }
             TImage* a = rules::cardWith(6);
             click(a);
             return detail::AccessibleChildId(*rules::cardWith(6, a));
         },
         L"PARAB\u00C9NS, vc venceu!!!!"},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        PictureSet pictures;
        Window w;
        Reader acc(w.hwnd());
        const LONG id = row.prepare(*w.form);
        bool calling = false, openedDuringCall = false;
        BoxCloser boxes(w.hwnd(), [&](HWND) { openedDuringCall = calling; });
        calling = true;
        const HRESULT result = acc->accDoDefaultAction(child(id));
        calling = false;
        CHECK(result == S_OK);
        CHECK(boxes.seen.empty());  // nothing of it ran inside the call
        REQUIRE(pumpUntil([&] { return !boxes.seen.empty(); }, 5000));
        CHECK(!openedDuringCall);
        CHECK(boxes.seen[0].has(row.message));
        CHECK(boxes.seen[0].ownerDisabled);
    }
}

// UI Automation's answer for a part that is there and cannot be used now.
constexpr HRESULT kNotEnabled = HRESULT(0x80040200);

// What a screen reader's press of the form's child `id` answers: a card out of
// play offers none; else, while a box is open, no part is enabled.
std::string pressAnswer(LONG id, bool boxOpen) {
    const std::vector<TControl*> children = AccessibleChildren(*Form1);
    const auto* image = dynamic_cast<const TImage*>(children.at(std::size_t(id - 1)));
    if (image && image->Tag == 0)
        return std::to_string(DISP_E_MEMBERNOTFOUND);
    return std::to_string(boxOpen ? kNotEnabled : S_OK);
}

// A press does nothing while a box is open, as a click does nothing then:
// neither one asked while it is open (nor after it closes), which the client
// is told has failed, nor one asked before it opened that the box's own loop
// comes to.
TEST_CASE("a press through the screen reader does nothing while a box is open") {
    PictureSet pictures;
    const struct {
        const char* what;
        LONG id;
        bool askedWhileOpen;
    } rows[] = {
        {"a card, asked while the box is open", cardId(2, 3), true},
        {"a card, asked before the box opened", cardId(2, 3), false},
        {"New Game, asked while the box is open", kButton, true},
        {"New Game, asked before the box opened", kButton, false},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        Window w;
        Reader acc(w.hwnd());
        w.form->Button1Click(w.form->Button1);
        const std::vector<std::int32_t> dealt = [] {
            std::vector<std::int32_t> tags;
            for (int n = 1; n <= 12; ++n)
                tags.push_back(Cards[n]->Tag);
            return tags;
        }();
        int newGames = 0;
        const TNotifyEvent deal = w.form->Button1->OnClick;
        w.form->Button1->OnClick = [&](TObject* s) {
            ++newGames;
            deal(s);
        };
        HRESULT result = E_UNEXPECTED;
        BoxCloser boxes(w.hwnd(), [&](HWND) {
            if (row.askedWhileOpen)
                result = acc->accDoDefaultAction(child(row.id));
        });
        if (!row.askedWhileOpen)
            result = acc->accDoDefaultAction(child(row.id));
        ShowMessage(u"x");
        REQUIRE(boxes.seen.size() == 1);
        settle();  // and whatever was posted meanwhile
        CHECK(result == (row.askedWhileOpen ? kNotEnabled : S_OK));
        CHECK(ClickCount == 0);
        CHECK(FirstCard == nullptr);
        CHECK(newGames == 0);
        for (int n = 1; n <= 12; ++n)
            CHECK(Cards[n]->Tag == dealt[std::size_t(n - 1)]);
    }
}

// A screen reader acts while another window is active, as it usually is: the
// button's press is the cards' own, posted to the form, and New Game deals
// without activating the window or taking the keyboard or the mouse (a
// BM_CLICK presses the button with the mouse, which does all three, and may
// fail while the window is not active).
TEST_CASE("a press of New Game through the screen reader deals, and takes neither the focus nor the mouse") {
    PictureSet pictures;
    Window w;
    Reader acc(w.hwnd());
    const HWND elsewhere = CreateWindowExW(0, L"Static", L"elsewhere", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                           nullptr, nullptr, nullptr);
    ShowWindow(elsewhere, SW_SHOWNORMAL);
    SetForegroundWindow(elsewhere);
    REQUIRE(pumpUntil([&] { return GetActiveWindow() == elsewhere; }));
    int newGames = 0;
    const TNotifyEvent deal = w.form->Button1->OnClick;
    w.form->Button1->OnClick = [&](TObject* s) {
        ++newGames;
        deal(s);
    };
    CHECK(acc->accDoDefaultAction(child(kButton)) == S_OK);
    CHECK(newGames == 0);  // posted: nothing of it ran inside the call
    settle();
    CHECK(newGames == 1);
    CHECK(Cards[1]->Tag != 0);
    CHECK(GetActiveWindow() == elsewhere);
    CHECK(GetFocus() != HwndOf(*w.form->Button1));
    CHECK(GetCapture() == nullptr);
    CHECK((SendMessageW(HwndOf(*w.form->Button1), BM_GETSTATE, 0, 0) & BST_PUSHED) == 0);
    DestroyWindow(elsewhere);
}

// Late-bound clients (scripts, some screen readers' add-ons) call through
// IDispatch and pass the child as they have it: a 16-bit number, a reference
// to a variant, or not at all. Each method takes it as the system's own
// objects do; a missing or empty child is the object itself.
TEST_CASE("a late-bound client's child is taken however it is passed, by every method") {
    Window w;
    Reader acc(w.hwnd());
    IDispatch* dispatch = nullptr;
    REQUIRE(acc->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch)) == S_OK);
    VARIANT i4 = child(cardId(1, 1)), self4 = child(CHILDID_SELF);
    auto i2 = [](SHORT id) {
        VARIANT v{};
        v.vt = VT_I2;
        v.iVal = id;
        return v;
    };
    auto byReference = [](VARIANT* to) {
        VARIANT v{};
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = to;
        return v;
    };
    VARIANT card2 = i2(SHORT(cardId(1, 1))), self2 = i2(CHILDID_SELF);
    VARIANT missing{};
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT empty{};  // VT_EMPTY
    const struct {
        const char* what;
        std::vector<VARIANT> arguments;
        const char* name;
    } rows[] = {
        {"a 32-bit number", {i4}, "row 1, card 1"},
        {"a 32-bit number, the object itself", {self4}, "Form1"},
        {"a 16-bit number", {card2}, "row 1, card 1"},
        {"a 16-bit number, the object itself", {self2}, "Form1"},
        {"a reference to a variant holding a 32-bit number", {byReference(&i4)}, "row 1, card 1"},
        {"a reference to a variant holding a 16-bit number", {byReference(&card2)}, "row 1, card 1"},
        {"left out", {}, "Form1"},
        {"passed as missing", {missing}, "Form1"},
        {"empty", {empty}, "Form1"},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.what));
        std::vector<VARIANT> arguments = row.arguments;
        DISPPARAMS params{arguments.data(), nullptr, UINT(arguments.size()), 0};
        VARIANT result{};
        EXCEPINFO exception{};
        UINT wrong = 0;
        REQUIRE(dispatch->Invoke(DISPID_ACC_NAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result,
                                 &exception, &wrong) == S_OK);
        REQUIRE(result.vt == VT_BSTR);
        CHECK(take(result.bstrVal) == row.name);
        // And called on the interface itself, as the system's dispatcher calls it.
        if (!row.arguments.empty()) {
            BSTR b = nullptr;
            CHECK(acc->get_accName(row.arguments[0], &b) == S_OK);
            CHECK(take(b) == row.name);
        }
    }
    // What is none: a text, or an error other than a missing argument.
    VARIANT text{};
    text.vt = VT_BSTR;
    VARIANT failure{};
    failure.vt = VT_ERROR;
    failure.scode = E_FAIL;
    for (const VARIANT& v : {text, failure}) {
        BSTR b = nullptr;
        CHECK(acc->get_accName(v, &b) == E_INVALIDARG);
    }
    dispatch->Release();

    // Every method that takes a child, given card 1 as a reference to a
    // 16-bit number's variant.
    VARIANT card = byReference(&card2);
    BSTR b = nullptr;
    VARIANT v{};
    LONG x, y, cx, cy;
    CHECK(acc->get_accDescription(card, &b) == S_OK);
    CHECK(take(b) == "empty");
    CHECK(acc->get_accRole(card, &v) == S_OK);
    CHECK((v.vt == VT_I4 && v.lVal == ROLE_SYSTEM_GRAPHIC));
    CHECK(acc->get_accState(card, &v) == S_OK);
    CHECK(v.vt == VT_I4);
    CHECK(acc->get_accValue(card, &b) == S_FALSE);
    CHECK(acc->get_accHelp(card, &b) == S_FALSE);
    CHECK(acc->get_accKeyboardShortcut(card, &b) == S_FALSE);
    LONG topic = -1;
    CHECK(acc->get_accHelpTopic(&b, card, &topic) == S_FALSE);
    CHECK(acc->accLocation(&x, &y, &cx, &cy, card) == S_OK);
    CHECK((cx == 121 && cy == 127));
    CHECK(acc->accNavigate(NAVDIR_RIGHT, card, &v) == S_OK);
    CHECK((v.vt == VT_I4 && v.lVal == cardId(1, 2)));
    IDispatch* object = nullptr;
    CHECK(acc->get_accChild(card, &object) == S_FALSE);  // a simple element
    CHECK(acc->accSelect(SELFLAG_TAKEFOCUS, card) == S_FALSE);
    PictureSet pictures;
    w.form->Button1Click(w.form->Button1);
    CHECK(acc->get_accDefaultAction(card, &b) == S_OK);  // in play now
    CHECK(take(b) == "Press");
    CHECK(acc->accDoDefaultAction(card) == S_OK);
    settle();
    CHECK(ClickCount == 1);
    CHECK(FirstCard == w.form->Image1);
}

// What every client may count on: E_POINTER for a missing out-parameter, no
// answer for a child that is not there, late binding through the interface's
// type information, and the objects let go of when their form goes, also by a
// client that asked and never took what it was given.
TEST_CASE("null out-parameters, unknown children, late binding, and the objects let go with the form") {
    const int before = detail::LiveAccessibleObjects();
    auto w = std::make_unique<Window>();
    auto acc = std::make_unique<Reader>(w->hwnd());
    IAccessible* a = acc->get();
    const VARIANT self = child(CHILDID_SELF);
    const struct {
        const char* what;
        std::function<HRESULT()> call;
    } nulls[] = {
        {"get_accParent", [&] { return a->get_accParent(nullptr); }},
        {"get_accChildCount", [&] { return a->get_accChildCount(nullptr); }},
        {"get_accChild", [&] { return a->get_accChild(child(2), nullptr); }},
        {"get_accName", [&] { return a->get_accName(self, nullptr); }},
        {"get_accValue", [&] { return a->get_accValue(self, nullptr); }},
        {"get_accDescription", [&] { return a->get_accDescription(self, nullptr); }},
        {"get_accRole", [&] { return a->get_accRole(self, nullptr); }},
        {"get_accState", [&] { return a->get_accState(self, nullptr); }},
        {"get_accHelp", [&] { return a->get_accHelp(self, nullptr); }},
        {"get_accHelpTopic, its file", [&] { LONG t; return a->get_accHelpTopic(nullptr, self, &t); }},
        {"get_accHelpTopic, its topic", [&] { BSTR f; return a->get_accHelpTopic(&f, self, nullptr); }},
        {"get_accKeyboardShortcut", [&] { return a->get_accKeyboardShortcut(self, nullptr); }},
        {"get_accFocus", [&] { return a->get_accFocus(nullptr); }},
        {"get_accSelection", [&] { return a->get_accSelection(nullptr); }},
        {"get_accDefaultAction", [&] { return a->get_accDefaultAction(self, nullptr); }},
        {"accLocation", [&] { LONG v; return a->accLocation(&v, &v, nullptr, &v, self); }},
        {"accNavigate", [&] { return a->accNavigate(NAVDIR_NEXT, child(2), nullptr); }},
        {"accHitTest", [&] { return a->accHitTest(0, 0, nullptr); }},
        {"GetTypeInfoCount", [&] { return a->GetTypeInfoCount(nullptr); }},
        {"QueryInterface", [&] { return a->QueryInterface(__uuidof(IAccessible), nullptr); }},
    };
    for (const auto& row : nulls) {
        INFO(std::string(row.what));
        CHECK(row.call() == E_POINTER);
    }
    for (LONG id : {-1L, 15L}) {
        INFO("child " << id);
        BSTR b = nullptr;
        VARIANT v{};
        CHECK(a->get_accName(child(id), &b) == E_INVALIDARG);
        CHECK(a->get_accState(child(id), &v) == E_INVALIDARG);
        CHECK(a->accDoDefaultAction(child(id)) == E_INVALIDARG);
    }
    VARIANT notANumber{};
    notANumber.vt = VT_BSTR;
    BSTR b = nullptr;
    CHECK(a->get_accName(notANumber, &b) == E_INVALIDARG);

    // Late binding: the names of the interface's members, and a call by name.
    UINT infos = 0;
    REQUIRE(a->GetTypeInfoCount(&infos) == S_OK);
    REQUIRE(infos == 1);  // the system registers the interface's type library (Wine too)
    IDispatch* dispatch = nullptr;
    REQUIRE(a->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch)) == S_OK);
    OLECHAR name[] = L"accName";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    REQUIRE(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) == S_OK);
    CHECK(id == DISPID_ACC_NAME);
    VARIANT argument = child(cardId(2, 4)), result{};
    DISPPARAMS params{&argument, nullptr, 1, 0};
    REQUIRE(dispatch->Invoke(DISPID_ACC_NAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result,
                             nullptr, nullptr) == S_OK);
    REQUIRE(result.vt == VT_BSTR);
    CHECK(take(result.bstrVal) == "row 2, card 4");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    REQUIRE(dispatch->Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                             nullptr, nullptr) == S_OK);
    CHECK((result.vt == VT_I4 && result.lVal == 14));
    dispatch->Release();

    // A client that asks and never takes the object (it went away, say):
    // what it was given is let go of with the form, as is what this one holds.
    SendMessageW(w->hwnd(), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    SendMessageW(HwndOf(*w->form->Panel1), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    CHECK(detail::LiveAccessibleObjects() == before + 2);
    w.reset();
    LONG count = 0;
    CHECK(a->get_accChildCount(&count) == CO_E_OBJNOTCONNECTED);
    CHECK(acc->window() == nullptr);
    CHECK(detail::LiveAccessibleObjects() == before + 1);  // this one's, until it lets go
    acc.reset();
    CHECK(detail::LiveAccessibleObjects() == before);
}

// The real program, started by this process as a launcher starts it.
class Program {
public:
    explicit Program(WORD show, const std::wstring& file = exe()) {
        std::wstring line = L"\"" + file + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = show;
        REQUIRE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
        // Its window is up once it waits for input.
        REQUIRE(WaitForInputIdle(pi_.hProcess, 60000) == 0);
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                auto* self = reinterpret_cast<Program*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                wchar_t cls[32] = {};
                GetClassNameW(h, cls, 32);
                if (pid == self->pi_.dwProcessId && std::wstring(cls) == L"MemoryGameForm")
                    self->form_ = h;
                return !self->form_;
            },
            reinterpret_cast<LPARAM>(this));
        REQUIRE(form_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (form_)
            close();
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    static std::wstring exe() {
        const std::string e = std::getenv("MEMORYGAME_EXE");
        return std::wstring(e.begin(), e.end());
    }
    HWND form() const { return form_; }
    DWORD process() const { return pi_.dwProcessId; }
    DWORD thread() const { return pi_.dwThreadId; }
    // Closed as its close box closes it: its exit code.
    DWORD close() {
        PostMessageW(form_, WM_CLOSE, 0, 0);
        form_ = nullptr;
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(pi_.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(pi_.hProcess, 1);
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    // Its answer to WM_GETOBJECT, from this process.
    LRESULT askObject() const {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(form_, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT), SMTO_ABORTIFHUNG, 30000, &answer))
            return 0;
        return LRESULT(answer);
    }
    // The object it serves, as this process holds it.
    IAccessible* object() const {
        const LRESULT answer = askObject();
        REQUIRE(answer > 0);
        IAccessible* served = nullptr;
        REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&served))));
        return served;
    }

private:
    PROCESS_INFORMATION pi_{};
    HWND form_ = nullptr;
};

// Run in a process of its own by the test below: a window that was never
// activated, with the application initialised as the program's start-up does
// it ("entered"), initialised again after a run has left the apartment
// ("again"), not initialised ("none"), or with the thread already in the
// multithreaded apartment ("multithreaded"). The apartment is entered at the
// first question, not on the way to the first frame.
TEST_CASE("a window never activated, in a process of its own" * doctest::skip(!std::getenv("MEMORYGAME_APARTMENT"))) {
    const std::string apartment = std::getenv("MEMORYGAME_APARTMENT");
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    auto inApartment = [&] { return CoGetApartmentType(&type, &qualifier); };
    resetGameState();
    TForm1 form(nullptr);
    detail::ShowForm(form, SW_SHOWMINNOACTIVE);
    const HWND h = HwndOf(form);
    REQUIRE(IsIconic(h));
    REQUIRE(GetActiveWindow() != h);
    auto ask = [&] { return SendMessageW(h, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT)); };
    // What the system answers where the window serves nothing.
    const LRESULT systemsOwn = DefWindowProcW(h, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    auto take = [](LRESULT answer) {
        IAccessible* served = nullptr;
        REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&served))));
        return served;
    };
    if (apartment == "multithreaded")
        REQUIRE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    if (apartment == "again") {
        // Asked twice, it is entered once, at the first question; a run
        // (straight through, with no main form) leaves it, and nothing is
        // served until the application is initialised again.
        Application->Initialize();
        Application->Initialize();
        CHECK(inApartment() == CO_E_NOTINITIALIZED);
        const LRESULT first = ask();
        REQUIRE(first > 0);
        take(first)->Release();
        CHECK(inApartment() == S_OK);
        Application->Run();
        CHECK(inApartment() == CO_E_NOTINITIALIZED);
        CHECK(ask() == systemsOwn);
    }
    if (apartment != "none")
        Application->Initialize();
    if (apartment != "multithreaded")
        CHECK(inApartment() == CO_E_NOTINITIALIZED);  // nothing of it on the way to the first frame
    const LRESULT answer = ask();
    if (apartment == "entered" || apartment == "again") {
        REQUIRE(answer > 0);
        REQUIRE(inApartment() == S_OK);
        CHECK((type == APTTYPE_MAINSTA || type == APTTYPE_STA));
        Reader acc(take(answer));
        CHECK(acc.name(kPanel) == "MEMORY GAME - JOGO DA MEMORIA");
        CHECK((acc.state(CHILDID_SELF) & STATE_SYSTEM_INVISIBLE) != 0);
    } else {
        // Not served: the system's own answer, not the failure. A thread in
        // the multithreaded apartment would have the object called from
        // other threads, which it is not made for.
        CHECK(answer == systemsOwn);
        CHECK(answer >= 0);
        if (apartment == "multithreaded") {
            REQUIRE(inApartment() == S_OK);
            CHECK(type == APTTYPE_MTA);
        } else {
            CHECK(inApartment() == CO_E_NOTINITIALIZED);
        }
    }
}

// Nothing sets up the thread's COM for a window that is never activated but
// the program's own start-up: such a window is read all the same.
TEST_CASE("a window that was never activated serves its object, in its process and to others" *
          doctest::skip(!std::getenv("MEMORYGAME_EXE"))) {
    ensureInitialized();
    for (const wchar_t* apartment : {L"entered", L"again", L"none", L"multithreaded"}) {
        INFO("in a process of its own, apartment " << utf8(std::wstring(apartment)));
        CHECK(runAlone(L"a window never activated*", L"MEMORYGAME_APARTMENT", apartment) == 0);
    }
    // The program itself, started minimized without activation, asked from here.
    Program game(SW_SHOWMINNOACTIVE);
    REQUIRE(IsIconic(game.form()));
    CHECK(GetForegroundWindow() != game.form());
    const LRESULT answer = game.askObject();
    MESSAGE("the program's answer to WM_GETOBJECT from another process: " << answer);
    REQUIRE(answer > 0);
    IAccessible* served = nullptr;
    REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&served))));
    {
        Reader acc(served);
        LONG count = 0;
        CHECK(acc->get_accChildCount(&count) == S_OK);
        CHECK(count == 14);
        CHECK(acc.name(cardId(3, 4)) == "row 3, card 4");
        CHECK((acc.state(CHILDID_SELF) & STATE_SYSTEM_INVISIBLE) != 0);
    }
    CHECK(game.close() == 0);
}

// A screen reader is another process: while its call runs it waits. A press
// that opens a box returns before the box is closed; the reader then hears
// that the window became unavailable.
TEST_CASE("a press from another process returns before the box it opens is closed" *
          doctest::skip(!std::getenv("MEMORYGAME_EXE"))) {
    ensureInitialized();
    PictureSet pictures;
    DeleteFileW(PictureSet::path(L"imagem.bmp").c_str());  // the deal fails: the error box
    Program game(SW_SHOWNORMAL);
    const LRESULT answer = game.askObject();
    REQUIRE(answer > 0);
    IAccessible* served = nullptr;
    REQUIRE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&served))));
    Reader acc(served);

    // The box is up once it has the focus. Should that come while the call
    // still waits, the box is closed from here, so that the call can end.
    static struct {
        HWND form;
        bool calling, openedDuringCall, toldUnavailable, toldAvailable;
        HWND box;
    } seen{};
    seen = {game.form(), false, false, false, false, nullptr};
    const HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_FOCUS, EVENT_OBJECT_STATECHANGE, nullptr,
        [](HWINEVENTHOOK, DWORD event, HWND h, LONG object, LONG id, DWORD, DWORD) {
            wchar_t cls[16] = {};
            const HWND root = GetAncestor(h, GA_ROOT);
            GetClassNameW(root, cls, 16);
            if (event == EVENT_OBJECT_FOCUS && lstrcmpW(cls, L"#32770") == 0 && !seen.box) {
                seen.box = root;
                seen.openedDuringCall = seen.calling;
                if (seen.calling)
                    PostMessageW(root, WM_COMMAND, IDOK, 0);
            } else if (event == EVENT_OBJECT_STATECHANGE && h == seen.form && object == OBJID_CLIENT &&
                       id == CHILDID_SELF) {
                (IsWindowEnabled(h) ? seen.toldAvailable : seen.toldUnavailable) = true;
            }
        },
        game.process(), 0, WINEVENT_OUTOFCONTEXT);
    seen.calling = true;
    const HRESULT result = acc->accDoDefaultAction(child(kButton));
    seen.calling = false;
    CHECK(result == S_OK);
    REQUIRE(pumpUntil([] { return seen.box && seen.toldUnavailable; }, 30000));
    CHECK(!seen.openedDuringCall);
    std::vector<std::wstring> texts;
    EnumChildWindows(
        seen.box,
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t t[256] = {};
            GetWindowTextW(h, t, 256);
            reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(t);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    const std::wstring expected =
        L"Cannot open file \"C:\\imagens\\imagem.bmp\". " + wideOf(systemText(ERROR_FILE_NOT_FOUND)) + L".";
    CHECK(std::find(texts.begin(), texts.end(), expected) != texts.end());
    // Closed by the player: available again.
    PostMessageW(seen.box, WM_COMMAND, IDOK, 0);
    CHECK(pumpUntil([] { return seen.toldAvailable; }, 30000));
    UnhookWinEvent(hook);
    CHECK(game.close() == 0);
}

// A screen reader is another process, which hooks the game's events out of
// context and reads the object each one names as it comes. A whole game,
// played through its presses and learnt as a blind player learns it, is heard
// card by card: the deal, each face, the two turned back (not the other cards
// in play, which the tick also gives the back picture), a pair found
// (unavailable, without a press, which does nothing if asked), the last pair
// before the win box. Nothing is heard of a card that did not change.
TEST_CASE("a screen reader in another process hears a whole game, of the cards that changed only" *
          doctest::skip(!std::getenv("MEMORYGAME_EXE"))) {
    ensureInitialized();
    PictureSet pictures;
    Program game(SW_SHOWNORMAL);
    Reader acc(game.object());

    struct Heard {
        DWORD event;
        LONG id;
        std::string description, action;
        LONG state;
    };
    static std::vector<Heard> heard;
    static const Reader* reader = nullptr;
    static HWND form = nullptr;
    heard.clear();
    reader = &acc;
    form = game.form();
    const HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_DEFACTIONCHANGE, nullptr,
        [](HWINEVENTHOOK, DWORD event, HWND h, LONG object, LONG id, DWORD, DWORD) {
            const bool card = id >= cardId(1, 1) && id <= cardId(3, 4);
            if (h != form || object != OBJID_CLIENT || !card ||
                (event != EVENT_OBJECT_STATECHANGE && event != EVENT_OBJECT_DESCRIPTIONCHANGE &&
                 event != EVENT_OBJECT_DEFACTIONCHANGE))
                return;
            // Noted before it is read: events that come while a read waits
            // are taken meanwhile, and come after this one.
            const std::size_t at = heard.size();
            heard.push_back({event, id, {}, {}, 0});
            BSTR action = nullptr;
            (*reader)->get_accDefaultAction(child(id), &action);
            const std::string description = reader->description(id);
            const LONG state = reader->state(id);
            heard[at].description = description;
            heard[at].action = take(action);
            heard[at].state = state;
        },
        game.process(), 0, WINEVENT_OUTOFCONTEXT);
    REQUIRE(hook);
    // Everything the game told before now: it told it before it answers.
    auto settled = [&] {
        LONG count = 0;
        acc->get_accChildCount(&count);
        settle();
    };
    auto press = [&](LONG id) {
        heard.clear();
        REQUIRE(acc->accDoDefaultAction(child(id)) == S_OK);
    };
    auto heardOf = [&](LONG id, DWORD event) {
        return std::count_if(heard.begin(), heard.end(), [&](const Heard& h) { return h.id == id && h.event == event; });
    };
    const std::string kPress = "Press";

    // The deal: each card's description and its press, no state.
    press(kButton);
    REQUIRE(pumpUntil([&] { return heard.size() >= 24; }, 30000));
    settled();
    CHECK(heard.size() == 24);
    for (LONG id = cardId(1, 1); id <= cardId(3, 4); ++id) {
        INFO("child " << id);
        CHECK(heardOf(id, EVENT_OBJECT_DESCRIPTIONCHANGE) == 1);
        CHECK(heardOf(id, EVENT_OBJECT_DEFACTIONCHANGE) == 1);
    }
    for (const Heard& h : heard)
        CHECK((h.description == "face down" && h.action == kPress && h.state == 0));

    std::map<LONG, std::string> faces;  // as heard
    std::set<LONG> found;
    // A card turned: its one change, and what it showed then.
    auto turn = [&](LONG id) {
        INFO("turning child " << id);
        press(id);
        REQUIRE(pumpUntil([&] { return heardOf(id, EVENT_OBJECT_DESCRIPTIONCHANGE) > 0; }, 30000));
        settled();
        const Heard h = heard.front();
        if (h.description.rfind("images (", 0) == 0)
            faces[id] = h.description.substr(0, h.description.find(','));
        return h;
    };
    auto faceUp = [&](const Heard& h) {
        CHECK(heard.size() == 1);
        CHECK(h.event == EVENT_OBJECT_DESCRIPTIONCHANGE);
        CHECK((h.state == 0 && h.action == kPress));
    };
    auto paired = [&](LONG a, LONG b) {
        INFO("the pair of children " << a << " and " << b);
        REQUIRE(pumpUntil([&] { return heard.size() >= 6; }, 30000));
        CHECK(heard.size() >= 6);
        for (std::size_t i = 0; i < 6 && i < heard.size(); ++i) {
            const Heard& h = heard[i];
            CHECK((h.id == a || h.id == b));
            CHECK(h.description == faces[a] + ", found");
            CHECK((h.state & STATE_SYSTEM_UNAVAILABLE) != 0);
            CHECK(h.action.empty());
        }
        for (LONG id : {a, b})
            for (DWORD e : {EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_DEFACTIONCHANGE})
                CHECK(std::count_if(heard.begin(), heard.begin() + std::min<std::ptrdiff_t>(6, heard.size()),
                                    [&](const Heard& h) { return h.id == id && h.event == e; }) == 1);
        found.insert(a);
        found.insert(b);
    };
    auto partnerOf = [&](LONG id) -> LONG {
        for (const auto& [other, face] : faces)
            if (other != id && !found.count(other) && face == faces[id])
                return other;
        return 0;
    };
    auto unknown = [&](LONG after) -> LONG {
        for (LONG id = after + 1; id <= cardId(3, 4); ++id)
            if (!faces.count(id) && !found.count(id))
                return id;
        return 0;
    };
    bool foundOnePressed = false;
    while (found.size() < 12) {
        // A pair known from what was heard, else a card not seen yet.
        LONG a = 0;
        for (const auto& [id, face] : faces)
            if (!found.count(id) && partnerOf(id)) {
                a = id;
                break;
            }
        if (!a)
            a = unknown(cardId(1, 1) - 1);
        REQUIRE(a);
        faceUp(turn(a));  // a first pick stays up: its face is heard
        REQUIRE(faces.count(a));
        LONG b = partnerOf(a);
        const bool known = b != 0;
        if (!b)
            b = unknown(a);
        REQUIRE(b);
        const bool last = found.size() == 10;
        press(b);
        if (known || (pumpUntil([&] { return !heard.empty(); }, 30000) && heard.front().description.find("found") != std::string::npos)) {
            faces[b] = faces[a];
            paired(b, a);
            if (last) {
                // The box comes after the pair is heard: then every card is unavailable.
                REQUIRE(pumpUntil([&] { return heard.size() >= 18; }, 30000));
                for (std::size_t i = 6; i < 18; ++i)
                    CHECK(heard[i].event == EVENT_OBJECT_STATECHANGE);
            } else if (!foundOnePressed) {
                // A found card offers no press; asked for one all the same, it says so.
                settled();
                heard.clear();
                CHECK(acc->accDoDefaultAction(child(a)) == DISP_E_MEMBERNOTFOUND);
                settled();
                CHECK(heard.empty());
                foundOnePressed = true;
            }
            continue;
        }
        // A mismatch: its face (unless it was down again before it was read),
        // then the tick turns back the two, and only they are heard.
        REQUIRE(!heard.empty());
        if (heard.front().description.rfind("images (", 0) == 0)
            faces[b] = heard.front().description;
        REQUIRE(pumpUntil([&] { return heardOf(a, EVENT_OBJECT_DESCRIPTIONCHANGE) == 1 && heardOf(b, EVENT_OBJECT_DESCRIPTIONCHANGE) == 2; }, 30000));
        settled();
        CHECK(heard.size() == 3);
        for (const Heard& h : std::vector<Heard>(heard.begin() + 1, heard.end()))
            CHECK((h.event == EVENT_OBJECT_DESCRIPTIONCHANGE && h.description == "face down" && h.action == kPress));
    }
    UnhookWinEvent(hook);
    reader = nullptr;
    // The win box, closed as its OK button closes it; then the game.
    static std::pair<DWORD, HWND> box;
    box = {game.process(), nullptr};
    EnumWindows(
        [](HWND h, LPARAM) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            if (pid == box.first && lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(h))
                box.second = h;
            return !box.second;
        },
        0);
    REQUIRE(box.second);
    PostMessageW(box.second, WM_COMMAND, IDOK, 0);
    CHECK(pumpUntil([&] { return !IsWindow(box.second); }, 30000));
    CHECK(game.close() == 0);
}

// The libraries the program uses that are not among the system's known DLLs
// (which the system always takes from its own folder) come from the system's
// folder: a file of the same name beside the program (a Downloads folder) is
// never loaded for one, at start-up (visual styles', which the common
// controls load too) or when a screen reader first asks (accessibility's).
// Wine prefers its own libraries; told to prefer files for a program (its
// per-program DllOverrides, which WINEDLLOVERRIDES sets for a process Wine
// starts from outside), it searches as Windows does, the program's folder
// first.
TEST_CASE("libraries planted beside the program are not taken for the system's" *
          doctest::skip(!std::getenv("MEMORYGAME_EXE") || !std::getenv("MEMORYGAME_PLANTED"))) {
    ensureInitialized();
    wchar_t temp[MAX_PATH];
    REQUIRE(GetTempPathW(MAX_PATH, temp));
    const std::wstring folder = std::wstring(temp) + L"planted-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring name = L"planted-memorygame.exe", program = folder + L"\\" + name,
                       settings = L"Software\\Wine\\AppDefaults\\" + name;
    // Nothing of it left behind, whatever the test comes to.
    const struct Cleaner {
        std::wstring folder, settings;
        ~Cleaner() {
            RegDeleteTreeW(HKEY_CURRENT_USER, settings.c_str());
            WIN32_FIND_DATAW found;
            const HANDLE all = FindFirstFileW((folder + L"\\*").c_str(), &found);
            for (BOOL more = all != INVALID_HANDLE_VALUE; more; more = FindNextFileW(all, &found))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            if (all != INVALID_HANDLE_VALUE)
                FindClose(all);
            RemoveDirectoryW(folder.c_str());
        }
    } cleaner{folder, settings};
    REQUIRE((CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS));
    const std::string planted = std::getenv("MEMORYGAME_PLANTED");
    const std::wstring from(planted.begin(), planted.end());
    REQUIRE(CopyFileW(Program::exe().c_str(), program.c_str(), FALSE));
    const wchar_t* const libraries[] = {L"uxtheme", L"oleacc"};
    for (const wchar_t* library : libraries)
        REQUIRE(CopyFileW((from + L"\\" + library + L"\\" + library + L".dll").c_str(),
                          (folder + L"\\" + library + L".dll").c_str(), FALSE));
    const wchar_t files[] = L"native,builtin";
    for (const wchar_t* library : libraries)
        REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, (settings + L"\\DllOverrides").c_str(), library, REG_SZ, files,
                                sizeof files) == ERROR_SUCCESS);
    {
        Program game(SW_SHOWNORMAL, program);
        CHECK(game.askObject() > 0);  // served, by the system's library
        CHECK(game.close() == 0);
    }
    for (const wchar_t* library : libraries) {
        INFO(utf8(std::wstring(library)) << ".dll");
        CHECK(GetFileAttributesW((folder + L"\\" + library + L".dll.loaded").c_str()) == INVALID_FILE_ATTRIBUTES);
    }
}

// The program file imports only the system's known DLLs, which the system
// loads from its own folder whatever lies beside the program; every other
// library it uses is loaded at run time from the system's folder. These are
// known on every Windows from 7 to 11; the system's own loader, ntdll, is
// always its own.
TEST_CASE("the program file imports only the system's known DLLs" * doctest::skip(!std::getenv("MEMORYGAME_EXE"))) {
    std::ifstream in(utf8(Program::exe()), std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = [&](std::size_t offset, std::size_t size) {
        REQUIRE(offset + size <= file.size());
        return file.data() + offset;
    };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0, sizeof dos), sizeof dos);
    REQUIRE(dos.e_magic == IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, at(std::size_t(dos.e_lfanew), sizeof nt), sizeof nt);
    REQUIRE(nt.Signature == IMAGE_NT_SIGNATURE);
    REQUIRE(nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    const std::size_t table = std::size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    std::memcpy(sections.data(), at(table, sections.size() * sizeof sections[0]), sections.size() * sizeof sections[0]);
    // Where an address of the loaded image lies in the file.
    auto fileOffset = [&](DWORD rva) -> std::size_t {
        for (const IMAGE_SECTION_HEADER& s : sections)
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        FAIL("an address outside every section: " << rva);
        return 0;
    };
    std::vector<std::string> imported;
    const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    REQUIRE(imports.VirtualAddress != 0);
    for (std::size_t d = fileOffset(imports.VirtualAddress);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, at(d, sizeof descriptor), sizeof descriptor);
        if (!descriptor.Name)
            break;
        std::string name(at(fileOffset(descriptor.Name), 1));
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
        imported.push_back(name);
    }
    const std::vector<std::string> known = {
        "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll",   "imagehlp.dll",
        "imm32.dll",    "kernel32.dll", "msctf.dll",  "msvcrt.dll",  "normaliz.dll", "nsi.dll",
        "ntdll.dll",    "ole32.dll",   "oleaut32.dll", "psapi.dll", "rpcrt4.dll",  "sechost.dll",
        "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",  "wldap32.dll", "ws2_32.dll",
    };
    std::string all;
    for (const std::string& name : imported)
        all += name + " ";
    MESSAGE("the program file imports " << all);
    CHECK(!imported.empty());
    for (const std::string& name : imported) {
        INFO(name << " is not one of the system's known DLLs: a file of that name beside the program is loaded for it");
        CHECK(std::find(known.begin(), known.end(), name) != known.end());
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

// A system colour changed for as long as it lives, as the player's desktop
// settings change it (a high-contrast theme, for one); put back after.
class SystemColour {
public:
    SystemColour(int index, COLORREF colour) : index_(index), before_(GetSysColor(index)) {
        REQUIRE(SetSysColors(1, &index_, &colour));
    }
    ~SystemColour() { SetSysColors(1, &index_, &before_); }
    SystemColour(const SystemColour&) = delete;
    SystemColour& operator=(const SystemColour&) = delete;

private:
    int index_;
    COLORREF before_;
};

// The colour a window shows at a point of its client area, once it has drawn
// what is due.
std::uint32_t onScreen(HWND h, int x, int y) {
    UpdateWindow(h);
    const HDC dc = GetDC(h);
    const std::uint32_t c = rgbOf(GetPixel(dc, x, y));
    ReleaseDC(h, dc);
    return c;
}

TEST_CASE("the form, the face round the button and the panel follow a change of the desktop's colours") {
    Window w;
    const HWND button = HwndOf(*w.form->Button1), panel = HwndOf(*w.form->Panel1);
    // What the button is given to fill round its face.
    auto roundButton = [&] {
        const HDC dc = GetDC(button);
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(w.hwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)));
        ReleaseDC(button, dc);
        LOGBRUSH lb{};
        GetObjectW(brush, sizeof lb, &lb);
        return rgbOf(lb.lbColor);
    };
    const COLORREF before = GetSysColor(COLOR_BTNFACE);
    const COLORREF changed = before == RGB(0x99, 0x33, 0x66) ? RGB(0x33, 0x99, 0x66) : RGB(0x99, 0x33, 0x66);
    for (const COLORREF face : {changed, before}) {
        INFO("button face " << std::hex << rgbOf(face));
        std::unique_ptr<SystemColour> set;
        if (face == changed)
            set = std::make_unique<SystemColour>(COLOR_BTNFACE, changed);
        REQUIRE(GetSysColor(COLOR_BTNFACE) == face);
        CHECK(roundButton() == rgbOf(face));
        // Below the panel, an empty card, inside the panel's bevel: as painted,
        // and on the screen.
        CHECK(Grab(w.hwnd()).at(10, 100) == rgbOf(face));
        CHECK(colourAt(w.form->Image7) == rgbOf(face));
        CHECK(Grab(panel).at(5, 5) == rgbOf(face));
        CHECK(onScreen(w.hwnd(), 10, 100) == rgbOf(face));
        CHECK(onScreen(panel, 5, 5) == rgbOf(face));
    }
}

// The height of a text in a font: its cell, leading included.
int textHeight(HFONT font) {
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

LONG characterHeight(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return -lf.lfHeight;
}

TEST_CASE("scaling the layout scales each place and size, the controls' fonts and the client size") {
    ensureInitialized();
    const struct {
        int M, D;
        RECT image1, button;  // left, top, width, height
        int panelHeight, buttonFont, panelFont, clientWidth, clientHeight;
    } rows[] = {
        {17, 13, {37, 149, 158, 166}, {722, 275, 137, 64}, 95, -31, -25, 913, 719},
        // Halves away from zero.
        {1, 2, {14, 57, 61, 64}, {276, 105, 53, 25}, 37, -12, -10, 349, 275},
    };
    for (const auto& row : rows) {
        INFO(row.M << "/" << row.D);
        resetGameState();
        TForm1 f(nullptr);
        f.ScaleBy(row.M, row.D);
        auto ltwh = [](const TControl& c) { return str(RECT{c.GetLeft(), c.GetTop(), c.GetLeft() + c.GetWidth(), c.GetTop() + c.GetHeight()}); };
        auto asRect = [](const RECT& r) { return str(RECT{r.left, r.top, r.left + r.right, r.top + r.bottom}); };
        CHECK(ltwh(*f.Image1) == asRect(row.image1));
        CHECK(ltwh(*f.Button1) == asRect(row.button));
        CHECK(f.ClientWidth == row.clientWidth);
        CHECK(f.ClientHeight == row.clientHeight);
        // The panel across the client's width, at the top.
        CHECK(ltwh(*f.Panel1) == str(RECT{0, 0, row.clientWidth, row.panelHeight}));
        CHECK(TFont(f.Button1->Font).Height == row.buttonFont);
        CHECK(TFont(f.Panel1->Font).Height == row.panelFont);
        CHECK(TFont(f.Font).Height == -11);  // the form's own is the caller's to scale
    }
}

// Run by wine_dpi_<n> in a prefix of its own whose screen is set to n pixels
// per inch (MEMORYGAME_DPI).
TEST_CASE("the layout follows the screen's density" * doctest::skip(!std::getenv("MEMORYGAME_DPI"))) {
    const int dpi = std::atoi(std::getenv("MEMORYGAME_DPI"));
    // Wine 10, as Windows 8.1 and later, tells a program that is not aware of
    // the density 96 and stretches its windows; aware, it is told the density,
    // as every program is on Windows 7 with XP-style scaling.
    SetProcessDPIAware();
    const HDC screen = GetDC(nullptr);
    REQUIRE(GetDeviceCaps(screen, LOGPIXELSY) == dpi);
    ReleaseDC(nullptr, screen);
    PictureSet pictures;
    PictureSet::write(PictureSet::path(L"small.bmp"), bmpfile::flat(0x00FF00, 20, 20));
    Window w;
    TForm1& f = *w.form;
    // The window font first, by the ratio of the densities.
    CHECK(TFont(f.Font).Height == MulDiv(-11, dpi, 96));
    CHECK(characterHeight(f.Native().font) == MulDiv(11, dpi, 96));
    // Then the rest by the ratio of that font's text height to the one it has
    // at the layout's 96 dpi (13 in Tahoma; a stand-in's own elsewhere).
    TFont designedFont = f.Font;
    designedFont.Height = -11;
    const HFONT designed = detail::MakeFont(designedFont);
    const int M = textHeight(f.Native().font), D = textHeight(designed);
    DeleteObject(designed);
    MESSAGE(dpi << " dpi: the window font (" << utf8(detail::FaceOf(f.Native().font)) << ") is " << M
                << " pixels high, " << D << " at 96 dpi");
    // A stand-in as high as the layout's own face (13 pixels) could not tell
    // the measured ratio from one taken for Tahoma.
    if (dpi != 96)
        REQUIRE_MESSAGE(D != 13, "the window font's face measures as Tahoma does: run it on another (tests/fontset.sh)");
    CHECK(std::abs(double(M) / D - dpi / 96.0) < 0.1);
    auto s = [&](int v) { return MulDiv(v, M, D); };
    for (const Designed& d : designedRects(f)) {
        const RECT& r = d.bounds;
        const RECT expected{s(r.left), s(r.top), s(r.left) + s(r.right - r.left), s(r.top) + s(r.bottom - r.top)};
        INFO(str(r) << " scaled");
        CHECK(str(bounds(*d.control)) == str(expected));
    }
    if (dpi > 96)
        CHECK(f.Image1->GetWidth() > 121);
    CHECK(str(bounds(*f.Panel1)) == str(RECT{0, 0, f.ClientWidth, s(73)}));
    // The windows are where their controls are.
    for (const TControl* c : {static_cast<TControl*>(f.Button1), static_cast<TControl*>(f.Panel1)}) {
        RECT r = windowRect(HwndOf(*c));
        MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        CHECK(str(r) == str(bounds(*c)));
    }
    // The controls' fonts; the button's may be drawn smaller, in a stand-in
    // whose caption would not fit at that size.
    CHECK(TFont(f.Panel1->Font).Height == s(-19));
    CHECK(TFont(f.Button1->Font).Height == s(-24));
    CHECK(characterHeight(f.Panel1->Native().font) == s(19));
    CHECK(characterHeight(f.Button1->Native().font) <= s(24));
    MESSAGE("the button's caption is drawn " << characterHeight(f.Button1->Native().font) << " pixels high in "
                                             << utf8(detail::FaceOf(f.Button1->Native().font)));
    checkCaptionWhole(*f.Button1, f, true);
    checkCaptionWhole(*f.Panel1, f, true);
    // A picture at its own size from its card's corner, not scaled with it.
    TImage* card = f.Image7;
    card->Picture->LoadFromFile(u"C:\\imagens\\small.bmp");
    const std::uint32_t face = rgbOf(GetSysColor(COLOR_BTNFACE));
    CHECK(colourAt(card, 0, 0) == 0x00FF00u);
    CHECK(colourAt(card, 19, 19) == 0x00FF00u);
    CHECK(colourAt(card, 20, 20) == face);
    CHECK(colourAt(card, card->GetWidth() - 1, card->GetHeight() - 1) == face);
}

TEST_CASE("where the dialog of our own cannot be made, the system's message box shows the win message") {
    detail::SetTaskDialogAllowed(false);
    detail::SetOwnBoxFails(true);
    Window w;
    bool isBoxOwner = false;
    BoxCloser boxes(w.hwnd(), [&](HWND box) { isBoxOwner = detail::BoxOwner() == box; });
    ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
    detail::SetOwnBoxFails(false);
    detail::SetTaskDialogAllowed(true);
    REQUIRE(boxes.seen.size() == 1);
    const BoxSeen& box = boxes.seen[0];
    CHECK(utf8(box.title) == "Test_win32");
    CHECK(utf8(box.message) == utf8(std::wstring(L"PARAB\u00C9NS, vc venceu!!!!")));
    CHECK(box.buttons == std::vector<std::wstring>{L"OK"});
    CHECK(!box.hasIcon);
    CHECK(box.ownerDisabled);
    CHECK(isBoxOwner);  // a box opened meanwhile would be owned by it
    CHECK(IsWindowEnabled(w.hwnd()));
}

// The system's metrics as they were, put back when it goes.
class KeepMetrics {
public:
    KeepMetrics() {
        before_.cbSize = sizeof before_;
        REQUIRE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof before_, &before_, 0));
    }
    ~KeepMetrics() { SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof before_, &before_, 0); }
    KeepMetrics(const KeepMetrics&) = delete;
    KeepMetrics& operator=(const KeepMetrics&) = delete;
    const NONCLIENTMETRICSW& before() const { return before_; }

private:
    NONCLIENTMETRICSW before_{};
};

TEST_CASE("the dialog of our own is drawn in the system's message font") {
    const KeepMetrics keep;
    // A message font that no dialog font stands for: 12 points, bold, serif.
    NONCLIENTMETRICSW metrics = keep.before();
    LOGFONTW& font = metrics.lfMessageFont;
    const HDC screen = GetDC(nullptr);
    font.lfHeight = -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    font.lfWeight = FW_BOLD;
    font.lfItalic = FALSE;
    wcscpy(font.lfFaceName, L"DejaVu Serif");
    REQUIRE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    detail::SetTaskDialogAllowed(false);
    Window w;
    LOGFONTW text{}, button{};
    BoxCloser boxes(w.hwnd(), [&](HWND box) {
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(box, detail::kOwnBoxTextId), WM_GETFONT, 0, 0)),
                   sizeof text, &text);
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(box, IDOK), WM_GETFONT, 0, 0)), sizeof button,
                   &button);
    });
    ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
    detail::SetTaskDialogAllowed(true);
    REQUIRE(boxes.seen.size() == 1);
    for (const LOGFONTW* lf : {&text, &button}) {
        CHECK(utf8(std::wstring(lf->lfFaceName)) == "DejaVu Serif");
        CHECK(lf->lfHeight == font.lfHeight);
        CHECK(lf->lfWeight == FW_BOLD);
    }
}

TEST_CASE("a window that the system does not make is raised, and nothing of its form is left") {
    ensureInitialized();
    auto threadWindows = [] {
        int n = 0;
        EnumThreadWindows(
            GetCurrentThreadId(), [](HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count), TRUE; },
            reinterpret_cast<LPARAM>(&n));
        return n;
    };
    for (const wchar_t* cls : {L"MemoryGameForm", L"Button", L"MemoryGamePanel"}) {
        INFO(utf8(std::wstring(cls)));
        resetGameState();
        const int components = Application->ComponentCount(), windows = threadWindows();
        detail::SetWindowFailure(cls, false);
        std::string message = "(nothing raised)";
        try {
            new TForm1(Application);
        } catch (const EOutOfResources& e) {
            message = utf8(e.Message());
        }
        detail::SetWindowFailure(L"", false);
        const std::string what = "Cannot create a window. ";
        CHECK(message.substr(0, what.size()) == what);
        CHECK(message.size() > what.size());  // the system's reason
        CHECK(Application->ComponentCount() == components);
        CHECK(threadWindows() == windows);
    }
    Window w;  // made as ever, once the system makes windows again
    CHECK(IsWindowVisible(w.hwnd()));
}

// What a failure of the system's is raised with: its reason, or where the
// system gave none (a window whose class refuses to be made, on Windows),
// that it gave none, never the system's text for success.
TEST_CASE("a failure of the system's is told with its reason, or as having none") {
    const struct {
        DWORD code;
        std::string text;
    } rows[] = {
        {ERROR_NOT_ENOUGH_MEMORY, "Cannot create a window. " + systemText(ERROR_NOT_ENOUGH_MEMORY)},
        {ERROR_SUCCESS, "Cannot create a window. The system gave no reason"},
    };
    for (const auto& row : rows) {
        INFO(row.code);
        CHECK(utf8(detail::FailureText(u"Cannot create a window", row.code)) == row.text);
    }
}

// Where the process below writes what it shows.
std::wstring refusedLog() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"memorygame-refused.txt";
}

// Run by the test below in a process of its own, where the system refuses the
// class that MEMORYGAME_REFUSE names ("<class> register" or "<class> create");
// the boxes it shows, and whether it went on, are written to refusedLog().
TEST_CASE("what this process is refused" * doctest::skip(!std::getenv("MEMORYGAME_REFUSE"))) {
    const std::string refuse = std::getenv("MEMORYGAME_REFUSE");
    const std::wstring cls(refuse.begin(), refuse.begin() + std::ptrdiff_t(refuse.find(' ')));
    Application->Initialize();
    std::ofstream log(utf8(refusedLog()));
    BoxCloser* self = nullptr;
    BoxCloser boxes(nullptr, [&](HWND) {
        log << utf8(self->seen.back().title) << "\n" << utf8(self->seen.back().message) << "\n" << std::flush;
    });
    self = &boxes;
    detail::SetWindowFailure(cls, refuse.ends_with(" register"));
    TForm1* form = nullptr;
    Application->CreateForm(form);
    if (cls != L"MemoryGameTimers") {
        log << "went on\n" << std::flush;
        FAIL("the program went on without its window");
    }
    // Inside a handler: the failure is shown and the timer stays off; once the
    // window is made, the timer starts and ticks.
    detail::ShowForm(*form, SW_SHOWNORMAL);
    int ticks = 0;
    form->Timer1->Interval = 50;
    form->Timer1->OnTimer = [&](TObject*) { ++ticks; };
    form->Button1->OnClick = [&](TObject*) { form->Timer1->Enabled = true; };
    SendMessageW(HwndOf(*form->Button1), BM_CLICK, 0, 0);
    CHECK(boxes.seen.size() == 1);
    CHECK(!form->Timer1->Enabled);
    detail::SetWindowFailure(L"", false);
    SendMessageW(HwndOf(*form->Button1), BM_CLICK, 0, 0);
    CHECK(boxes.seen.size() == 1);
    CHECK(form->Timer1->Enabled);
    CHECK(pumpUntil([&] { return ticks > 0; }, 5000));
}

// Run by wine_refused_windows, on its own: the boxes of the processes it starts
// take the foreground, which Wine 10 then gives no later window of this one.
TEST_CASE("without its window the program says why and ends; without the timers' window a handler's failure is shown" *
          doctest::skip(!std::getenv("MEMORYGAME_REFUSALS"))) {
    const struct {
        const wchar_t* refuse;
        DWORD exitCode;
        const char* text;
    } rows[] = {
        {L"MemoryGameForm register", 1, "Cannot register a window class. "},
        {L"MemoryGameForm create", 1, "Cannot create a window. "},
        {L"MemoryGamePanel register", 1, "Cannot register a window class. "},
        {L"Button create", 1, "Cannot create a window. "},
        {L"MemoryGameTimers register", 0, "Cannot register a window class. "},
        {L"MemoryGameTimers create", 0, "Cannot create a window. "},
    };
    for (const auto& row : rows) {
        INFO(utf8(std::wstring(row.refuse)));
        DeleteFileW(refusedLog().c_str());
        CHECK(runAlone(L"what this process is refused", L"MEMORYGAME_REFUSE", row.refuse) == row.exitCode);
        // Exactly one box; a process that went on without its window says so
        // after it.
        std::ifstream in(utf8(refusedLog()));
        std::string title, text, more;
        std::getline(in, title);
        std::getline(in, text);
        MESSAGE(utf8(std::wstring(row.refuse)) << ": " << text);
        CHECK(title == "Test_win32");
        CHECK(text.substr(0, std::strlen(row.text)) == row.text);
        CHECK(text.size() > std::strlen(row.text) + 1);  // the system's reason, and a period
        CHECK((!text.empty() && text.back() == '.'));
        CHECK(!std::getline(in, more));
    }
    DeleteFileW(refusedLog().c_str());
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
    // The mouse as the form gets it; while a box is open, through the system's
    // input, which is what keeps the player's clicks away from the window then.
    void clickCard(TImage* card) override {
        if (boxOpen())
            playerClick(w_.hwnd(), {card->GetLeft() + 60, card->GetTop() + 63});
        else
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
        const HWND button = HwndOf(*w_.form->Button1);
        if (boxOpen())
            playerClick(button, {48, 24});
        else
            SendMessageW(button, BM_CLICK, 0, 0);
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
            // From the moment it was shown until it was closed.
            b.centred = !s.frames.empty() && std::all_of(s.frames.begin(), s.frames.end(), centredOnScreen);
            out.push_back(b);
        }
        return out;
    }
    bool waitFor(const std::function<bool()>& done, int ms) override { return pumpUntil(done, ms); }
    bool timerRunning() override { return w_.form->Timer1->Impl().id != 0; }

private:
    bool boxOpen() const { return closer_ && closer_->handling(); }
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

// ---- a random walk of what the system sends ----------------------------------

// A line over a pipe, each way.
bool writeLine(HANDLE pipe, const std::string& line) {
    const std::string l = line + "\n";
    DWORD done = 0;
    return WriteFile(pipe, l.data(), DWORD(l.size()), &done, nullptr) && done == l.size();
}
// Reads what has come so far; a whole line, once there is one.
bool readLine(HANDLE pipe, std::string& pending, std::string& line, bool wait) {
    for (;;) {
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        DWORD ready = 0;
        if (!wait && (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) || ready == 0))
            return false;
        char buffer[256];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, wait ? sizeof buffer : std::min<DWORD>(ready, sizeof buffer), &got, nullptr) || !got)
            return false;
        pending.append(buffer, got);
    }
}

// What the walk's screen reader answers a reading with, and what it was told.
std::string readingOf(IAccessible* acc) {
    LONG count = 0;
    if (acc->get_accChildCount(&count) != S_OK)
        return "no child count";
    std::string all = std::to_string(count);
    for (LONG id = CHILDID_SELF; id <= count; ++id) {
        BSTR b = nullptr;
        VARIANT state{};
        if (acc->get_accName(child(id), &b) != S_OK || acc->get_accState(child(id), &state) != S_OK)
            return "no answer for child " + std::to_string(id);
        const std::string name = take(b);
        if (id == CHILDID_SELF || id == cardId(1, 1) || id == kButton)
            all += "|" + name;
    }
    VARIANT next{};
    if (acc->accNavigate(NAVDIR_NEXT, child(cardId(1, 1)), &next) != S_OK || next.vt != VT_I4)
        return "no navigation";
    return all + "|next " + std::to_string(next.lVal);
}
const std::string kReading = "14|Form1|row 1, card 1|New Game|next 3";

// Run by the walk below as its screen reader, in a process of its own: it
// takes the window's object as a screen reader does, reads or presses as it
// is told, one line at a time, and answers each.
TEST_CASE("a screen reader in a process of its own" * doctest::skip(!std::getenv("MEMORYGAME_READER"))) {
    unsigned long long window = 0, in = 0, out = 0;
    REQUIRE(std::sscanf(std::getenv("MEMORYGAME_READER"), "%llu %llu %llu", &window, &in, &out) == 3);
    const auto input = reinterpret_cast<HANDLE>(in), output = reinterpret_cast<HANDLE>(out);
    REQUIRE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        DWORD_PTR answer = 0;
        REQUIRE(SendMessageTimeoutW(reinterpret_cast<HWND>(window), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT),
                                    SMTO_ABORTIFHUNG, 30000, &answer));
        IAccessible* served = nullptr;
        REQUIRE(SUCCEEDED(ObjectFromLresult(LRESULT(answer), __uuidof(IAccessible), 0, reinterpret_cast<void**>(&served))));
        Reader acc(served);
        REQUIRE(writeLine(output, "ready"));
        std::string pending, command;
        while (readLine(input, pending, command, true) && command != "quit") {
            if (command == "read")
                writeLine(output, readingOf(acc.get()));
            else if (command.rfind("press ", 0) == 0)
                writeLine(output, std::to_string(acc->accDoDefaultAction(child(std::stol(command.substr(6))))));
            else
                writeLine(output, "what is " + command);
        }
    }
    CoUninitialize();
}

// The walk's screen reader, another process, told what to do and waited for
// with the loop running: its calls come into this thread's apartment.
class OtherReader {
public:
    explicit OtherReader(HWND window) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE theirIn = nullptr, theirOut = nullptr;
        REQUIRE(CreatePipe(&theirIn, &toThem_, &inherited, 0));
        REQUIRE(CreatePipe(&fromThem_, &theirOut, &inherited, 0));
        SetHandleInformation(toThem_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromThem_, HANDLE_FLAG_INHERIT, 0);
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" \"--test-case=a screen reader in a process of its own\"";
        const std::wstring told = std::to_wstring(reinterpret_cast<unsigned long long>(window)) + L" " +
                                  std::to_wstring(reinterpret_cast<unsigned long long>(theirIn)) + L" " +
                                  std::to_wstring(reinterpret_cast<unsigned long long>(theirOut));
        SetEnvironmentVariableW(L"MEMORYGAME_READER", told.c_str());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_);
        SetEnvironmentVariableW(L"MEMORYGAME_READER", nullptr);
        CloseHandle(theirIn);
        CloseHandle(theirOut);
        REQUIRE(started);
        REQUIRE(answer() == "ready");
    }
    ~OtherReader() {
        writeLine(toThem_, "quit");
        if (!pumpUntil([&] { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; }, 30000))
            TerminateProcess(pi_.hProcess, 1);
        DWORD code = 1;
        GetExitCodeProcess(pi_.hProcess, &code);
        CHECK_MESSAGE(code == 0, "the screen reader's process ended with " << code);
        for (HANDLE h : {toThem_, fromThem_, pi_.hThread, pi_.hProcess})
            CloseHandle(h);
    }
    OtherReader(const OtherReader&) = delete;
    OtherReader& operator=(const OtherReader&) = delete;
    bool alive() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    std::string ask(const std::string& command) { return writeLine(toThem_, command) ? answer() : "(not told)"; }

private:
    std::string answer() {
        std::string line = "(no answer)";
        pumpUntil([&] { return readLine(fromThem_, pending_, line, false) || !alive(); }, 30000);
        return line;
    }
    HANDLE toThem_ = nullptr, fromThem_ = nullptr;
    PROCESS_INFORMATION pi_{};
    std::string pending_;
};

// Handles what is queued until nothing is (a bound that fails: a program
// that keeps itself busy), with nothing left to paint.
bool idle(HWND form) {
    for (int handled = 0; handled < 10000; ++handled) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            bool painted = !GetUpdateRect(form, nullptr, FALSE);
            for (HWND c = GetWindow(form, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                painted = painted && !GetUpdateRect(c, nullptr, FALSE);
            return painted;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

// One walk: a seeded, bounded sequence of what the system does to the running
// program (its work area changed and told, its colours and theme, minimize,
// maximize and restore, clicks and keys, a screen reader's calls from another
// process, boxes opened by a failing deal (with some of the same while it is
// open) or by a win, and closed), and after each step: alive, no box that the
// step did not cause, placed by the rule (its restored place is the last work
// area it was given), and idle. A failure tells the seed and the steps.
void walk(std::uint32_t seed, int steps) {
    PictureSet pictures;
    Window w;
    TForm1& f = *w.form;
    const HWND form = w.hwnd();
    const RECT home = workArea();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    std::string told = "seed " + std::to_string(seed) + ":";
    INFO(told);
    OtherReader reader(form);
    RECT placedOn = home;  // the window's place when it is neither maximized nor minimized
    std::unique_ptr<SystemColour> colour;
    int expectedErrors = 0;
    std::function<void(HWND)> whileOpen;
    BoxCloser boxes(form, [&](HWND box) {
        if (whileOpen)
            whileOpen(box);
    });

    auto setArea = [&](const RECT& r) {
        REQUIRE(SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&r), 0));
        SendMessageW(form, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        placedOn = r;
    };
    const RECT areas[] = {home,
                          {home.left, home.top + 30, home.right, home.bottom},
                          {home.left, home.top, home.right, home.bottom - 40},
                          {home.left + 60, home.top, home.right, home.bottom},
                          {home.left, home.top + 20, home.right - 50, home.bottom - 20}};
    const COLORREF faces[] = {face, RGB(0x99, 0x33, 0x66), RGB(0x33, 0x99, 0x66)};
    auto setColour = [&](COLORREF c) {
        colour.reset();
        if (c != face)
            colour = std::make_unique<SystemColour>(COLOR_BTNFACE, c);
    };
    // What may be done whether or not a box is open: a work area, a colour, a
    // reading, a press (which fails while a box is open). Says what it did.
    auto change = [&](std::size_t what, bool boxOpen) -> std::string {
        switch (what) {
        case 0: {
            const std::size_t a = pick(std::size(areas));
            setArea(areas[a]);
            return "work area " + std::to_string(a);
        }
        case 1: {
            const std::size_t c = pick(std::size(faces));
            setColour(faces[c]);
            return "colour " + std::to_string(c);
        }
        case 2:
            CHECK(reader.ask("read") == kReading);
            return "read";
        default: {
            const LONG id = LONG(2 + pick(13));
            CHECK(reader.ask("press " + std::to_string(id)) == pressAnswer(id, boxOpen));
            return "press " + std::to_string(id);
        }
        }
    };
    auto whileABoxIsOpen = [&](std::string& step) {
        const std::string done = change(pick(4), true);
        step += ' ';
        step += done;
    };
    auto playPair = [&] {
        for (int n = 1; n <= 12; ++n)
            if (Cards[n]->Tag != 0) {
                TImage* a = ClickCount % 2 ? FirstCard : Cards[n];
                if (!(ClickCount % 2))
                    click(a);
                if (TImage* b = rules::cardWith(a->Tag, a))
                    click(b);
                return;
            }
    };

    for (int i = 0; i < steps; ++i) {
        const std::size_t before = boxes.seen.size();
        const int matchesBefore = MatchCount;
        expectedErrors = 0;
        const bool shown = !IsIconic(form);
        std::string step;
        const std::size_t kind = pick(14);
        switch (kind) {
        case 0:
        case 1:
            step = change(kind, false);
            break;
        case 2:
            step = "theme";
            SendMessageW(form, WM_THEMECHANGED, 0, 0);
            SendMessageW(HwndOf(*f.Button1), WM_THEMECHANGED, 0, 0);
            break;
        case 3:
        case 4:
        case 5: {
            // As the title bar's buttons and the taskbar ask for them.
            const std::pair<WPARAM, const char*> commands[] = {
                {SC_MINIMIZE, "minimize"}, {SC_MAXIMIZE, "maximize"}, {SC_RESTORE, "restore"}};
            const auto& [command, what] = commands[pick(3)];
            step = what;
            SendMessageW(form, WM_SYSCOMMAND, command, 0);
            break;
        }
        case 6:
            if (!shown) {
                step = "(no click while minimized)";
                break;
            }
            step = "click card " + std::to_string(1 + pick(12));
            click(Cards[std::stoi(step.substr(11))]);
            break;
        case 7: {
            const WPARAM keys[] = {VK_RETURN, VK_SPACE, VK_ESCAPE, VK_TAB};
            const WPARAM k = keys[pick(4)];
            if (!shown || GetActiveWindow() != form) {
                step = "(no key while minimized or inactive)";
                break;
            }
            step = "key " + std::to_string(k);
            key(form, k);
            break;
        }
        case 8:
        case 9:
            step = change(kind - 6, false);
            break;
        case 10: {
            step = "a deal fails, and while its box is open:";
            DeleteFileW(PictureSet::path(L"imagem.bmp").c_str());
            const std::size_t nested = pick(3);
            whileOpen = [&](HWND) {
                for (std::size_t n = 0; n < nested; ++n)
                    whileABoxIsOpen(step);
            };
            expectedErrors = 1;
            // New Game's command, as the button sends it.
            const HWND button = HwndOf(*f.Button1);
            SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
            whileOpen = nullptr;
            PictureSet::write(PictureSet::path(L"imagem.bmp"), bmpfile::flat(PictureSet::kBack));
            break;
        }
        case 11:
            step = "a pair found";
            if (shown)
                playPair();
            break;
        case 12:
            step = "the game played to its end";
            for (int pairs = 0; shown && pairs < 6 && MatchCount < 6; ++pairs)
                playPair();
            break;
        default:
            step = "the turn-back's tick";
            CHECK(pumpUntil([&] { return !f.Timer1->Enabled; }, 3000));
        }
        told += "\n  " + std::to_string(i) + ": " + step;
        // Once the window manager has done what it was asked.
        windowManagerCaughtUp();
        INFO("after step " << i);
        CHECK(IsWindow(form));
        CHECK(IsWindowVisible(form));
        CHECK(reader.alive());
        // No box that the step did not cause.
        int errors = 0, wins = 0;
        for (std::size_t b = before; b < boxes.seen.size(); ++b) {
            const BoxSeen& box = boxes.seen[b];
            if (box.hasIcon && box.message.rfind(L"Cannot open file \"C:\\imagens\\imagem.bmp\".", 0) == 0)
                ++errors;
            else if (box.message == L"PARAB\u00C9NS, vc venceu!!!!")
                ++wins;
            else
                FAIL_CHECK("a box no step causes: " << utf8(box.message));
        }
        CHECK(errors == expectedErrors);
        CHECK(wins == (matchesBefore < 6 && MatchCount == 6 ? 1 : 0));
        CHECK(IsWindowEnabled(form));
        // Placed by the rule.
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(form, &wp);
        MONITORINFO primary{};
        primary.cbSize = sizeof primary;
        GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
        RECT restored = wp.rcNormalPosition;  // in workspace coordinates
        OffsetRect(&restored, primary.rcWork.left - primary.rcMonitor.left, primary.rcWork.top - primary.rcMonitor.top);
        if (!IsIconic(form) && !IsZoomed(form))
            CHECK(str(windowRect(form)) == str(placedOn));
        else
            CHECK(str(restored) == str(placedOn));
        CHECK(idle(form));
    }
    MESSAGE("seed " << seed << ": " << steps << " steps, " << boxes.seen.size() << " boxes opened and closed");
    // Left as the walk found it.
    colour.reset();
    SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&home), 0);
    SendMessageW(form, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

TEST_CASE("a random walk of what the system sends to the running program") {
    // MEMORYGAME_WALK_SEED and MEMORYGAME_WALK_STEPS walk another way.
    std::vector<std::uint32_t> seeds = {1, 2, 3};
    int steps = 30;
    if (const char* s = std::getenv("MEMORYGAME_WALK_SEED"))
        seeds = {std::uint32_t(std::strtoul(s, nullptr, 10))};
    if (const char* s = std::getenv("MEMORYGAME_WALK_STEPS"))
        steps = std::atoi(s);
    for (std::uint32_t seed : seeds)
        walk(seed, steps);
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
