#include "QtBridge.h"

namespace vcl {
namespace detail {
namespace {
bool timerStartsFail = false;
}
void SetTimerStartsFail(bool fail) { timerStartsFail = fail; }
}  // namespace detail

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<detail::TimerImpl>()) {
    // Coarse timers may fire 5 % off; the turn-back wait is one second, not about one.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        if (enabled_)
            detail::Dispatch(OnTimer, this);
    });
}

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
    impl_->timer.stop();
    if (!enabled_ || interval_ == 0)
        return;
    if (!detail::timerStartsFail)
        impl_->timer.start(static_cast<int>(std::min<unsigned>(interval_, 0x7FFFFFFF)));
    if (!impl_->timer.isActive()) {
        enabled_ = false;
        throw EOutOfResources(u"Not enough timers available");
    }
}

}  // namespace vcl
