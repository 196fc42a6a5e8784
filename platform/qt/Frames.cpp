#include "Frames.h"
#include "Widgets.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// QT_LOGGING_RULES="memorygame.placement.debug=true" shows each look and request.
Q_LOGGING_CATEGORY(lcPlacement, "memorygame.placement", QtWarningMsg)

namespace vcl::detail {

QRect Target(Goal goal, const Sighting& s) {
    if (goal == Goal::WorkArea)
        return s.workArea;
    const QSize outer = s.client.marginsAdded(s.frame).size();
    return {s.screen.x() + (s.screen.width() - outer.width()) / 2,
            s.screen.y() + (s.screen.height() - outer.height()) / 2, outer.width(), outer.height()};
}

Step NextStep(const Sighting& s, const QRect& target, Request request, int placings) {
    if (s.client.marginsAdded(s.frame) == target)
        return s.frameKnown && s.exposed ? Step::Settle : Step::Wait;
    if (!s.declaring)
        return request == Request::None ? Step::Place : s.exposed ? Step::Settle : Step::Wait;
    if (placings >= kMostPlacings)
        return Step::Settle;
    return request == Request::Awaiting ? Step::Wait : Step::Place;
}

namespace {

int roundTrips = 0;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// A property's 32-bit values, or none when it is not set as that type.
std::vector<std::uint32_t> values(const xcb_get_property_reply_t* r, xcb_atom_t type) {
    if (!r || r->type != type || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    return {v, v + xcb_get_property_value_length(r) / 4};
}

// The X server, as far as placing asks it: its atoms, and one look at a window
// and its desktop, every request sent before any answer is waited for.
class X11 {
public:
    static X11* get() {
        static X11* const x = []() -> X11* {
            auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            return app && app->connection() ? new X11(app->connection()) : nullptr;
        }();
        return x;
    }

    xcb_connection_t* const c;
    xcb_atom_t frameExtents = XCB_ATOM_NONE, wmCheck = XCB_ATOM_NONE, supported = XCB_ATOM_NONE,
               workArea = XCB_ATOM_NONE;

    // Where the window is and what frames it, and the primary screen with its
    // work area, in the X server's pixels: one round trip.
    std::optional<Sighting> look(QWidget* window, std::vector<std::uint32_t>* sizeHints) {
        const auto id = xcb_window_t(window->internalWinId());
        QScreen* primary = QGuiApplication::primaryScreen();
        if (!id || !primary)
            return std::nullopt;
        const QByteArray name = primary->name().toLatin1();
        const xcb_window_t root = root_;
        const auto geometry = xcb_get_geometry(c, id);
        const auto at = xcb_translate_coordinates(c, id, root, 0, 0);
        const auto extents = xcb_get_property(c, 0, id, frameExtents, XCB_ATOM_CARDINAL, 0, 4);
        const auto check = xcb_get_property(c, 0, root, wmCheck, XCB_ATOM_WINDOW, 0, 1);
        const auto atoms = xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
        const auto area = xcb_get_property(c, 0, root, workArea, XCB_ATOM_CARDINAL, 0, 4);
        const auto hints = xcb_get_property(c, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
        const auto screenName = xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.constData());
        // The window manager's own window, as the root named it at the last look.
        const xcb_window_t known = wmWindow_;
        const auto knownCheck =
            xcb_get_property(c, 0, known != XCB_WINDOW_NONE ? known : root, wmCheck, XCB_ATOM_WINDOW, 0, 1);
        std::optional<xcb_randr_get_monitors_cookie_t> monitors;
        if (randr15_)
            monitors = xcb_randr_get_monitors(c, root, 1);
        ++roundTrips;

        const auto g = reply(xcb_get_geometry_reply(c, geometry, nullptr));
        const auto t = reply(xcb_translate_coordinates_reply(c, at, nullptr));
        const auto e = reply(xcb_get_property_reply(c, extents, nullptr));
        const auto w = reply(xcb_get_property_reply(c, check, nullptr));
        const auto s = reply(xcb_get_property_reply(c, atoms, nullptr));
        const auto a = reply(xcb_get_property_reply(c, area, nullptr));
        const auto h = reply(xcb_get_property_reply(c, hints, nullptr));
        const auto n = reply(xcb_intern_atom_reply(c, screenName, nullptr));
        const auto k = reply(xcb_get_property_reply(c, knownCheck, nullptr));
        const auto m = reply(monitors ? xcb_randr_get_monitors_reply(c, *monitors, nullptr) : nullptr);
        if (g && g->root != root_) {
            root_ = g->root;  // one of several X screens: asked of the right root next time
            return std::nullopt;
        }
        if (!g || !t)
            return std::nullopt;  // gone meanwhile
        *sizeHints = values(h.get(), XCB_ATOM_WM_SIZE_HINTS);

        Sighting sighting;
        sighting.client = QRect(t->dst_x, t->dst_y, g->width, g->height);
        sighting.exposed = window->windowHandle() && window->windowHandle()->isExposed();
        // A window manager runs when the window it names names itself too (one
        // that has gone leaves its name on the root behind). One named for the
        // first time is taken to run until the next look tells: nothing settles
        // on a first look, which comes before the window is shown.
        const std::vector<std::uint32_t> wm = values(w.get(), XCB_ATOM_WINDOW);
        bool managed = !wm.empty();
        if (managed && wm[0] == known) {
            const std::vector<std::uint32_t> self = values(k.get(), XCB_ATOM_WINDOW);
            managed = !self.empty() && self[0] == known;
        }
        wmWindow_ = wm.empty() ? xcb_window_t(XCB_WINDOW_NONE) : wm[0];
        const std::vector<std::uint32_t> announced = values(s.get(), XCB_ATOM_ATOM);
        const bool declares = managed && std::find(announced.begin(), announced.end(), frameExtents) != announced.end();
        const std::vector<std::uint32_t> frame = values(e.get(), XCB_ATOM_CARDINAL);
        // Known once declared at all, zeros too, or where no one will declare it;
        // and counted only where a window manager that declares frames draws it
        // (Qt's own idea of the frame may be a compositor's shadow).
        sighting.declaring = declares;
        sighting.frameKnown = !declares || frame.size() == 4;
        const bool sane =
            frame.size() == 4 && std::all_of(frame.begin(), frame.end(), [](std::uint32_t v) { return v < 4096; });
        if (declares && sane)
            sighting.frame = QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));

        sighting.screen = screenOf(primary, n ? n->atom : xcb_atom_t(XCB_ATOM_NONE), m.get());
        sighting.workArea = sighting.screen;
        const std::vector<std::uint32_t> desk = values(a.get(), XCB_ATOM_CARDINAL);
        // As Qt takes it: the first desktop's, within the screen.
        if (desk.size() == 4) {
            const QRect on = sighting.screen & QRect(int(desk[0]), int(desk[1]), int(desk[2]), int(desk[3]));
            if (!on.isEmpty())
                sighting.workArea = on;
        }
        return sighting;
    }

    // Asks for the window's inside to stand there; its size too, or only its
    // place. The request's number on the connection.
    unsigned long ask(QWidget* window, const QRect& client, bool resize, std::vector<std::uint32_t> sizeHints) {
        const auto id = xcb_window_t(window->internalWinId());
        if (resize && sizeHints.size() == 18) {
            // Qt asks for sizes in steps of its logical pixel (two device
            // pixels at 1.5 and 2), which would keep the size from being exact.
            enum { kUserPosition = 1, kUserSize = 2, kResizeSteps = 64, kBaseSize = 256 };
            sizeHints[0] = (sizeHints[0] & ~std::uint32_t(kResizeSteps | kBaseSize)) | kUserPosition | kUserSize;
            sizeHints[1] = std::uint32_t(client.x());
            sizeHints[2] = std::uint32_t(client.y());
            sizeHints[3] = std::uint32_t(client.width());
            sizeHints[4] = std::uint32_t(client.height());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                                sizeHints.data());
        }
        const std::uint32_t v[] = {std::uint32_t(client.x()), std::uint32_t(client.y()), std::uint32_t(client.width()),
                                   std::uint32_t(client.height())};
        const std::uint16_t mask =
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
            (resize ? std::uint16_t(XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT) : std::uint16_t(0));
        const xcb_void_cookie_t cookie = xcb_configure_window(c, id, mask, v);
        xcb_flush(c);
        return cookie.sequence;
    }

private:
    explicit X11(xcb_connection_t* connection) : c(connection) {
        const char* const names[] = {"_NET_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                                     "_NET_WORKAREA"};
        xcb_atom_t* const atoms[] = {&frameExtents, &wmCheck, &supported, &workArea};
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i)
            cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        std::optional<xcb_randr_query_version_cookie_t> version;
        if (randr && randr->present)
            version = xcb_randr_query_version(c, 1, 5);
        ++roundTrips;
        for (int i = 0; i < 4; ++i)
            if (const auto r = reply(xcb_intern_atom_reply(c, cookies[i], nullptr)))
                *atoms[i] = r->atom;
        if (version)
            if (const auto v = reply(xcb_randr_query_version_reply(c, *version, nullptr)))
                randr15_ = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5);
        const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        root_ = roots.data ? roots.data->root : xcb_window_t(XCB_WINDOW_NONE);
    }

    // The primary screen in the X server's pixels. Qt keeps a screen's corner
    // as it is and scales only its size, so the monitor is the one of its name
    // at that corner (or, named otherwise, of that corner and size).
    QRect screenOf(QScreen* primary, xcb_atom_t name, const xcb_randr_get_monitors_reply_t* monitors) const {
        const QRect logical = primary->geometry();
        const qreal ratio = primary->devicePixelRatio();
        const auto sameSize = [&](int w, int h) {
            return std::abs(qRound(w / ratio) - logical.width()) <= 1 &&
                   std::abs(qRound(h / ratio) - logical.height()) <= 1;
        };
        std::optional<QRect> bySize;
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const QRect r(it.data->x, it.data->y, it.data->width, it.data->height);
                if (r.topLeft() != logical.topLeft())
                    continue;
                if (name != XCB_ATOM_NONE && it.data->name == name)
                    return r;
                if (!bySize && sameSize(r.width(), r.height()))
                    bySize = r;
            }
        }
        if (bySize)
            return *bySize;
        // No monitors to tell: the whole X screen, where Qt has one screen.
        const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        if (roots.data && QGuiApplication::screens().size() == 1 && logical.topLeft().isNull() &&
            sameSize(roots.data->width_in_pixels, roots.data->height_in_pixels))
            return QRect(0, 0, roots.data->width_in_pixels, roots.data->height_in_pixels);
        return QRect(logical.topLeft(), (QSizeF(logical.size()) * ratio).toSize());
    }

    bool randr15_ = false;
    xcb_window_t root_ = XCB_WINDOW_NONE;      // of the first X screen, or of the last window's
    xcb_window_t wmWindow_ = XCB_WINDOW_NONE;  // the window manager's window last seen
};

// The window system's events about the windows being placed. (Qt tells of
// changes to the screens and their work areas, to the device pixel.)
class Watcher final : public QAbstractNativeEventFilter {
public:
    static Watcher& get() {
        static Watcher* const w = [] {
            auto* made = new Watcher;
            if (X11::get())
                QCoreApplication::instance()->installNativeEventFilter(made);
            return made;
        }();
        return *w;
    }

    void add(Settler* s) { settlers_.push_back(s); }
    void remove(Settler* s) { std::erase(settlers_, s); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        X11* x = X11::get();
        if (type != "xcb_generic_event_t" || !x)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        bool moved = false;
        switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            moved = true;
            break;
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
            moved = true;
            break;
        case XCB_EXPOSE:
            window = reinterpret_cast<const xcb_expose_event_t*>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->atom != x->frameExtents)
                return false;
            window = notify->window;
            break;
        }
        default:
            return false;
        }
        for (Settler* s : std::vector<Settler*>(settlers_))
            if (s->window()->internalWinId() == window)
                s->seen(window, event->full_sequence, moved);
        return false;
    }

private:
    std::vector<Settler*> settlers_;
};

bool wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Qt's own idea, where there is no X server to ask: in its logical pixels,
// with no window manager to wait for.
Sighting qtSighting(QWidget* window) {
    Sighting s;
    QWindow* handle = window->windowHandle();
    s.client = window->geometry();
    s.frame = handle ? handle->frameMargins() : QMargins();
    s.frameKnown = s.exposed = true;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        s.screen = primary->geometry();
        s.workArea = primary->availableGeometry();
    }
    return s;
}

// An X server's pixels as Qt's: Qt 6 scales each screen about its own corner.
QRect logical(const QRect& r) {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || primary->devicePixelRatio() == 1.0)
        return r;
    const qreal ratio = primary->devicePixelRatio();
    const QPoint origin = primary->geometry().topLeft();
    return {origin + (QPointF(r.topLeft() - origin) / ratio).toPoint(), (QSizeF(r.size()) / ratio).toSize()};
}

}  // namespace

Settler::Settler(QWidget* window, Goal goal) : QObject(window), window_(window), goal_(goal) {
    Watcher::get().add(this);
    if (goal_ == Goal::WorkArea) {
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { screenChanged(); });
        follow();
    }
}

Settler::~Settler() { Watcher::get().remove(this); }

// The primary screen's work area and size, as Qt tells their changes.
void Settler::follow() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (s == screen_)
        return;
    if (screen_)
        disconnect(screen_, nullptr, this, nullptr);
    screen_ = s;
    if (s) {
        connect(s, &QScreen::availableGeometryChanged, this, [this] { screenChanged(); });
        connect(s, &QScreen::geometryChanged, this, [this] { screenChanged(); });
    }
}

void Settler::screenChanged() {
    if (goal_ != Goal::WorkArea || restartQueued_)
        return;
    // Qt and the X server may both tell of one change: placed once for it.
    restartQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            restartQueued_ = false;
            follow();
            if (window_->isVisible())
                start();
        },
        Qt::QueuedConnection);
}

void Settler::start() {
    settled_ = false;
    placings_ = 0;
    asked_ = QRect();
    answered_ = true;
    startedAt_ = roundTrips;
    if (wayland()) {
        // Wayland lets no client place its window; maximized is as close as it gets.
        if (goal_ == Goal::WorkArea)
            window_->showMaximized();
        settled_ = true;
        return;
    }
    // Started from the widget's show event, before Qt has asked for its own
    // idea of the window's geometry (which would then come after ours) and
    // mapped it: placed once it has, before the window is mapped.
    QWindow* handle = window_->windowHandle();
    if (X11::get() && handle && !handle->isVisible()) {
        if (filtered_ != handle) {
            handle->installEventFilter(this);
            filtered_ = handle;
        }
        showing_ = true;
        return;
    }
    check();
}

bool Settler::eventFilter(QObject* o, QEvent* e) {
    if (o == window_->windowHandle() && e->type() == QEvent::Show && showing_) {
        showing_ = false;
        check();
    }
    return QObject::eventFilter(o, e);
}

void Settler::seen(unsigned native, unsigned long sequence, bool moved) {
    if (native && native != native_) {
        // A new native window for the widget: nothing asked of it yet.
        native_ = native;
        asked_ = QRect();
        answered_ = true;
    }
    if (moved && sequence >= askedAs_)
        answered_ = true;
    queueCheck();
}

void Settler::queueCheck() {
    if (settled_ || queued_)
        return;
    // Events come in bursts: one look after all of them.
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            check();
        },
        Qt::QueuedConnection);
}

void Settler::check() {
    if (settled_ || !window_->isVisible() || !window_->windowHandle())
        return;
    X11* x = X11::get();
    std::optional<Sighting> s = x ? x->look(window_, &sizeHints_) : qtSighting(window_);
    if (!s)
        return;
    // Centred by the size it will have: until it is shown, the one Qt asks
    // for when it maps it (the widget's, in the X server's pixels).
    if (x && goal_ == Goal::Centred && !s->exposed) {
        const qreal ratio = window_->devicePixelRatioF();
        s->client.setSize(QSize(qRound(window_->width() * ratio), qRound(window_->height() * ratio)));
    }
    const QRect target = Target(goal_, *s);
    const QRect inside = target.marginsRemoved(s->frame);
    const bool asked = unsigned(window_->internalWinId()) == native_ && inside == asked_;
    const Request request = !asked ? Request::None : answered_ ? Request::Answered : Request::Awaiting;
    qCDebug(lcPlacement) << window_->windowTitle() << "seen at" << s->client << "frame" << s->frame
                         << (s->frameKnown ? "known" : "unknown") << (s->exposed ? "exposed" : "unexposed")
                         << "belongs at" << target;
    switch (NextStep(*s, target, request, placings_)) {
    case Step::Wait:
        break;
    case Step::Place:
        ++placings_;
        place(inside);
        // Nothing to wait for where Qt's geometry is all there is.
        if (!x)
            settled_ = true;
        break;
    case Step::Settle:
        settled_ = true;
        qCDebug(lcPlacement) << window_->windowTitle() << "settled after" << roundTrips - startedAt_ << "round trips,"
                             << placings_ << "placings";
        break;
    }
}

void Settler::place(const QRect& client) {
    X11* x = X11::get();
    const bool resize = goal_ == Goal::WorkArea;
    // Qt is told first, in its own pixels, so that it holds about the same
    // geometry (which it would otherwise ask for again when it maps the
    // window) and tells the window manager that the place is the program's.
    // Only once for each start on X11: each of its requests is one more for
    // the window manager to answer, a device pixel or two off.
    const QRect qt = x ? logical(client) : client;
    const QRect now = window_->geometry();
    const QRect want = resize ? qt : QRect(qt.topLeft(), now.size());
    if (want != now && (!x || placings_ == 1)) {
        // On X11 through the window alone, which the widget follows: with the
        // primary screen away from the X screen's corner, Qt 6.8 puts a
        // widget's own geometry elsewhere.
        if (!x)
            window_->setGeometry(want);
        window_->windowHandle()->setGeometry(want);
    }
    if (!x)
        return;
    // Then to the X server's pixel: the last request is the one granted.
    native_ = unsigned(window_->internalWinId());
    askedAs_ = x->ask(window_, client, resize, sizeHints_);
    asked_ = client;
    answered_ = false;
    qCDebug(lcPlacement) << window_->windowTitle() << "asked for" << client;
}

int PlacementRoundTrips() { return roundTrips; }

bool PlacementSettled(const QWidget* window) {
    for (const QObject* child : window->children())
        if (const auto* s = dynamic_cast<const Settler*>(child))
            return s->settled();
    return true;
}

}  // namespace vcl::detail
