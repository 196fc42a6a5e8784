// What the game's start-up is held against: a bare Win32 window of the same
// title and size (it covers the work area too), with the same common-controls
// manifest, a static text and a push button; built and linked as the game is.
// It paints itself and waits to be closed.
#include <windows.h>

namespace {

LRESULT CALLBACK bareProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = bareProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"Bare";
    RegisterClassExW(&wc);
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const HWND h = CreateWindowExW(0, L"Bare", L"Form1", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, area.left, area.top,
                                   area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, nullptr);
    CreateWindowExW(0, L"Static", L"MEMORY GAME - JOGO DA MEMORIA", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 698, 73, h,
                    nullptr, instance, nullptr);
    CreateWindowExW(0, L"Button", L"New Game", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 552, 210, 105, 49, h,
                    nullptr, instance, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
