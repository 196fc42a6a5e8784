#include "WorkArea.h"
#include "Xcb.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>

#include <xcb/randr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcPlacement)

namespace vcl::detail {

QRect WorkAreaOf(const DesktopSays& says) {
    const QRect screen = says.screen;
    if (says.monitorAreas)
        for (const QRect& r : *says.monitorAreas)
            if (const QRect on = r & screen; !on.isEmpty())
                return on;
    if (says.strutsHonoured || !says.struts.empty()) {
        QRect area = screen;
        for (const Strut& s : says.struts) {
            if (!s.reserved.intersects(area))
                continue;
            QRect less = area;
            switch (s.edge) {
            case Strut::Left:
                less.setLeft(s.reserved.right() + 1);
                break;
            case Strut::Right:
                less.setRight(s.reserved.left() - 1);
                break;
            case Strut::Top:
                less.setTop(s.reserved.bottom() + 1);
                break;
            case Strut::Bottom:
                less.setBottom(s.reserved.top() - 1);
                break;
            }
            // One that would leave nothing of the screen is meant for
            // another (a panel on an inner edge, measured from the X
            // screen's edge, reaches over the monitors before it).
            if (!less.isEmpty())
                area = less;
        }
        return area;
    }
    if (says.desktopArea)
        if (const QRect on = *says.desktopArea & screen; !on.isEmpty())
            return on;
    return screen;
}

namespace {

WorkArea* instance = nullptr;
bool appGone = false;

// Where Qt's screens are all there is: in its logical pixels, each change
// that Qt tells passed on.
class QtWorkArea final : public WorkArea {
public:
    QtWorkArea() {
        QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, [this] {
            follow();
            changed();
        });
        follow();
    }

    Primary primary() override { return told(); }
    Primary told() const override {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? Primary{s->geometry(), s->availableGeometry()} : Primary{};
    }

private:
    // The primary screen's changes, through an object that goes with the
    // connections when another screen becomes the primary (Qt deletes a
    // screen that is removed, and its connections with it).
    void follow() {
        QScreen* s = QGuiApplication::primaryScreen();
        if (s == followed_ && screenContext_)
            return;
        followed_ = s;
        screenContext_ = std::make_unique<QObject>();
        if (!s)
            return;
        QObject::connect(s, &QScreen::availableGeometryChanged, screenContext_.get(), [this] { changed(); });
        QObject::connect(s, &QScreen::geometryChanged, screenContext_.get(), [this] { changed(); });
    }

    QPointer<QScreen> followed_;
    QObject context_;
    std::unique_ptr<QObject> screenContext_;
};

// The X server's account, on a connection of the reader's own: the events it
// selects there are its own, and the windows of other programs that it reads
// (which may be gone by then) never show as errors of the program's.
class X11WorkArea final : public WorkArea {
public:
    static std::unique_ptr<X11WorkArea> open() {
        int screen = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && roots.rem; ++i)
            xcb_screen_next(&roots);
        if (!roots.rem) {
            xcb_disconnect(c);
            return nullptr;
        }
        return std::unique_ptr<X11WorkArea>(new X11WorkArea(c, roots.data->root));
    }
    ~X11WorkArea() override {
        notifier_.reset();
        xcb_disconnect(c_);
    }

    Primary primary() override {
        drain(xcb_poll_for_event);
        if (dirty_) {
            dirty_ = false;
            read();
            drain(xcb_poll_for_queued_event);
            queueRead();
        }
        return primary_;
    }
    Primary told() const override { return primary_; }

private:
    X11WorkArea(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
        const char* const names[] = {"_NET_WORKAREA",          "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST",
                                     "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",       "_NET_WM_STRUT",
                                     "_NET_WM_STRUT_PARTIAL",  "_NET_WM_DESKTOP",      "_GTK_WORKAREAS"};
        xcb_atom_t* const atoms[] = {&workArea_, &currentDesktop_, &clientList_, &wmCheck_,    &supported_,
                                     &strut_,    &strutPartial_,   &wmDesktop_,  &gtkWorkAreas_};
        constexpr int n = sizeof names / sizeof *names;
        xcb_intern_atom_cookie_t cookies[n];
        for (int i = 0; i < n; ++i)
            cookies[i] = xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
        std::optional<xcb_randr_query_version_cookie_t> version;
        if (randr && randr->present)
            version = xcb_randr_query_version(c_, 1, 5);
        for (int i = 0; i < n; ++i)
            if (const auto r = xcb::answer(xcb_intern_atom_reply, c_, cookies[i]))
                *atoms[i] = r->atom;
        if (version) {
            if (const auto v = xcb::answer(xcb_randr_query_version_reply, c_, *version))
                randr15_ = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5);
            randrEvents_ = randr->first_event;
            xcb_randr_select_input(c_, root_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
        }
        // The root's properties (what the window manager publishes), its own
        // changes (the X server tells of new monitors so) and its children
        // coming and going (docks where no window manager runs).
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        read();
        drain(xcb_poll_for_queued_event);
        dirty_ = false;
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readable(); });
    }

    // Events come in bursts: read once after all of them, from the event loop.
    void readable() {
        drain(xcb_poll_for_event);
        if (xcb_connection_has_error(c_)) {
            notifier_->setEnabled(false);  // the display is gone: what was last said stays
            return;
        }
        queueRead();
    }
    void queueRead() {
        if (!dirty_ || readQueued_)
            return;
        readQueued_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                readQueued_ = false;
                dirty_ = false;
                read();
                // What came while the answers were waited for is queued
                // already, and the socket will not tell of it.
                drain(xcb_poll_for_queued_event);
                queueRead();
            },
            Qt::QueuedConnection);
    }
    void drain(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        while (const auto e = xcb::Reply<xcb_generic_event_t>(next(c_), &std::free))
            dirty_ = matters(e.get()) || dirty_;
    }

    bool matters(const xcb_generic_event_t* e) {
        const std::uint8_t type = e->response_type & 0x7F;
        switch (type) {
        case 0:
            return false;  // a window asked about had gone: read again as things come
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == root_)
                return p->atom == workArea_ || p->atom == currentDesktop_ || p->atom == clientList_ ||
                       p->atom == wmCheck_ || p->atom == supported_ || (p->atom == gtkAtom_ && gtkAtom_);
            return p->atom == strut_ || p->atom == strutPartial_ || p->atom == wmDesktop_;
        }
        case XCB_DESTROY_NOTIFY:
            watched_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window);
            return true;
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            return true;
        case XCB_CONFIGURE_NOTIFY:
            return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == root_;
        default:
            return randrEvents_ &&
                   (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvents_ + XCB_RANDR_NOTIFY);
        }
    }

    xcb_get_property_cookie_t property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, std::uint32_t longs) {
        return xcb_get_property(c_, 0, w, name, type, 0, longs);
    }

    // Everything that bears on the primary's work area, in two round trips
    // (three when a desktop is first made current under a window manager
    // that publishes per-monitor work areas).
    void read() {
        const auto geometry = xcb_get_geometry(c_, root_);
        std::optional<xcb_randr_get_monitors_cookie_t> monitorsAsked;
        if (randr15_)
            monitorsAsked = xcb_randr_get_monitors(c_, root_, 1);
        const auto current = property(root_, currentDesktop_, XCB_ATOM_CARDINAL, 1);
        const auto area = property(root_, workArea_, XCB_ATOM_CARDINAL, 4 * 1024);
        const auto clients = property(root_, clientList_, XCB_ATOM_WINDOW, 65536);
        const auto check = property(root_, wmCheck_, XCB_ATOM_WINDOW, 1);
        const auto announced = property(root_, supported_, XCB_ATOM_ATOM, 4096);
        const auto tree = xcb_query_tree(c_, root_);

        const auto g = xcb::answer(xcb_get_geometry_reply, c_, geometry);
        const auto m = monitorsAsked ? xcb::answer(xcb_randr_get_monitors_reply, c_, *monitorsAsked)
                                     : xcb::Reply<xcb_randr_get_monitors_reply_t>(nullptr, &std::free);
        const std::vector<std::uint32_t> desktop = xcb::values(xcb::answer(xcb_get_property_reply, c_, current).get(),
                                                               XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> areas = xcb::values(xcb::answer(xcb_get_property_reply, c_, area).get(),
                                                             XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> listed = xcb::values(xcb::answer(xcb_get_property_reply, c_, clients).get(),
                                                              XCB_ATOM_WINDOW);
        const std::vector<std::uint32_t> wm = xcb::values(xcb::answer(xcb_get_property_reply, c_, check).get(),
                                                          XCB_ATOM_WINDOW);
        const std::vector<std::uint32_t> supported =
            xcb::values(xcb::answer(xcb_get_property_reply, c_, announced).get(), XCB_ATOM_ATOM);
        const auto t = xcb::answer(xcb_query_tree_reply, c_, tree);
        if (!g)
            return;
        const QSize rootSize(g->width, g->height);

        DesktopSays says;
        says.screen = QRect(QPoint(), rootSize);
        if (m) {
            bool first = true;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(m.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
                if (it.data->width == 0 || it.data->height == 0)
                    continue;
                if (first || it.data->primary)
                    says.screen = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
                first = false;
                if (it.data->primary)
                    break;
            }
        }
        // The current desktop (none told: the first, and docks on any count).
        const bool toldDesktop = !desktop.empty();
        const std::uint32_t desk = toldDesktop ? desktop[0] : 0;
        // Its work area (the first where the window manager publishes one for all).
        const std::size_t at = 4 * std::size_t(desk);
        if (areas.size() >= at + 4)
            says.desktopArea = QRect(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
        else if (areas.size() >= 4)
            says.desktopArea = QRect(int(areas[0]), int(areas[1]), int(areas[2]), int(areas[3]));

        // The windows that may reserve struts: those the window manager
        // manages, and the root's own children (where none runs, or the one
        // that ran has gone and left its list behind).
        std::vector<xcb_window_t> candidates(listed.begin(), listed.end());
        if (t) {
            const xcb_window_t* children = xcb_query_tree_children(t.get());
            candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(t.get()));
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t partial, full, desktop;
        };
        std::vector<Asked> asked;
        asked.reserve(candidates.size());
        std::set<xcb_window_t> watched;
        for (xcb_window_t w : candidates) {
            // Watched before it is read, so that no change falls in between.
            if (!watched_.count(w)) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
            }
            watched.insert(w);
            asked.push_back({xcb_get_window_attributes(c_, w), property(w, strutPartial_, XCB_ATOM_CARDINAL, 12),
                             property(w, strut_, XCB_ATOM_CARDINAL, 4), property(w, wmDesktop_, XCB_ATOM_CARDINAL, 1)});
        }
        watched_ = std::move(watched);
        // Whether the window manager named runs (xcb::namesItself).
        std::optional<xcb_get_property_cookie_t> self;
        if (!wm.empty())
            self = property(wm[0], wmCheck_, XCB_ATOM_WINDOW, 1);
        // Its per-monitor work areas, where it says it publishes them.
        const auto announces = [&](xcb_atom_t a) { return std::find(supported.begin(), supported.end(), a) != supported.end(); };
        const bool perMonitor = announces(gtkWorkAreas_);
        std::optional<xcb_intern_atom_cookie_t> named;
        std::optional<xcb_get_property_cookie_t> monitorAreas;
        if (perMonitor) {
            if (const auto known = gtkAtoms_.find(desk); known != gtkAtoms_.end())
                monitorAreas = property(root_, known->second, XCB_ATOM_CARDINAL, 4 * 64);
            else {
                const std::string name = "_GTK_WORKAREAS_D" + std::to_string(desk);
                named = xcb_intern_atom(c_, 0, std::uint16_t(name.size()), name.c_str());
            }
        }

        for (const Asked& a : asked) {
            const auto attributes = xcb::answer(xcb_get_window_attributes_reply, c_, a.attributes);
            const std::vector<std::uint32_t> partial =
                xcb::values(xcb::answer(xcb_get_property_reply, c_, a.partial).get(), XCB_ATOM_CARDINAL);
            const std::vector<std::uint32_t> full =
                xcb::values(xcb::answer(xcb_get_property_reply, c_, a.full).get(), XCB_ATOM_CARDINAL);
            const std::vector<std::uint32_t> on =
                xcb::values(xcb::answer(xcb_get_property_reply, c_, a.desktop).get(), XCB_ATOM_CARDINAL);
            if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED)
                continue;
            // On every desktop, on none in particular, or on the current one.
            if (toldDesktop && !on.empty() && on[0] != 0xFFFFFFFF && on[0] != desk)
                continue;
            addStruts(partial, full, rootSize, &says.struts);
        }
        const bool managed =
            self && xcb::namesItself(wm, xcb::values(xcb::answer(xcb_get_property_reply, c_, *self).get(),
                                                     XCB_ATOM_WINDOW));
        // One that keeps windows out of the struts says with them what the
        // work area is, even where there are none.
        says.strutsHonoured = managed && (announces(strut_) || announces(strutPartial_));
        if (named)
            if (const auto r = xcb::answer(xcb_intern_atom_reply, c_, *named)) {
                gtkAtoms_[desk] = r->atom;
                monitorAreas = property(root_, r->atom, XCB_ATOM_CARDINAL, 4 * 64);
            }
        gtkAtom_ = gtkAtoms_.count(desk) ? gtkAtoms_[desk] : xcb_atom_t(XCB_ATOM_NONE);
        if (monitorAreas) {
            const std::vector<std::uint32_t> v =
                xcb::values(xcb::answer(xcb_get_property_reply, c_, *monitorAreas).get(), XCB_ATOM_CARDINAL);
            // Only a window manager that runs, and says it publishes them, is
            // believed: another may have left them behind.
            if (managed && v.size() >= 4) {
                says.monitorAreas.emplace();
                for (std::size_t i = 0; i + 4 <= v.size(); i += 4)
                    says.monitorAreas->push_back(QRect(int(v[i]), int(v[i + 1]), int(v[i + 2]), int(v[i + 3])));
            }
        }

        const Primary read{says.screen, WorkAreaOf(says), managed ? unsigned(wm[0]) : 0};
        if (read == primary_)
            return;
        qCDebug(lcPlacement) << "the primary screen" << read.screen << "its work area" << read.workArea
                             << (read.manager ? "a window manager runs" : "no window manager runs");
        primary_ = read;
        changed();
    }

    // A window's struts as parts of the X screen: the partial ones, or else
    // the whole edges.
    static void addStruts(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& full,
                          const QSize& root, std::vector<Strut>* out) {
        std::uint32_t v[12] = {};
        if (partial.size() == 12)
            std::copy(partial.begin(), partial.end(), v);
        else if (full.size() == 4) {
            std::copy(full.begin(), full.end(), v);
            v[5] = v[7] = std::uint32_t(root.height() - 1);
            v[9] = v[11] = std::uint32_t(root.width() - 1);
        } else
            return;
        const auto rect = [](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
            constexpr std::uint32_t most = 1 << 16;
            return x0 <= x1 && y0 <= y1 && x1 < most && y1 < most ? QRect(QPoint(int(x0), int(y0)), QPoint(int(x1), int(y1)))
                                                                  : QRect();
        };
        const auto w = std::uint32_t(root.width()), h = std::uint32_t(root.height());
        const QRect reserved[4] = {
            v[0] ? rect(0, v[4], v[0] - 1, v[5]) : QRect(),
            v[1] && v[1] <= w ? rect(w - v[1], v[6], w - 1, v[7]) : QRect(),
            v[2] ? rect(v[8], 0, v[9], v[2] - 1) : QRect(),
            v[3] && v[3] <= h ? rect(v[10], h - v[3], v[11], h - 1) : QRect(),
        };
        const Strut::Edge edges[4] = {Strut::Left, Strut::Right, Strut::Top, Strut::Bottom};
        for (int i = 0; i < 4; ++i)
            if (!reserved[i].isEmpty())
                out->push_back({edges[i], reserved[i]});
    }

    xcb_connection_t* const c_;
    const xcb_window_t root_;
    xcb_atom_t workArea_ = XCB_ATOM_NONE, currentDesktop_ = XCB_ATOM_NONE, clientList_ = XCB_ATOM_NONE,
               wmCheck_ = XCB_ATOM_NONE, supported_ = XCB_ATOM_NONE, strut_ = XCB_ATOM_NONE,
               strutPartial_ = XCB_ATOM_NONE, wmDesktop_ = XCB_ATOM_NONE, gtkWorkAreas_ = XCB_ATOM_NONE;
    std::map<std::uint32_t, xcb_atom_t> gtkAtoms_;  // _GTK_WORKAREAS_D<n>, by desktop
    xcb_atom_t gtkAtom_ = XCB_ATOM_NONE;           // the current desktop's
    bool randr15_ = false;
    std::uint8_t randrEvents_ = 0;
    std::set<xcb_window_t> watched_;
    Primary primary_;
    bool dirty_ = false, readQueued_ = false;
    QObject context_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

WorkArea* WorkArea::get() {
    if (instance || appGone || !qGuiApp)
        return instance;
    std::unique_ptr<WorkArea> made;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        made = X11WorkArea::open();
    if (!made)
        made = std::make_unique<QtWorkArea>();
    instance = made.release();
    qAddPostRoutine([] {
        delete instance;
        instance = nullptr;
        appGone = true;
    });
    return instance;
}

int WorkArea::listen(Listener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void WorkArea::unlisten(int id) {
    if (instance)
        std::erase_if(instance->listeners_, [id](const auto& l) { return l.first == id; });
}

void WorkArea::changed() {
    // A copy: a listener may stop listening meanwhile.
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        l.second();
}

}  // namespace vcl::detail
