/*
 * Keeps a system timer in step with the enabled flag and the interval: a setter that changes
 * either one calls update, which stops the timer and starts it anew if it should run.
 */
#include "Timer.h"

#include "Errors.h"
#include "Internal.h"
#include "TestHooks.h"

#include <algorithm>

namespace vcl {
namespace detail {
namespace {
bool timerStartsFail = false;
int timerStarts = 0;
}  // namespace

void SetTimerStartsFail(bool fail) { timerStartsFail = fail; }
bool TimerStartsFail() { return timerStartsFail; }
int TimerStarts() { return timerStarts; }

void TimerTick(TTimer* timer) {
    // Drops a tick that arrives after the timer was disabled.
    if (timer->GetEnabled())
        Dispatch(timer->OnTimer, timer);
}

}  // namespace detail

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(detail::NewTimer(this)) {}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    update();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    update();
}

void TTimer::update() {
    detail::StopTimer(*impl_);
    // With interval 0 enabled_ stays true, so a later nonzero interval starts the timer without
    // enabling it again.
    if (!enabled_ || interval_ == 0)
        return;
    ++detail::timerStarts;
    // Disabled until it has started, whatever stops it from starting.
    enabled_ = false;
    if (detail::TimerStartsFail() || !detail::StartTimer(*impl_, std::min<unsigned>(interval_, 0x7FFFFFFF)))
        throw EOutOfResources(u"Not enough timers available");
    enabled_ = true;
}

}  // namespace vcl
