// The Qt widgets behind the forms, controls and timers, for the programs that
// drive or draw the real window from inside: the tests, the benchmarks and
// the tool that renders the README's picture. The game itself never needs them.
#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Timer.h"

class QTimer;
class QWidget;

namespace vcl::detail {

QWidget* WidgetOf(const TControl& c);
QWidget* WidgetOf(const TForm& f);
QTimer* TimerOf(const TTimer& t);

}  // namespace vcl::detail
