// Inside the Linux back end: top-level windows placed by their frame. A window
// manager tells a window's frame by setting _NET_FRAME_EXTENTS on it, which Qt
// reads but does not pass on; it may also place the window itself while it
// frames it. This follows both through the window system's events.
#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

namespace vcl::detail {

// A top-level widget's outer rectangle, frame included as far as it is known,
// where the window system has it now (Qt's own idea runs ahead of it: it has
// the place last asked for, which a window manager may not have granted).
QRect FrameOnScreen(QWidget* window);

// Puts a top-level widget where it belongs, and keeps it there while the
// window manager frames and places it: placed again at each change of its
// frame (the property the window manager sets, which Qt does not pass on),
// place or size until it has once stood there with its frame known.
// After that, every move is the player's. It is placed again only when what
// Qt last asked for is not where it belongs either: while an answer is on its
// way, nothing is asked twice.
class Settler final : public QObject {
public:
    // `place` puts the widget where it belongs; `there` tells whether an outer
    // rectangle is where it belongs.
    Settler(QWidget* window, std::function<void()> place, std::function<bool(const QRect&)> there);

    // Places it now, and settles it anew.
    void start();
    bool settled() const { return settled_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void check();

    // A window manager that keeps a place of its own for it wins in the end.
    static constexpr int kMostPlacings = 20;
    QWidget* window_;
    std::function<void()> place_;
    std::function<bool(const QRect&)> there_;
    bool watching_ = false;
    bool settled_ = true;
    int placings_ = 0;
};

}  // namespace vcl::detail
