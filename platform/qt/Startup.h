// The toolkit's start: which window system it is asked for, and what it says
// while it starts.
#pragma once

namespace vcl::detail {

// Where the player has chosen no platform: X11 where an X display is named,
// since no Wayland client may place its own window and XWayland lets us cover
// the work area; Wayland where a Wayland display is named, after X11 where
// both are (an X display that does not open, a stale DISPLAY, is passed over).
void ChoosePlatform();

// While one lives, what the toolkit says from any thread is held back; once
// it goes (the toolkit has started), all of it is passed on in the order it
// was said. Where warnings are made fatal, they are told at once. Where the
// toolkit fails because no display opens, the player is told that in one line
// and the program ends with exit code 1, in place of the toolkit's advice to
// reinstall and its abort; any other failure (a platform plugin missing or
// that cannot be loaded, beside a display that opens) is the toolkit's to
// tell, in its own words and with its abort.
class StartWatch {
public:
    StartWatch();
    ~StartWatch();
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;
};

}  // namespace vcl::detail
