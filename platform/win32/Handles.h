// The windows behind the forms and controls, for the programs that drive or
// draw the real window from inside: the tests and the benchmarks. The game
// itself never needs them.
#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"

#include <windows.h>

namespace vcl::detail {

// A control's own window; none for a picture control, which its form draws.
HWND HwndOf(const TControl& c);
HWND HwndOf(const TForm& f);
// A picture control's place in its form's client area.
RECT BoundsOf(const TControl& c);

// Shows a form placed on the work area, normal and active (SW_SHOWNORMAL),
// maximized (SW_SHOWMAXIMIZED) or minimized and not active (SW_SHOWMINNOACTIVE);
// the application shows its main form so.
void ShowForm(TForm& form, int command);

}  // namespace vcl::detail
