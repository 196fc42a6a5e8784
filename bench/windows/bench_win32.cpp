// The Windows program's costs, under Wine here; every figure is printed,
// nothing is asserted.
//  - Start to first paint: the real program and a bare window (bench_bare.exe:
//    the same title, size and manifest, a static text and a push button), each
//    started as a process of its own, in turn, and watched from here every 2 ms
//    until its window titled Form1 shows the window's face on the screen; then
//    closed. Medians of interleaved pairs, and of the ratio pair by pair; the
//    peak working set of each, as the system counts it for the process.
//  - The game's own start-up in this process, step by step.
//  - A click to its card's face painted, and its parts: opening the file,
//    reading it, decoding it, painting it.
//   bench_win32 [--quick] [memorygame.exe bench_bare.exe]   (default: beside this program)
#include "Unit1.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "platform/win32/Handles.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::wstring besideThis(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

struct Start {
    double ms = -1;      // start to first paint
    double peakMB = 0;   // peak working set
};

// The window titled Form1 of that process, once it shows the window's face.
HWND paintedWindow(DWORD process) {
    const HWND h = FindWindowW(nullptr, L"Form1");
    DWORD owner = 0;
    if (!h || !IsWindowVisible(h) || (GetWindowThreadProcessId(h, &owner), owner != process))
        return nullptr;
    POINT probe{600, 500};  // the window's background, in the game and the bare window alike
    ClientToScreen(h, &probe);
    const HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, probe.x, probe.y);
    ReleaseDC(nullptr, screen);
    return c == GetSysColor(COLOR_BTNFACE) ? h : nullptr;
}

Start run(const std::wstring& program) {
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Start s;
    const auto t0 = Clock::now();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return s;
    HWND painted = nullptr;
    while (!painted && WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT)
        painted = paintedWindow(pi.dwProcessId);
    if (painted) {
        s.ms = ms(Clock::now() - t0);
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof pmc;
        if (K32GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc))
            s.peakMB = double(pmc.PeakWorkingSetSize) / (1 << 20);
        PostMessageW(painted, WM_CLOSE, 0, 0);
    }
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return s;
}

void startUps(const std::wstring& game, const std::wstring& bare, int pairs) {
    std::printf("start to first paint, %d pairs of starts in turn (medians):\n", pairs);
    run(game);  // caches warm for both
    run(bare);
    std::vector<double> g, b, ratio, gMem, bMem;
    for (int i = 0; i < pairs; ++i) {
        const bool gameFirst = i % 2 == 0;
        const Start first = run(gameFirst ? game : bare);
        const Start second = run(gameFirst ? bare : game);
        const Start& gs = gameFirst ? first : second;
        const Start& bs = gameFirst ? second : first;
        if (gs.ms < 0 || bs.ms < 0) {
            std::printf("  a start failed\n");
            return;
        }
        g.push_back(gs.ms);
        b.push_back(bs.ms);
        ratio.push_back(gs.ms / bs.ms);
        gMem.push_back(gs.peakMB);
        bMem.push_back(bs.peakMB);
    }
    std::printf("  the game %.1f ms, the bare window %.1f ms: %.2fx\n", median(g), median(b), median(ratio));
    std::printf("  peak working set: the game %.2f MB, the bare window %.2f MB: %.3fx\n", median(gMem), median(bMem),
                median(bMem) > 0 ? median(gMem) / median(bMem) : 0.0);
}

// The game's pictures in C:\imagens\, where there are none yet.
void providePictures() {
    const std::wstring from = besideThis(L"..\\share\\memorygame\\drive_c\\imagens\\");
    CreateDirectoryW(L"C:\\imagens", nullptr);
    for (const wchar_t* name : {L"imagem.bmp", L"images (1).bmp", L"images (2).bmp", L"images (3).bmp", L"images (4).bmp",
                                L"images (5).bmp", L"images (6).bmp"})
        CopyFileW((from + name).c_str(), (std::wstring(L"C:\\imagens\\") + name).c_str(), TRUE);
}

// Until the window and its controls have painted what they have to.
void paintAll() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The game's own start-up, as main() does it, step by step, in this process
// (the first time: nothing made before).
void stepsOfTheStart() {
    const auto t0 = Clock::now();
    vcl::Application->Initialize();
    const auto t1 = Clock::now();
    vcl::Application->CreateForm(Form1);
    const auto t2 = Clock::now();
    vcl::detail::ShowForm(*Form1, SW_SHOWNORMAL);
    const auto t3 = Clock::now();
    paintAll();
    const auto t4 = Clock::now();
    std::printf("the game's start in this process: initialise %.2f ms, make the window %.2f ms, show it %.2f ms, "
                "its controls painted %.2f ms\n",
                ms(t1 - t0), ms(t2 - t1), ms(t3 - t2), ms(t4 - t3));
}

// A file whose reads are timed.
class TimedSource final : public bmp::Source {
public:
    explicit TimedSource(bmp::Source& file) : file_(file) {}
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        const auto t0 = Clock::now();
        const std::size_t got = file_.read(offset, dst, n);
        spent += Clock::now() - t0;
        ++reads;
        return got;
    }
    Clock::duration spent{};
    int reads = 0;

private:
    bmp::Source& file_;
};

// A first pick, clicked and painted, again and again; then its parts alone.
void clicks(int runs) {
    Form1->Button1Click(Form1);
    const HWND window = vcl::detail::HwndOf(*Form1);
    vcl::TImage* card = Form1->Image7;
    const LPARAM middle = MAKELPARAM(card->Left + 60, card->Top + 63);
    std::vector<double> whole, open, reads, decode, paint;
    int readsPerLoad = 0;
    for (int i = 0; i < runs; ++i) {
        ClickCount = 0;
        const auto t0 = Clock::now();
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageW(window, WM_LBUTTONUP, 0, middle);
        UpdateWindow(window);  // the card's WM_PAINT, now
        whole.push_back(ms(Clock::now() - t0) * 1000);
    }
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const auto file = vcl::OpenPictureFile(FaceFiles[card->Tag]);
        const auto t1 = Clock::now();
        TimedSource timed(*file);
        bmp::Image image = vcl::DecodeBitmap(timed, card->Picture->Visible());
        const auto t2 = Clock::now();
        card->Picture->Assign(std::move(image), FaceFiles[card->Tag]);
        UpdateWindow(window);
        const auto t3 = Clock::now();
        open.push_back(ms(t1 - t0) * 1000);
        reads.push_back(ms(timed.spent) * 1000);
        decode.push_back(ms(t2 - t1 - timed.spent) * 1000);
        paint.push_back(ms(t3 - t2) * 1000);
        readsPerLoad = timed.reads;
    }
    std::printf("a click to its face painted: %.0f us (median of %d); its parts: open %.0f us, %d read%s %.0f us, "
                "decode %.0f us, paint %.0f us\n",
                median(whole), runs, median(open), readsPerLoad, readsPerLoad == 1 ? "" : "s", median(reads),
                median(decode), median(paint));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::wstring> programs;
    for (int i = quick ? 2 : 1; i < argc; ++i) {
        const std::string a = argv[i];
        programs.push_back(std::wstring(a.begin(), a.end()));
    }
    const std::wstring game = programs.size() > 0 ? programs[0] : besideThis(L"memorygame.exe");
    const std::wstring bare = programs.size() > 1 ? programs[1] : besideThis(L"bench_bare.exe");
    startUps(game, bare, quick ? 3 : 21);
    providePictures();
    stepsOfTheStart();
    clicks(quick ? 20 : 500);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(game.c_str(), GetFileExInfoStandard, &data))
        std::printf("the program file: %lu bytes\n", data.nFileSizeLow);
    return 0;
}
