// Inside the Linux back end: where a top-level window belongs, and keeping it
// there until the window system has once shown it there. On X11 everything is
// in the X server's own (device) pixels: Qt keeps geometry in logical pixels,
// which round, and it does not pass on the frame that a window manager
// declares (_NET_FRAME_EXTENTS), so both are read and asked of the X server
// itself. Elsewhere Qt's own geometry is all there is.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <vector>

class QScreen;
class QWidget;

namespace vcl::detail {

// Where a top-level window belongs, by its outer rectangle (frame included) on
// the primary screen.
enum class Goal {
    WorkArea,  // covering the work area; again whenever the work area or the primary screen changes
    Centred,   // at its own size, centred on the screen
};

// A window as the window system has it at one look.
struct Sighting {
    QRect client;             // its inside, on the screen
    QMargins frame;           // the frame round it, as far as it is known (none, where none is declared)
    bool declaring = false;   // a window manager runs that declares the frames it draws
    bool frameKnown = false;  // declared, or there is no declaration to wait for
    bool exposed = false;     // on the screen
    QRect screen;             // the primary screen
    QRect workArea;           // the primary screen's work area
};

// The outer rectangle that a window so seen belongs in.
QRect Target(Goal goal, const Sighting& s);

// What a look at a window calls for while it is being placed: nothing settles
// before the window is shown. A window manager that declares frames answers
// each request, and is asked again while it has the window elsewhere, until
// it has stood there with its frame known, or the requests run out (one that
// keeps a place of its own for it wins in the end). Where no one declares a
// frame, there may be no answer to wait for: each place is asked for once, and
// the window system's answer stands.
enum class Step {
    Wait,    // an answer is on its way, or it is not shown yet
    Place,   // ask for its place (again)
    Settle,  // from now on every move is the player's
};
// Where it belongs, as far as it has been asked for since it was started.
enum class Request {
    None,      // not asked for yet (or it belongs elsewhere than last asked)
    Awaiting,  // asked for, and no answer has come yet
    Answered,  // asked for, and answered with another place
};
inline constexpr int kMostPlacings = 20;
// `placings`: how often a place has been asked for since it was started.
Step NextStep(const Sighting& s, const QRect& target, Request request, int placings);

// Puts a top-level widget where it belongs and keeps it there while the window
// manager frames, maps and places it, following the window system's events,
// until it has once stood there, shown, with its frame known. The native
// window is found from the widget at each event, so that one made anew for the
// same widget is followed too.
class Settler final : public QObject {
public:
    Settler(QWidget* window, Goal goal);
    ~Settler() override;

    // Places it now, and settles it anew.
    void start();
    bool settled() const { return settled_; }

    // From the window system: something about its native window changed, in
    // an event sent after that request of the connection; `moved` when it is
    // its place, its size or its parent (an answer, if it came after the last
    // request for a place).
    void seen(unsigned native, unsigned long sequence, bool moved);
    // The work area or the primary screen changed.
    void screenChanged();
    Goal goal() const { return goal_; }
    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void check();
    void queueCheck();
    void place(const QRect& client);
    void follow();

    QWidget* window_;
    Goal goal_;
    bool settled_ = true;
    bool queued_ = false;
    bool showing_ = false;         // started as it is being shown: placed once Qt has shown its window
    QObject* filtered_ = nullptr;  // the window whose showing is watched
    int placings_ = 0;
    int startedAt_ = 0;  // the round trips counted when it was started
    bool restartQueued_ = false;
    unsigned native_ = 0;  // the native window its requests went to
    QRect asked_;          // the inside last asked for
    bool answered_ = true;
    unsigned long askedAs_ = 0;             // that request's number on the connection
    QScreen* screen_ = nullptr;             // whose work area it follows
    std::vector<std::uint32_t> sizeHints_;  // as the window system had them at the last look
};

}  // namespace vcl::detail
