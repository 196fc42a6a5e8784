// Inside the Linux back end: what the desktop says of its primary screen, where
// it is and what of it the panels and docks leave to windows (its work area),
// and when either changes. On X11 it is read from the X server itself, in its
// own (device) pixels, on a connection of its own; elsewhere Qt's screens are
// all there is. Where a window goes is the placer's business (Frames.h).
#pragma once

#include <QRect>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vcl::detail {

// The primary screen, and the part of it that windows may cover; and who
// manages the windows on it.
struct Primary {
    QRect screen;
    QRect workArea;
    unsigned manager = 0;  // the window manager's own window (0: none runs, or none can be told)
    bool operator==(const Primary&) const = default;
};

// The part of the X screen that a dock or panel keeps for itself, along one of
// its edges (_NET_WM_STRUT_PARTIAL, or _NET_WM_STRUT for the whole edge).
struct Strut {
    enum Edge { Left, Right, Top, Bottom } edge;
    QRect reserved;
};

// What the desktop says that bears on the primary screen's work area.
struct DesktopSays {
    QRect screen;                                    // the primary monitor
    std::optional<std::vector<QRect>> monitorAreas;  // the window manager's own, a monitor each (_GTK_WORKAREAS_D<n>)
    std::vector<Strut> struts;                       // of the windows that reserve them, on the current desktop
    bool strutsHonoured = false;                     // by the window manager that runs: they are its work area
    std::optional<QRect> desktopArea;                // the current desktop's, for the whole X screen (_NET_WORKAREA)
};

// The primary's work area: the window manager's own for that monitor where it
// publishes one; else the screen less the struts that reach into it, where the
// window manager keeps windows out of struts or any window reserves one; else
// the desktop's work area within the screen; else the whole screen.
QRect WorkAreaOf(const DesktopSays& says);

// The primary screen as the desktop says it now; those who listen are told
// after each change (a window manager that comes or goes is one), from the
// event loop.
class WorkArea {
public:
    // The one of the running application (none before it, or after).
    static WorkArea* get();
    virtual ~WorkArea() = default;

    // Where the X server is the one to ask, what it has told already is
    // taken in first.
    virtual Primary primary() = 0;
    // As last told to those who listen.
    virtual Primary told() const = 0;

    using Listener = std::function<void()>;
    int listen(Listener listener);
    // Safe to call once the application, and the reader with it, has gone.
    static void unlisten(int id);

protected:
    void changed();

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace vcl::detail
