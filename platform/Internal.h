// Inside the platform layer: what its shared code and its back ends give one
// another. Not for the program.
#pragma once

#include "Types.h"

#include <cstdint>

namespace vcl {
class TTimer;
}

namespace vcl::detail {

// Calls an event handler. Whatever it raises ends there and is shown in the
// error box: no exception ever unwinds through the window system.
void Dispatch(const TNotifyEvent& handler, TObject* Sender) noexcept;

// The text in lower case, by the system's own rules (back end).
String LowerCase(const String& s);

// The low 32 bits of the system's high-resolution clock (back end).
std::uint32_t ClockSeed();

// A timer of the window system, whose ticks call TimerTick(owner) (back end).
struct TimerImpl;
TimerImpl* NewTimer(TTimer* owner);
// Starts it anew with this interval; false when the system has no timer left.
bool StartTimer(TimerImpl& timer, unsigned ms);
void StopTimer(TimerImpl& timer);
// A tick, raised through the event loop: runs OnTimer while the timer is enabled.
void TimerTick(TTimer* timer);

// For tests: the next timer starts fail as if the system had no timer left.
void SetTimerStartsFail(bool fail);

}  // namespace vcl::detail
