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

// Assistive technology. The shared code keeps what it last told of each
// picture control and tells what has changed since: at the end of every event
// (Dispatch), before every box (ShowException, and the back ends' ShowMessage),
// and before the next event where a picture was loaded outside one.
void FollowImage(const TImage& image);   // as it is made
void ForgetImage(const TImage& image);   // as it goes
void PictureLoaded(const TImage& image);
void TellChanges();
void TellChangesBeforeEvent();
// Before a box: what led to it, where that can be told (that it cannot is no
// reason to keep the box back).
void TellChangesBeforeBox() noexcept;
// While an event is handled: what raised it, for what is told of it.
class HandledEvent {
public:
    explicit HandledEvent(const TObject* sender) noexcept;
    ~HandledEvent();
    HandledEvent(const HandledEvent&) = delete;
    HandledEvent& operator=(const HandledEvent&) = delete;

private:
    const HandledEvent* outer_;
    const TObject* sender_;  // compared only: the handler may have freed it
    bool tick_;              // raised by a timer
    friend void TellChanges();
};
// What changed of a picture control for assistive technology (back end).
struct AccessibleChanges {
    bool description = false;  // AccessibleDescription
    bool found = false;        // AccessibleFound
    bool inPlay = false;       // AccessibleInPlay: whether it offers a press
};
void TellChanged(TImage& image, const AccessibleChanges& what);
// Says a text without moving the focus, where the system has a way (back end).
void Announce(TForm& form, const String& text);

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
