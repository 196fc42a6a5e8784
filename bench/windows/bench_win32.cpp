// The Windows program's costs, under Wine here: start-up to the first paint of
// its window against a bare Win32 window of the same size (each a process of
// its own, in turn, ended after that paint; the ratio pair by pair), and
// against one that draws the game's two captions in its fonts; the peak
// working set of each, a click's time to its card's face painted, and the
// program file's size.
//   bench_win32 [--quick] [program.exe]       the figures
//   bench_win32 --game | --bare | --text      one start (what the comparison runs)
#include "Unit1.h"
#include "platform/win32/Handles.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Once the window has painted itself and its controls, the loop ends.
LRESULT CALLBACK firstPaint(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    const LRESULT r = DefSubclassProc(h, m, w, l);
    if (m == WM_PAINT) {
        RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RemoveWindowSubclass(h, firstPaint, 1);
        PostQuitMessage(0);
    }
    return r;
}

// The program's own start-up, as main() runs it.
int startGame() {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(Form1);
    SetWindowSubclass(vcl::detail::HwndOf(*Form1), firstPaint, 1, 0);
    vcl::Application->Run();
    return 0;
}

bool withText = false;

LRESULT CALLBACK bareProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(h, &ps);
        if (withText) {
            const HFONT slab = CreateFontW(-19, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"Roboto Slab");
            const HFONT condensed = CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"Roboto Condensed");
            SetBkMode(dc, TRANSPARENT);
            RECT top{0, 0, 1000, 73}, button{552, 210, 657, 259};
            HGDIOBJ old = SelectObject(dc, slab);
            DrawTextW(dc, L"MEMORY GAME - JOGO DA MEMORIA", -1, &top, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, condensed);
            DrawTextW(dc, L"New Game", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, old);
            DeleteObject(slab);
            DeleteObject(condensed);
        }
        EndPaint(h, &ps);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// A plain window of the same size and place.
int startBare() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = bareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"Bare";
    RegisterClassExW(&wc);
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const HWND h = CreateWindowExW(0, L"Bare", L"Form1", WS_OVERLAPPEDWINDOW, area.left, area.top, area.right - area.left,
                                   area.bottom - area.top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// A start ends by telling its peak working set, in bytes, on its standard output.
int reportPeak(int rc) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("%llu\n", static_cast<unsigned long long>(pmc.PeakWorkingSetSize));
    std::fflush(stdout);
    return rc;
}

struct Run {
    double ms;
    double peakMB;
};

Run spawn(const wchar_t* mode) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" " + mode;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    const auto t0 = Clock::now();
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {-1, 0};
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    char out[64] = {};
    DWORD got = 0;
    ReadFile(readEnd, out, sizeof out - 1, &got, nullptr);
    CloseHandle(readEnd);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {ms, std::strtod(out, nullptr) / (1 << 20)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The game's own pictures in C:\imagens\, where there are none yet.
void providePictures() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring from(self);
    from.resize(from.find_last_of(L'\\') + 1);
    from += L"..\\share\\memorygame\\drive_c\\imagens\\";
    CreateDirectoryW(L"C:\\imagens", nullptr);
    for (const wchar_t* name : {L"imagem.bmp", L"images (1).bmp", L"images (2).bmp", L"images (3).bmp", L"images (4).bmp",
                                L"images (5).bmp", L"images (6).bmp"})
        CopyFileW((from + name).c_str(), (std::wstring(L"C:\\imagens\\") + name).c_str(), TRUE);
}

// A first pick, clicked and painted, again and again, in this process.
double revealMicros(int runs) {
    providePictures();
    vcl::Application->Initialize();
    TForm1 form(nullptr);
    vcl::detail::ShowForm(form, SW_SHOWNORMAL);
    form.Button1Click(&form);
    std::vector<double> t;
    const HWND window = vcl::detail::HwndOf(form);
    const LPARAM middle = MAKELPARAM(form.Image7->Left + 60, form.Image7->Top + 63);
    for (int i = 0; i < runs; ++i) {
        ClickCount = 0;
        const auto t0 = Clock::now();
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageW(window, WM_LBUTTONUP, 0, middle);
        UpdateWindow(window);  // the card's WM_PAINT, now
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return median(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--game") == 0)
        return reportPeak(startGame());
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return reportPeak(startBare());
    if (argc == 2 && std::strcmp(argv[1], "--text") == 0) {
        withText = true;
        return reportPeak(startBare());
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 20;
    std::printf("start to first paint and exit, the game against a Win32 window of the same size, bare and with the "
                "game's two captions; medians of %d pairs\n",
                rounds);
    for (const wchar_t* baseline : {L"--bare", L"--text"}) {
        std::vector<double> game, other, ratio, gameMem, otherMem;
        spawn(L"--game");  // warm the caches of both
        spawn(baseline);
        for (int i = 0; i < rounds; ++i) {
            const bool gameFirst = i % 2 == 0;
            const Run a = spawn(gameFirst ? L"--game" : baseline);
            const Run b = spawn(gameFirst ? baseline : L"--game");
            const Run& g = gameFirst ? a : b;
            const Run& p = gameFirst ? b : a;
            if (g.ms < 0 || p.ms < 0) {
                std::printf("a start failed\n");
                return 1;
            }
            game.push_back(g.ms);
            other.push_back(p.ms);
            ratio.push_back(g.ms / p.ms);
            gameMem.push_back(g.peakMB);
            otherMem.push_back(p.peakMB);
        }
        std::printf("  against %-5ls game %6.1f ms, it %6.1f ms, ratio %.2fx; peak working set %.1f MB and %.1f MB\n",
                    baseline + 2, median(game), median(other), median(ratio), median(gameMem), median(otherMem));
    }
    std::printf("  click to face painted: %.1f us (median of %d)\n", revealMicros(quick ? 20 : 500), quick ? 20 : 500);
    const char* exe = argc > 1 && argv[argc - 1][0] != '-' ? argv[argc - 1] : nullptr;
    if (exe) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExA(exe, GetFileExInfoStandard, &data))
            std::printf("  %s: %lu bytes\n", exe, data.nFileSizeLow);
    }
    return 0;
}
