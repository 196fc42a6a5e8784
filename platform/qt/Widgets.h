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

// Whether a top-level widget (a form's, or a box) has once stood where it
// belongs, so that from now on its place is the player's.
bool PlacementSettled(const QWidget* window);
// The round trips to the window system that placing windows has cost so far.
int PlacementRoundTrips();
// The places asked for a top-level widget since it was last placed anew.
int PlacementRequests(const QWidget* window);

}  // namespace vcl::detail
