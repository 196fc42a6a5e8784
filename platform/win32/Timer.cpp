// Timers of the system, whose ticks come through the message loop.
#include "Win32Bridge.h"

#include <set>

namespace vcl::detail {
namespace {

// The timers that exist: a tick already queued for one that is gone is dropped.
std::set<TimerImpl*>& live() {
    static std::set<TimerImpl*> timers;
    return timers;
}

LRESULT CALLBACK timerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return Guarded(LRESULT(0), [&] {
        if (m == WM_TIMER) {
            auto* t = reinterpret_cast<TimerImpl*>(w);
            if (live().count(t) && t->id)
                TimerTick(t->owner);
            return LRESULT(0);
        }
        return DefWindowProcW(h, m, w, l);
    });
}

}  // namespace

// Made at the first start; without it the system would make a timer of its
// own id, never delivered here and never killed, so its failure is raised.
HWND TimerWindow() {
    static const HWND window = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = timerProc;
        wc.hInstance = Instance();
        wc.lpszClassName = L"MemoryGameTimers";
        RegisterWindowClass(wc);
        return MakeWindow(0, L"MemoryGameTimers", 0, 0, 0, 0, 0, HWND_MESSAGE);
    }();
    return window;
}

TimerImpl* NewTimer(TTimer* owner) {
    auto* t = new TimerImpl{owner};
    live().insert(t);
    return t;
}

void TimerImplDelete::operator()(TimerImpl* t) const {
    StopTimer(*t);
    live().erase(t);
    delete t;
}

bool StartTimer(TimerImpl& t, unsigned ms) {
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(&t);
    t.id = SetTimer(TimerWindow(), id, ms, nullptr) ? id : 0;
    return t.id != 0;
}

void StopTimer(TimerImpl& t) {
    if (t.id)
        KillTimer(TimerWindow(), t.id);
    t.id = 0;
}

}  // namespace vcl::detail
