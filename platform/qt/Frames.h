// Inside the Linux back end: where a top-level window belongs, and keeping it
// there until the window system has once shown it there. On X11 everything is
// in the X server's own (device) pixels: Qt keeps geometry in logical pixels,
// which round, and it does not pass on the frame that a window manager
// declares (_NET_FRAME_EXTENTS), so both are read and asked of the X server
// itself. Elsewhere Qt's own geometry is all there is. Where the primary
// screen and its work area are, and when they change, is the work-area
// reader's to say (WorkArea.h).
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <vector>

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
    QRect client;                  // its inside, on the screen
    QMargins frame;                // the frame round it, as far as it is known (none, where none is declared)
    bool declaring = false;        // a window manager runs that declares the frames it draws
    bool frameKnown = false;       // declared, or there is no declaration to wait for (any more)
    bool framesOnRequest = false;  // that window manager tells a window's frame before it maps it, when asked
    bool exposed = false;          // on the screen
    bool maximized = false;        // by the window manager, or the player
    QRect screen;                  // the primary screen
    QRect workArea;                // the primary screen's work area
};

// The outer rectangle that a window so seen belongs in.
QRect Target(Goal goal, const Sighting& s);

// What a look at a window calls for while it is being placed: nothing settles
// before the window is shown. A window manager that declares frames answers
// each request, and is asked again while it has the window elsewhere, until
// it has stood there with its frame known, or the requests run out (one that
// keeps a place of its own for it wins in the end). Its frame is waited for
// until the window is shown (a window manager frames a window before it maps
// it, and is asked for the frame before that): then it is placed by what is
// known. Where no one declares a frame, there may be no answer to wait for:
// each place is asked for once, and the window system's answer stands.
enum class Step {
    Wait,    // an answer is on its way, or it is not shown yet
    Place,   // ask for its place (again)
    Settle,  // from now on every move is the player's
};
// Where it belongs, as far as it has been asked for since it was started.
enum class Request {
    None,       // not asked for yet (or it belongs elsewhere than last asked, and that was answered)
    Awaiting,   // asked for, and no answer has come yet
    Answered,   // asked for, and answered with another place
    Elsewhere,  // another place was asked for (before the work area changed), and no answer has come yet:
                // asked anew, as a window manager may have dropped that one
};
inline constexpr int kMostPlacings = 20;
// `placings`: how often a place has been asked for since it was started.
Step NextStep(const Sighting& s, const QRect& target, Request request, int placings);

// Puts a top-level widget where it belongs and keeps it there while the window
// manager frames, maps and places it, following the window system's events,
// until it has once stood there, shown, with its frame known. A frame declared
// anew later places it again, as long as it still stands where it was left.
// The native window is found from the widget at each event, so that one made
// anew for the same widget is followed too.
class Settler final : public QObject {
public:
    Settler(QWidget* window, Goal goal);
    ~Settler() override;

    // Places it now, and settles it anew.
    void start();
    bool settled() const { return settled_; }

    // From the window system: something about its native window changed, in
    // an event sent after that request of the connection. Its place, its size
    // or its parent are an answer, if they came after the last request for a
    // place.
    enum class Change {
        Configured,  // its place or size
        Framed,      // put in another window (a window manager's frame)
        Unframed,    // put back on the root (its window manager has gone)
        Exposed,     // shown
        Declared,    // its frame declared (_NET_FRAME_EXTENTS)
    };
    void seen(unsigned native, unsigned long sequence, Change change);
    // The work area or the primary screen changed.
    void screenChanged();
    Goal goal() const { return goal_; }
    QWidget* window() const { return window_; }
    // The places asked for since it was last started.
    int placings() const { return placings_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void check();
    void queueCheck();
    void place(const QRect& client);
    void frameChanged();

    QWidget* window_;
    Goal goal_;
    bool settled_ = true;
    bool queued_ = false;
    bool showing_ = false;        // started as it is being shown: placed once Qt has shown its window
    QPointer<QObject> filtered_;  // the window whose showing is watched (Qt may delete it, and make another)
    int placings_ = 0;
    int startedAt_ = 0;  // the round trips counted when it was started
    bool restartQueued_ = false;
    bool frameQueued_ = false;
    bool frameAsked_ = false;  // of the window manager, since it was started
    bool newManager_ = false;  // a window manager came (or went) since it was taken in
    bool adopting_ = false;    // that one has put it in a frame, and not shown it again yet
    bool takenIn_ = false;     // and then shown it
    unsigned manager_ = 0;     // the window manager last told of
    unsigned native_ = 0;      // the native window its requests went to
    QRect asked_;              // the inside last asked for
    bool answered_ = true;
    bool shownSince_ = false;    // shown since, by a window manager that has not answered it
    unsigned long askedAs_ = 0;  // that request's number on the connection
    QRect left_;                 // the inside where it was last settled
    QMargins leftFrame_;         // and the frame round it then
    int listening_ = 0;          // to the work area's changes
    std::vector<std::uint32_t> sizeHints_;  // as the window system had them at the last look
};

}  // namespace vcl::detail
