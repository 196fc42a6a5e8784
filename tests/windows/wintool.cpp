// For the smoke tests under Wine: what only a Windows program can see or do.
//   wintool texts TITLE           the texts of a top-level window of that title and of its parts, a line each
//   wintool client TITLE          where its client area begins on the screen: x y
//   wintool state TITLE           normal, maximized or minimized, and active or inactive
//   wintool press TITLE           its OK (IDOK), as the player presses it
//   wintool close TITLE           asks it to close (WM_CLOSE), as its close box does
//   wintool hold FILE SECONDS     the file open for writing (others may read) for that long
//   wintool start SHOW PROGRAM    runs PROGRAM shown as SHOW asks (STARTUPINFO); its exit code
//   wintool systext CODE          the system's text for an error code, as a message ends it
// Texts are written as UTF-8.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void print(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), out.data(), n, nullptr, nullptr);
    std::printf("%s\n", out.c_str());
}

std::wstring wide(const char* s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    w.resize(std::size_t(n > 0 ? n - 1 : 0));
    return w;
}

std::wstring textOf(HWND h) {
    const int n = GetWindowTextLengthW(h);
    std::wstring s(std::size_t(n) + 1, L'\0');
    GetWindowTextW(h, s.data(), n + 1);
    s.resize(std::size_t(n));
    return s;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK byTitle(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    if (IsWindowVisible(h) && textOf(h) == s->title) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// Waits up to five seconds for a visible top-level window of that title.
HWND find(const char* title) {
    Search s{wide(title)};
    for (int i = 0; i < 100 && !s.found; ++i) {
        EnumWindows(byTitle, reinterpret_cast<LPARAM>(&s));
        if (!s.found)
            Sleep(50);
    }
    if (!s.found)
        std::fprintf(stderr, "wintool: no window \"%s\"\n", title);
    return s.found;
}

BOOL CALLBACK printTexts(HWND h, LPARAM) {
    const std::wstring t = textOf(h);
    if (!t.empty())
        print(t);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wintool COMMAND ... (see the source)\n");
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd == "texts" || cmd == "client" || cmd == "state" || cmd == "press" || cmd == "close") {
        const HWND h = find(argv[2]);
        if (!h)
            return 1;
        if (cmd == "texts") {
            print(textOf(h));
            EnumChildWindows(h, printTexts, 0);
        } else if (cmd == "client") {
            POINT p{0, 0};
            ClientToScreen(h, &p);
            std::printf("%ld %ld\n", p.x, p.y);
        } else if (cmd == "state") {
            std::printf("%s %s\n", IsZoomed(h) ? "maximized" : IsIconic(h) ? "minimized" : "normal",
                        GetForegroundWindow() == h ? "active" : "inactive");
        } else if (cmd == "press") {
            PostMessageW(h, WM_COMMAND, IDOK, 0);
        } else {
            PostMessageW(h, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    if (cmd == "hold" && argc == 4) {
        const HANDLE f = CreateFileW(wide(argv[2]).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        Sleep(DWORD(std::atoi(argv[3]) * 1000));
        CloseHandle(f);
        return 0;
    }
    if (cmd == "start" && argc == 4) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(std::atoi(argv[2]));
        PROCESS_INFORMATION pi{};
        std::wstring line = L"\"" + wide(argv[3]) + L"\"";
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 1;
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return int(code);
    }
    if (cmd == "systext") {
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(std::atoi(argv[2])), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring s = text ? text : L"";
        LocalFree(text);
        while (!s.empty() && (s.back() == L'.' || s.back() == L' ' || s.back() == L'\r' || s.back() == L'\n'))
            s.pop_back();
        print(s);
        return 0;
    }
    std::fprintf(stderr, "wintool: unknown command %s\n", cmd.c_str());
    return 2;
}
