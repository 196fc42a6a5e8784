// A timer that raises its tick through the event loop, Interval milliseconds
// after it is enabled and every Interval milliseconds while it stays enabled.
#pragma once

#include "Controls.h"

#include <memory>

namespace vcl {

namespace detail {
struct TimerImpl;
struct TimerImplDelete {
    void operator()(TimerImpl* t) const;
};
}  // namespace detail

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    // Setting the value it already has changes nothing: a running wait is neither
    // restarted nor extended. Raises EOutOfResources if the timer cannot start.
    void SetEnabled(bool v);
    unsigned GetInterval() const { return interval_; }
    void SetInterval(unsigned ms);

    Property<TTimer, bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
    Property<TTimer, unsigned, &TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    TNotifyEvent OnTimer;

    detail::TimerImpl& Impl() const { return *impl_; }

private:
    void update();

    std::unique_ptr<detail::TimerImpl, detail::TimerImplDelete> impl_;
    bool enabled_ = false;
    unsigned interval_ = 1000;
};

}  // namespace vcl
