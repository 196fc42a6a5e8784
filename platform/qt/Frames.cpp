#include "Frames.h"
#include "Widgets.h"
#include "WorkArea.h"
#include "Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>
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
    // Asked anew while an older request is on its way: the later one stands.
    if (request == Request::Elsewhere)
        return placings >= kMostPlacings ? Step::Settle : Step::Place;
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

// The X server, as far as placing asks it: its atoms, and one look at a window
// and at what the window manager declares, every request sent before any
// answer is waited for.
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
               requestFrameExtents = XCB_ATOM_NONE, wmState = XCB_ATOM_NONE, maximizedVert = XCB_ATOM_NONE,
               maximizedHorz = XCB_ATOM_NONE;

    // Where the window is and what frames it, in the X server's pixels: one
    // round trip.
    std::optional<Sighting> look(QWidget* window, std::vector<std::uint32_t>* sizeHints) {
        const auto id = xcb_window_t(window->internalWinId());
        if (!id)
            return std::nullopt;
        const xcb_window_t root = root_;
        const auto geometry = xcb_get_geometry(c, id);
        const auto at = xcb_translate_coordinates(c, id, root, 0, 0);
        const auto extents = xcb_get_property(c, 0, id, frameExtents, XCB_ATOM_CARDINAL, 0, 4);
        const auto check = xcb_get_property(c, 0, root, wmCheck, XCB_ATOM_WINDOW, 0, 1);
        const auto atoms = xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
        const auto hints = xcb_get_property(c, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
        const auto state = xcb_get_property(c, 0, id, wmState, XCB_ATOM_ATOM, 0, 32);
        // The window manager's own window, as the root named it at the last look.
        const xcb_window_t known = wmWindow_;
        const auto knownCheck =
            xcb_get_property(c, 0, known != XCB_WINDOW_NONE ? known : root, wmCheck, XCB_ATOM_WINDOW, 0, 1);
        ++roundTrips;

        const auto g = xcb::answer(xcb_get_geometry_reply, c, geometry);
        const auto t = xcb::answer(xcb_translate_coordinates_reply, c, at);
        const auto e = xcb::answer(xcb_get_property_reply, c, extents);
        const auto w = xcb::answer(xcb_get_property_reply, c, check);
        const auto s = xcb::answer(xcb_get_property_reply, c, atoms);
        const auto h = xcb::answer(xcb_get_property_reply, c, hints);
        const auto m = xcb::answer(xcb_get_property_reply, c, state);
        const auto k = xcb::answer(xcb_get_property_reply, c, knownCheck);
        if (g && g->root != root_) {
            root_ = g->root;  // one of several X screens: asked of the right root next time
            return std::nullopt;
        }
        if (!g || !t)
            return std::nullopt;  // gone meanwhile
        *sizeHints = xcb::values(h.get(), XCB_ATOM_WM_SIZE_HINTS);

        Sighting sighting;
        sighting.client = QRect(t->dst_x, t->dst_y, g->width, g->height);
        sighting.exposed = window->windowHandle() && window->windowHandle()->isExposed();
        // A window manager named for the first time is taken to run until the
        // next look tells: nothing settles on a first look, which comes before
        // the window is shown.
        const std::vector<std::uint32_t> wm = xcb::values(w.get(), XCB_ATOM_WINDOW);
        const bool managed =
            !wm.empty() && (wm[0] != known || xcb::namesItself(wm, xcb::values(k.get(), XCB_ATOM_WINDOW)));
        wmWindow_ = wm.empty() ? xcb_window_t(XCB_WINDOW_NONE) : wm[0];
        const std::vector<std::uint32_t> announced = xcb::values(s.get(), XCB_ATOM_ATOM);
        const auto announces = [&](xcb_atom_t a) {
            return managed && std::find(announced.begin(), announced.end(), a) != announced.end();
        };
        const bool declares = announces(frameExtents);
        const std::vector<std::uint32_t> frame = xcb::values(e.get(), XCB_ATOM_CARDINAL);
        // Known once declared at all, zeros too, or where no one will declare
        // it, or once the window is shown: the window manager has framed it
        // then, or it will not say how. Counted only where a window manager
        // that declares frames draws it (Qt's own idea of the frame may be a
        // compositor's shadow).
        sighting.declaring = declares;
        sighting.framesOnRequest = declares && announces(requestFrameExtents);
        sighting.frameKnown = !declares || frame.size() == 4 || sighting.exposed;
        const bool sane =
            frame.size() == 4 && std::all_of(frame.begin(), frame.end(), [](std::uint32_t v) { return v < 4096; });
        if (declares && sane)
            sighting.frame = QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
        const std::vector<std::uint32_t> states = xcb::values(m.get(), XCB_ATOM_ATOM);
        sighting.maximized = managed && std::any_of(states.begin(), states.end(), [&](std::uint32_t a) {
                                 return a == maximizedVert || a == maximizedHorz;
                             });
        return sighting;
    }

    // Asks the window manager to let go of the window's maximized state: a
    // window manager keeps a maximized window where it maximized it.
    void unmaximize(QWidget* window) {
        clientMessage(window, wmState, {0 /* remove */, maximizedVert, maximizedHorz, 1 /* an application's */});
    }

    // Asks the window manager for the frame it will put round the window
    // (_NET_REQUEST_FRAME_EXTENTS), so that it is declared before the window is mapped.
    void askFrame(QWidget* window) { clientMessage(window, requestFrameExtents, {}); }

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

    // A root window, of any X screen: where a window manager that goes leaves its windows.
    bool isRoot(xcb_window_t w) const {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            if (it.data->root == w)
                return true;
        return false;
    }

private:
    explicit X11(xcb_connection_t* connection) : c(connection) {
        const char* const names[] = {"_NET_FRAME_EXTENTS",         "_NET_SUPPORTING_WM_CHECK",
                                     "_NET_SUPPORTED",             "_NET_REQUEST_FRAME_EXTENTS",
                                     "_NET_WM_STATE",              "_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ"};
        xcb_atom_t* const atoms[] = {&frameExtents, &wmCheck,       &supported,    &requestFrameExtents,
                                     &wmState,      &maximizedVert, &maximizedHorz};
        constexpr int n = sizeof names / sizeof *names;
        xcb_intern_atom_cookie_t cookies[n];
        for (int i = 0; i < n; ++i)
            cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        ++roundTrips;
        for (int i = 0; i < n; ++i)
            if (const auto r = xcb::answer(xcb_intern_atom_reply, c, cookies[i]))
                *atoms[i] = r->atom;
        const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        root_ = roots.data ? roots.data->root : xcb_window_t(XCB_WINDOW_NONE);
    }

    // A message about the window to the window manager (through the root).
    void clientMessage(QWidget* window, xcb_atom_t type, std::initializer_list<std::uint32_t> data) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = xcb_window_t(window->internalWinId());
        m.type = type;
        std::copy(data.begin(), data.end(), m.data.data32);
        xcb_send_event(c, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }

    xcb_window_t root_ = XCB_WINDOW_NONE;      // of the first X screen, or of the last window's
    xcb_window_t wmWindow_ = XCB_WINDOW_NONE;  // the window manager's window last seen
};

// The window system's events about the windows being placed. (The work-area
// reader tells of changes to the screens and their work areas.)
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
        Settler::Change change;
        switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            change = Settler::Change::Configured;
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            window = notify->window;
            change = x->isRoot(notify->parent) ? Settler::Change::Unframed : Settler::Change::Framed;
            break;
        }
        case XCB_EXPOSE:
            window = reinterpret_cast<const xcb_expose_event_t*>(event)->window;
            change = Settler::Change::Exposed;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->atom != x->frameExtents)
                return false;
            window = notify->window;
            change = Settler::Change::Declared;
            break;
        }
        default:
            return false;
        }
        for (Settler* s : std::vector<Settler*>(settlers_))
            if (s->window()->internalWinId() == window)
                s->seen(window, event->full_sequence, change);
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
    return s;
}

// An X server's pixels as Qt's: Qt 6 keeps each screen's corner where it is
// and scales the screen about it. By the screen that the rectangle begins on.
QRect logical(const QRect& r) {
    QScreen* on = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        if (QRect(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize()).contains(r.topLeft())) {
            on = s;
            break;
        }
    }
    if (!on || on->devicePixelRatio() == 1.0)
        return r;
    const qreal ratio = on->devicePixelRatio();
    const QPoint origin = on->geometry().topLeft();
    return {origin + (QPointF(r.topLeft() - origin) / ratio).toPoint(), (QSizeF(r.size()) / ratio).toSize()};
}

}  // namespace

Settler::Settler(QWidget* window, Goal goal) : QObject(window), window_(window), goal_(goal) {
    Watcher::get().add(this);
    if (WorkArea* area = WorkArea::get(); area && goal_ == Goal::WorkArea) {
        manager_ = area->primary().manager;
        listening_ = area->listen([this] { screenChanged(); });
    }
}

Settler::~Settler() {
    WorkArea::unlisten(listening_);
    Watcher::get().remove(this);
}

void Settler::screenChanged() {
    if (goal_ != Goal::WorkArea)
        return;
    if (const WorkArea* area = WorkArea::get(); area && area->told().manager != manager_) {
        manager_ = area->told().manager;
        newManager_ = true;
    }
    if (restartQueued_)
        return;
    // A change told in the middle of a burst of events: placed once after it.
    restartQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            restartQueued_ = false;
            if (window_->isVisible())
                start();
        },
        Qt::QueuedConnection);
}

void Settler::start() {
    settled_ = false;
    placings_ = 0;
    frameAsked_ = false;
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

void Settler::seen(unsigned native, unsigned long sequence, Change change) {
    if (native && native != native_) {
        // A new native window for the widget: nothing asked of it yet.
        native_ = native;
        asked_ = QRect();
        answered_ = true;
    }
    if (change != Change::Exposed && change != Change::Declared && sequence >= askedAs_)
        answered_ = true;
    // Shown by a window manager after it was asked, and not answered: it was
    // busy taking the window in, and may have dropped the request.
    if (change == Change::Exposed && !answered_ && sequence >= askedAs_)
        shownSince_ = true;
    // A window manager that has come takes the window in: it puts it in a
    // frame of its own, and shows it again once it has it. Until then it may
    // drop what it is asked, so the window is placed anew from then on.
    if (change == Change::Framed && newManager_)
        adopting_ = true;
    if (change == Change::Exposed && adopting_)
        takenIn_ = true;
    if ((takenIn_ || (settled_ && change == Change::Declared)) && !frameQueued_) {
        frameQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                frameQueued_ = false;
                frameChanged();
            },
            Qt::QueuedConnection);
    }
    queueCheck();
}

// A frame declared anew once it has settled (as a window manager may declare
// a frame late, or change it): placed again by it, unless it no longer stands
// where it was left, which is the player's doing. Taken in by a window manager
// that has come: placed anew, whatever was asked before.
void Settler::frameChanged() {
    X11* x = X11::get();
    if (!x || !window_->isVisible() || !window_->windowHandle())
        return;
    if (std::exchange(takenIn_, false)) {
        newManager_ = adopting_ = false;
        asked_ = QRect();
        answered_ = true;
        qCDebug(lcPlacement) << window_->windowTitle() << "taken in by a window manager that has come";
        start();
        return;
    }
    if (!settled_ || adopting_)
        return;
    const std::optional<Sighting> s = x->look(window_, &sizeHints_);
    if (!s || s->client != left_ || s->frame == leftFrame_)
        return;
    qCDebug(lcPlacement) << window_->windowTitle() << "framed anew by" << s->frame << "where it was left";
    start();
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
    if (WorkArea* area = WorkArea::get()) {
        const Primary primary = area->primary();
        s->screen = primary.screen;
        s->workArea = primary.workArea;
    }
    // Centred by the size it will have: until it is shown, the one Qt asks
    // for when it maps it (the widget's, in the X server's pixels).
    if (x && goal_ == Goal::Centred && !s->exposed) {
        const qreal ratio = window_->devicePixelRatioF();
        s->client.setSize(QSize(qRound(window_->width() * ratio), qRound(window_->height() * ratio)));
    }
    // The frame asked for before the window is mapped, where the window
    // manager tells it then: so it is known by the time the window is shown.
    if (x && s->framesOnRequest && !s->frameKnown && !frameAsked_) {
        x->askFrame(window_);
        frameAsked_ = true;
        qCDebug(lcPlacement) << window_->windowTitle() << "asked for its frame";
    }
    const QRect target = Target(goal_, *s);
    const QRect inside = target.marginsRemoved(s->frame);
    // An older request still unanswered is waited for where the window
    // manager answers each (where none runs, it was granted at once); one
    // that the window stands by is answered, whether the window manager says
    // so or not (some say nothing of a request that changes nothing).
    const bool ours = unsigned(window_->internalWinId()) == native_;
    if (ours && s->client == asked_)
        answered_ = true;
    const Request request = !ours                        ? Request::None
                            : inside == asked_           ? (answered_     ? Request::Answered
                                                            : shownSince_ ? Request::None
                                                                          : Request::Awaiting)
                            : answered_ || !s->declaring ? Request::None
                                                         : Request::Elsewhere;
    qCDebug(lcPlacement) << window_->windowTitle() << "seen at" << s->client << "frame" << s->frame
                         << (s->frameKnown ? "known" : "unknown") << (s->exposed ? "exposed" : "unexposed")
                         << "belongs at" << target;
    switch (NextStep(*s, target, request, placings_)) {
    case Step::Wait:
        break;
    case Step::Place:
        ++placings_;
        if (x && s->maximized && goal_ == Goal::WorkArea)
            x->unmaximize(window_);
        place(inside);
        // Nothing to wait for where Qt's geometry is all there is.
        if (!x)
            settled_ = true;
        break;
    case Step::Settle:
        settled_ = true;
        left_ = s->client;
        leftFrame_ = s->frame;
        qCDebug(lcPlacement).nospace() << window_->windowTitle() << " settled after " << roundTrips - startedAt_
                                       << " round trips, " << placings_ << " placings"
                                       << (placings_ >= kMostPlacings ? ", where the window manager keeps it" : "");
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
    answered_ = shownSince_ = false;
    qCDebug(lcPlacement) << window_->windowTitle() << "asked for" << client;
}

int PlacementRoundTrips() { return roundTrips; }

namespace {
const Settler* settlerOf(const QWidget* window) {
    for (const QObject* child : window->children())
        if (const auto* s = dynamic_cast<const Settler*>(child))
            return s;
    return nullptr;
}
}  // namespace

bool PlacementSettled(const QWidget* window) {
    const Settler* s = settlerOf(window);
    return !s || s->settled();
}

int PlacementRequests(const QWidget* window) {
    const Settler* s = settlerOf(window);
    return s ? s->placings() : 0;
}

}  // namespace vcl::detail
