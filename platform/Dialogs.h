// Modal message boxes. Both run the event loop while open: timers keep
// ticking, but no click or key reaches the windows behind them.
#pragma once

#include "Types.h"

namespace vcl {

// The text, no icon and one "OK" button, captioned with the application's
// title and centred on the screen. Returns when the box is closed.
void ShowMessage(const String& Msg);

// The error box: the message, with the error icon and one "OK" button.
void ShowErrorBox(const String& Msg);

}  // namespace vcl
