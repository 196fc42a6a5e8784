// Inside the platform layer: what its shared code and its back ends give one
// another. Not for the program.
#pragma once

#include "Controls.h"
#include "Types.h"

#include <cstdint>

namespace vcl {
class TTimer;
}

namespace vcl::detail {

// Calls an event handler. Whatever it raises ends there and is shown in the
// error box: no exception ever unwinds through the window system.
void Dispatch(const TNotifyEvent& handler, TObject* Sender) noexcept;
// Shows the failure being handled in the error box (called in a catch clause).
void ShowCurrentException() noexcept;

// The text in lower case, by the system's own rules (back end).
String LowerCase(const String& s);

// The low 32 bits of the system's high-resolution clock (back end).
std::uint32_t ClockSeed();

// Controls (back end). The shared code keeps what a control is; the back end
// makes and follows its window or widget.
NativePtr NewNative(TControl& control, ControlKind kind);
void BoundsChanged(TControl& control);   // its place or size
void CaptionChanged(TTextControl& control);
void FontChanged(TTextControl& control);  // its caption is drawn in control.Drawn() from now on
// The width a push button leaves its caption when it is that wide, as the
// system draws it.
int ButtonCaptionRoom(const TButton& button, int width);
void TabStopChanged(TButton& button);
void PictureChanged(TImage& image);      // shown from the next repaint

// A timer of the window system, whose ticks call TimerTick(owner) (back end).
struct TimerImpl;
TimerImpl* NewTimer(TTimer* owner);
// Starts it anew with this interval; false when the system has no timer left.
// What the timers need of the system that it will not give is raised.
bool StartTimer(TimerImpl& timer, unsigned ms);
void StopTimer(TimerImpl& timer);
// A tick, raised through the event loop: runs OnTimer while the timer is enabled.
void TimerTick(TTimer* timer);
// True while the tests have the next timer starts fail.
bool TimerStartsFail();

}  // namespace vcl::detail
