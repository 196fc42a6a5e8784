// The application object on the Windows API: start-up, the message loop and
// what the program asks of the system.
#include "Win32Bridge.h"

#include "platform/TestHooks.h"

#include <commctrl.h>
#include <objbase.h>

#include <utility>
#include <vector>

namespace vcl {
namespace detail {
namespace {

// Before any other code of the program: a library loaded at run time, by the
// program or by the system on its behalf, comes from the system's own folder,
// never from the program's folder or the current one. A Windows 7 without
// the update that brought it at least leaves the current folder out.
[[gnu::constructor(101)]] void searchTheSystemFolderOnly() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");
}

HMODULE systemLibrary(const wchar_t* name) {
    if (HMODULE module = GetModuleHandleW(name))
        return module;
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {  // a Windows 7 without the flag
        wchar_t folder[MAX_PATH];
        const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            module = LoadLibraryW((std::wstring(folder, n) + L"\\" + name).c_str());
    }
    return module;
}

// The apartment: wanted from the application's initialisation until its run
// has left it; entered once, at the first question.
bool apartmentWanted = false;
bool apartmentEntered = false;

void leaveApartment() {
    apartmentWanted = false;
    if (std::exchange(apartmentEntered, false))
        if (const auto leave = SystemFunction<void(WINAPI*)()>(L"ole32.dll", "CoUninitialize"))
            leave();
}

}  // namespace

FARPROC SystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = systemLibrary(library);
    return module ? GetProcAddress(module, name) : nullptr;
}

bool EnterApartment() {
    if (apartmentEntered || !apartmentWanted)
        return apartmentEntered;
    // A thread already in one (S_FALSE) is entered once more and left as
    // often; one in the multithreaded apartment (RPC_E_CHANGED_MODE) is not
    // ours to change, and serves nothing.
    const auto enter = SystemFunction<HRESULT(WINAPI*)(void*, DWORD)>(L"ole32.dll", "CoInitializeEx");
    apartmentEntered = enter && SUCCEEDED(enter(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    return apartmentEntered;
}

}  // namespace detail

// What the application holds of the system is the thread's (its apartment).
struct TApplication::Impl {};

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    DestroyComponents();
    detail::leaveApartment();
}

void TApplication::Initialize() {
    // The apartment in which screen readers are served is entered when the
    // first of them asks, not on the way to the window's first frame. Asked
    // for once however often this is called, and again after a run has left it.
    detail::apartmentWanted = true;
    if (const auto init = detail::SystemFunction<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(L"comctl32.dll",
                                                                                              "InitCommonControlsEx")) {
        const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        init(&controls);
    }
}

void TApplication::Run() {
    if (mainForm_) {
        const HWND main = detail::HwndOf(*mainForm_);
        // Of the show state that the process was started with, two are acted on.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        const WORD asked = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : WORD(SW_SHOWNORMAL);
        detail::ShowForm(*mainForm_, asked == SW_SHOWMAXIMIZED || asked == SW_SHOWMINNOACTIVE ? asked : SW_SHOWNORMAL);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Tab, Enter, Esc and the keyboard cues, as in a dialog.
            if (IsDialogMessageW(main, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The window and its controls go first.
    mainForm_ = nullptr;
    DestroyComponents();
    detail::leaveApartment();
}

String TApplication::Title() const {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return TitleFromFileName(String(path.begin(), path.end()));
}

namespace detail {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HICON ApplicationIcon(int size) {
    return static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
}

namespace {
// The class that the tests have the system refuse (TestHooks.h).
std::wstring refusedClass;
bool refusedAtRegistration = false;

// The call's own reason: the error is cleared before it, since a call that
// fails without setting one would otherwise report an older one.
[[noreturn]] void raiseLastError(const char16_t* what) { throw EOutOfResources(FailureText(what, GetLastError())); }
}  // namespace

void SetWindowFailure(const std::wstring& className, bool atRegistration) {
    refusedClass = className;
    refusedAtRegistration = atRegistration;
}

void RegisterWindowClass(const WNDCLASSEXW& wc) {
    WNDCLASSEXW asked = wc;
    if (refusedAtRegistration && refusedClass == wc.lpszClassName)
        asked.cbSize = 0;  // a class the system refuses
    // Already there: made by an earlier try whose window could not be made.
    SetLastError(ERROR_SUCCESS);
    if (!RegisterClassExW(&asked) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        raiseLastError(u"Cannot register a window class");
}

HWND MakeWindow(DWORD exStyle, const wchar_t* cls, DWORD style, int x, int y, int width, int height, HWND parent,
                HMENU menu) {
    if (!refusedAtRegistration && refusedClass == cls)
        cls = L"MemoryGameNoSuchClass";  // a window the system cannot make
    SetLastError(ERROR_SUCCESS);
    const HWND h = CreateWindowExW(exStyle, cls, L"", style, x, y, width, height, parent, menu, Instance(), nullptr);
    if (!h)
        raiseLastError(u"Cannot create a window");
    return h;
}

String LowerCase(const String& s) {
    std::wstring w = Wide(s);
    if (!w.empty())
        CharLowerBuffW(w.data(), DWORD(w.size()));
    return String(w.begin(), w.end());
}

std::uint32_t ClockSeed() {
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter))
        return static_cast<std::uint32_t>(counter.QuadPart);
    return GetTickCount();
}

String FailureText(const String& what, DWORD code) {
    return what + u". " + (code ? ReasonText(SystemText(code)) : String(u"The system gave no reason"));
}

String SystemText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
                   nullptr);
    String s = text ? Narrow(text) : u"Error " + IntToStr(code);
    LocalFree(text);
    return s;
}

}  // namespace detail
}  // namespace vcl
