// What the tests, benchmarks and tools may change in the platform layer to
// reach a case the system would not give them at will. The program never
// calls these.
#pragma once

#include "Types.h"

#include <functional>
#include <string>
#include <vector>

namespace vcl {
class TForm;
class TImage;
}  // namespace vcl

namespace vcl::detail {

// What assistive technology is told, as the shared code tells it to the back
// end: each picture control's changes, and each announcement whether or not
// the system has a way to say it. Empty functions: nobody watches.
struct AccessibleChanges;
void WatchAccessibility(std::function<void(const TImage&, const AccessibleChanges&)> changed,
                        std::function<void(const TForm&, const String&)> announced);

// The next timer starts fail as if the system had no timer left.
void SetTimerStartsFail(bool fail);
// How often the window system's timers have been started: a timer enabled
// again, or given the interval it has, starts nothing.
int TimerStarts();

#ifdef _WIN32
// The win box as the dialog of our own even where the task dialog could show.
void SetTaskDialogAllowed(bool allowed);
// The next form's first ShowWindow comes out as this show value, as Windows
// gives a process's first show of a window without an owner the value that
// its launcher passed (Wine never does).
void SetFirstShowGiven(int command);
// How many objects for assistive technology are not yet freed.
int LiveAccessibleObjects();
// The system refuses to make the dialog of our own, as it does when it has no
// room left for it.
void SetOwnBoxFails(bool fail);
// The system refuses the layer's window class of that name: its registration,
// or else every window of it, until this is called again (an empty name
// refuses nothing).
void SetWindowFailure(const std::wstring& className, bool atRegistration);
#else
// Points the drive folders, where the Windows paths that the program names lie,
// at other folders (tests use temporary ones); an empty list restores the defaults.
void SetDriveRoots(std::vector<std::string> roots);
#endif

}  // namespace vcl::detail
