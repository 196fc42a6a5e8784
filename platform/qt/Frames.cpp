#include "Frames.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <map>

namespace vcl::detail {
namespace {

class FrameFilter final : public QAbstractNativeEventFilter {
public:
    explicit FrameFilter(xcb_connection_t* connection) {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        atom_ = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
    }

    void watch(QWidget* w, std::function<void()> changed) {
        const auto id = static_cast<xcb_window_t>(w->winId());
        watched_[id] = {QPointer<QWidget>(w), std::move(changed)};
        QObject::connect(w, &QObject::destroyed, [this, id] { watched_.erase(id); });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || atom_ == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        const auto it = watched_.find(notify->window);
        if (notify->atom != atom_ || it == watched_.end() || !it->second.widget)
            return false;
        // Queued: Qt handles this event after the filter, and takes the new
        // frame in only then.
        QMetaObject::invokeMethod(it->second.widget, it->second.changed, Qt::QueuedConnection);
        return false;
    }

private:
    struct Watch {
        QPointer<QWidget> widget;
        std::function<void()> changed;
    };
    xcb_atom_t atom_;
    std::map<xcb_window_t, Watch> watched_;
};

xcb_connection_t* x11() {
    auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

FrameFilter* filter() {
    static FrameFilter* const f = []() -> FrameFilter* {
        xcb_connection_t* connection = x11();
        if (!connection)
            return nullptr;
        auto* made = new FrameFilter(connection);
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    return f;
}

// Calls `changed` each time the window manager sets the frame of this
// top-level widget's window, until the widget is destroyed; through the event
// loop, once Qt has taken the frame in. Nothing where the window system is
// not X11.
void watchFrame(QWidget* window, std::function<void()> changed) {
    if (FrameFilter* f = filter())
        f->watch(window, std::move(changed));
}

}  // namespace

QRect FrameOnScreen(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle)
        return window->frameGeometry();
    xcb_connection_t* connection = x11();
    if (!connection)
        return handle->frameGeometry();
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_translate_coordinates_reply_t* at = nullptr;
    if (size)
        at = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, size->root, 0, 0),
                                             nullptr);
    QRect client = handle->geometry();
    if (size && at)
        client = QRect(at->dst_x, at->dst_y, size->width, size->height);
    free(at);
    free(size);
    // Device-independent, as Qt's own geometry.
    const qreal ratio = handle->devicePixelRatio();
    if (ratio != 1.0)
        client = QRect((QPointF(client.topLeft()) / ratio).toPoint(), (QSizeF(client.size()) / ratio).toSize());
    return client.marginsAdded(handle->frameMargins());
}

Settler::Settler(QWidget* window, std::function<void()> place, std::function<bool(const QRect&)> there)
    : QObject(window), window_(window), place_(std::move(place)), there_(std::move(there)) {}

void Settler::start() {
    if (!watching_ && window_->windowHandle()) {
        window_->windowHandle()->installEventFilter(this);
        watchFrame(window_, [this] { check(); });
        watching_ = true;
    }
    settled_ = false;
    placings_ = 0;
    place_();
}

bool Settler::eventFilter(QObject* o, QEvent* e) {
    if (o == window_->windowHandle() &&
        (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize))
        check();
    return QObject::eventFilter(o, e);
}

void Settler::check() {
    QWindow* handle = window_->windowHandle();
    if (settled_ || !window_->isVisible() || !handle)
        return;
    if (!there_(FrameOnScreen(window_))) {
        // Qt's own geometry is what it last asked for, or what the window
        // system has told it since.
        if (!there_(handle->frameGeometry()) && ++placings_ <= kMostPlacings)
            place_();
        return;
    }
    // Only a window manager frames and moves a window, and only on X11 is there
    // one to wait for.
    settled_ = !handle->frameMargins().isNull() || QGuiApplication::platformName() != "xcb";
}

}  // namespace vcl::detail
