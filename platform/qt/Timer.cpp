// Timers on Qt's event loop.
#include "QtBridge.h"

namespace vcl::detail {

TimerImpl* NewTimer(TTimer* owner) {
    auto* t = new TimerImpl;
    // Coarse timers may fire 5 % off; the turn-back wait is one second, not about one.
    t->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&t->timer, &QTimer::timeout, [owner] { TimerTick(owner); });
    return t;
}

void TimerImplDelete::operator()(TimerImpl* t) const { delete t; }

QTimer* TimerOf(const TTimer& t) { return &t.Impl().timer; }

bool StartTimer(TimerImpl& t, unsigned ms) {
    t.timer.start(static_cast<int>(ms));
    return t.timer.isActive();
}

void StopTimer(TimerImpl& t) { t.timer.stop(); }

}  // namespace vcl::detail
