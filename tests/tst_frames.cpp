// Placing top-level windows on a real X server (xrun.sh starts one), with a
// window manager of the test's own: one that frames nothing but declares what
// a window manager declares, maps and answers requests as each case needs,
// and moves windows as another client would; with docks of the test's own,
// and monitors that come, go and change as xtool changes them. Everything is
// measured in the X server's pixels, so the same cases hold at every scale
// factor and with the primary screen anywhere on the X screen.
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/qt/Frames.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace testing;
using namespace vcl;

namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> owned(T* p) {
    return {p, &std::free};
}

// The test's window manager, on a connection of its own.
class Wm {
public:
    enum class Answer {
        Grant,   // configured as asked
        Refuse,  // left where it is, told so (a synthetic ConfigureNotify)
        Hold,    // granted later, in turn (release())
        Drop,    // left where it is, and not a word said (as one busy taking a window in may)
    };

    // `manage`: it takes the window manager's part (requests to place and map
    // top-level windows come to it); otherwise it is just another client.
    explicit Wm(bool manage) : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        if (manage) {
            const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
            const auto error =
                owned(xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask)));
            if (error)
                qFatal("another window manager runs");
        }
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pump(); });
    }
    ~Wm() {
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP",
                                 "_NET_NUMBER_OF_DESKTOPS", "_GTK_WORKAREAS_D0", "_GTK_WORKAREAS_D1"})
            xcb_delete_property(c_, root_, atom(name));
        if (check_)
            xcb_destroy_window(c_, check_);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        xcb_disconnect(c_);  // its docks with it
    }

    // Says that a window manager runs, and what it supports besides
    // _NET_WM_STATE and _NET_WORKAREA; `gone`: one that has gone, whose name
    // is left on the root.
    void announce(std::vector<const char*> supports, bool gone = false) {
        check_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, check_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        setWindows(root_, "_NET_SUPPORTING_WM_CHECK", {check_});
        setWindows(check_, "_NET_SUPPORTING_WM_CHECK", {check_});
        std::vector<xcb_atom_t> supported = {atom("_NET_WM_STATE"), atom("_NET_WORKAREA")};
        for (const char* name : supports)
            supported.push_back(atom(name));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            std::uint32_t(supported.size()), supported.data());
        if (gone) {
            xcb_destroy_window(c_, check_);
            check_ = 0;
        }
        sync();
    }

    // Sets a property of the root to those numbers, or takes it away.
    void say(const char* name, const std::vector<std::uint32_t>& v) {
        if (v.empty())
            xcb_delete_property(c_, root_, atom(name));
        else
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom(name), XCB_ATOM_CARDINAL, 32,
                                std::uint32_t(v.size()), v.data());
        sync();
    }
    void setWorkArea(const QRect& r) {
        say("_NET_WORKAREA", {std::uint32_t(r.x()), std::uint32_t(r.y()), std::uint32_t(r.width()),
                              std::uint32_t(r.height())});
    }

    // The frame it declares for a window: left, right, top, bottom.
    void declare(xcb_window_t w, const QMargins& m) {
        const std::uint32_t v[] = {std::uint32_t(m.left()), std::uint32_t(m.right()), std::uint32_t(m.top()),
                                   std::uint32_t(m.bottom())};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, v);
        sync();
    }

    // A dock that reserves struts (12 values: _NET_WM_STRUT_PARTIAL; 4:
    // _NET_WM_STRUT), on one desktop or all, mapped or not.
    xcb_window_t dock(const std::vector<std::uint32_t>& strut, std::optional<std::uint32_t> desktop = {},
                      bool mapped = true) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        if (desktop)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                                &*desktop);
        restrut(w, strut);
        if (mapped)
            xcb_map_window(c_, w);
        sync();
        return w;
    }
    void restrut(xcb_window_t w, const std::vector<std::uint32_t>& strut) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w,
                            atom(strut.size() == 12 ? "_NET_WM_STRUT_PARTIAL" : "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                            32, std::uint32_t(strut.size()), strut.data());
        sync();
    }
    void destroy(xcb_window_t w) {
        xcb_destroy_window(c_, w);
        sync();
    }

    // Where a window's inside is on the screen.
    QRect inside(xcb_window_t w) {
        const auto g = owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        const auto t =
            owned(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        pump();
        return g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    }

    // As the window manager places a window, or as another client's request
    // does where none runs.
    void place(xcb_window_t w, const QRect& r) {
        const std::uint32_t v[] = {std::uint32_t(r.x()), std::uint32_t(r.y()), std::uint32_t(r.width()),
                                   std::uint32_t(r.height())};
        xcb_configure_window(
            c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
        sync();
    }

    // Grants the requests it has held back, in turn.
    void release() {
        for (const xcb_configure_request_event_t& r : heldRequests_)
            grant(r);
        heldRequests_.clear();
        sync();
    }

    // Maps the windows whose mapping it has held back.
    void mapHeld() {
        for (xcb_window_t w : held_)
            xcb_map_window(c_, w);
        held_.clear();
        sync();
    }

    // Handles what has come so far.
    void pump() {
        while (auto e = owned(xcb_poll_for_event(c_)))
            handle(e.get());
    }

    // Whether a window asked for its frame before it asked to be mapped.
    bool askedForItsFrameFirst(xcb_window_t w) const {
        for (const auto& [window, frame] : asked_)
            if (window == w)
                return frame;
        return false;
    }

    Answer answer = Answer::Grant;
    bool mapping = true;                // maps what asks to be mapped (or holds it back)
    std::optional<QMargins> frame;      // declared as it maps a window
    bool answersFrameRequests = false;  // and when a window asks for it (_NET_REQUEST_FRAME_EXTENTS)
    int configureRequests = 0;

private:
    void handle(const xcb_generic_event_t* e) {
        switch (e->response_type & 0x7F) {
        case XCB_MAP_REQUEST: {
            const auto* m = reinterpret_cast<const xcb_map_request_event_t*>(e);
            asked_.emplace_back(m->window, false);
            if (frame)
                declare(m->window, *frame);
            if (mapping)
                xcb_map_window(c_, m->window);
            else
                held_.push_back(m->window);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->type != atom("_NET_REQUEST_FRAME_EXTENTS"))
                break;
            asked_.emplace_back(m->window, true);
            if (frame && answersFrameRequests)
                declare(m->window, *frame);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* r = reinterpret_cast<const xcb_configure_request_event_t*>(e);
            ++configureRequests;
            if (answer == Answer::Grant) {
                grant(*r);
            } else if (answer == Answer::Hold) {
                heldRequests_.push_back(*r);
            } else if (answer == Answer::Refuse) {
                const auto g = owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, r->window), nullptr));
                xcb_configure_notify_event_t n{};
                n.response_type = XCB_CONFIGURE_NOTIFY;
                n.event = n.window = r->window;
                if (g) {
                    n.x = g->x;
                    n.y = g->y;
                    n.width = g->width;
                    n.height = g->height;
                }
                xcb_send_event(c_, 0, r->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&n));
            }
            break;
        }
        default:
            break;
        }
        xcb_flush(c_);
    }

    void grant(const xcb_configure_request_event_t& r) {
        std::vector<std::uint32_t> v;
        const std::uint16_t mask = r.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                                   XCB_CONFIG_WINDOW_HEIGHT);
        if (mask & XCB_CONFIG_WINDOW_X)
            v.push_back(std::uint32_t(r.x));
        if (mask & XCB_CONFIG_WINDOW_Y)
            v.push_back(std::uint32_t(r.y));
        if (mask & XCB_CONFIG_WINDOW_WIDTH)
            v.push_back(r.width);
        if (mask & XCB_CONFIG_WINDOW_HEIGHT)
            v.push_back(r.height);
        xcb_configure_window(c_, r.window, mask, v.data());
    }

    xcb_atom_t atom(const char* name) {
        const auto r =
            owned(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void setWindows(xcb_window_t on, const char* name, std::vector<xcb_window_t> v) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom(name), XCB_ATOM_WINDOW, 32, std::uint32_t(v.size()),
                            v.data());
    }
    void sync() {
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        pump();
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_window_t check_ = 0;
    std::vector<xcb_window_t> held_;
    std::vector<xcb_configure_request_event_t> heldRequests_;
    std::vector<std::pair<xcb_window_t, bool>> asked_;  // requests to map (false) and for the frame (true), in order
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The monitors as RandR has them; the primary is the one marked so, or else
// the first, or the whole screen where there are none.
struct Monitor {
    QByteArray name;
    QRect r;
    bool primary = false;
    bool ofOutputs = false;  // the X server's own for its outputs, not one a client made
};
std::vector<Monitor> monitors() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<Monitor> out;
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (const auto m = owned(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)))
        for (auto it = xcb_randr_get_monitors_monitors_iterator(m.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
            const auto n = owned(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
            out.push_back({n ? QByteArray(xcb_get_atom_name_name(n.get()), xcb_get_atom_name_name_length(n.get()))
                             : QByteArray(),
                           QRect(it.data->x, it.data->y, it.data->width, it.data->height), bool(it.data->primary),
                           it.data->nOutput > 0});
        }
    xcb_disconnect(c);
    return out;
}
QSize rootSize() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto g = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    xcb_disconnect(c);
    return g ? QSize(g->width, g->height) : QSize();
}
QRect primaryMonitor() {
    const std::vector<Monitor> all = monitors();
    for (const Monitor& m : all)
        if (m.primary)
            return m.r;
    return all.empty() ? QRect(QPoint(), rootSize()) : all.front().r;
}

// Changes the monitors as the smoke tests do (xtool's commands), and puts
// them back as they were when it goes.
class Monitors {
public:
    Monitors() : before_(monitors()), size_(rootSize()) {
        for (const Monitor& m : before_)
            if (!m.ofOutputs)
                xtool({"monitor", m.name, "none"});
    }
    ~Monitors() {
        for (const Monitor& m : monitors())
            if (!m.ofOutputs)
                xtool({"monitor", m.name, "none"});
        const std::vector<Monitor> left = monitors();
        if (rootSize() != size_ || std::none_of(left.begin(), left.end(), [](const Monitor& m) { return m.ofOutputs; }))
            xtool({"outputs", "on", QString::number(size_.width()), QString::number(size_.height())});
        for (const Monitor& m : before_)
            if (!m.ofOutputs)
                xtool({"monitor", m.name, geometryOf(m.r, m.primary)});
    }

    // Each of "COMMAND ARGUMENTS" in turn (see xtool.cpp), until one fails.
    static bool run(const QString& commands) {
        for (const QString& command : commands.split(u';', Qt::SkipEmptyParts))
            if (!xtool(command.split(u' ', Qt::SkipEmptyParts)))
                return false;
        return true;
    }
    static QString geometryOf(const QRect& r, bool primary) {
        return QStringLiteral("%1%2x%3+%4+%5")
            .arg(primary ? "*" : "")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x())
            .arg(r.y());
    }

private:
    static bool xtool(const QStringList& arguments) {
        const int code = QProcess::execute(QStringLiteral(MEMORYGAME_XTOOL), arguments);
        if (code != 0)
            qWarning() << "xtool" << arguments << "failed:" << code;
        return code == 0;
    }

    std::vector<Monitor> before_;
    QSize size_;
};

// Two monitors side by side in the X screen's top-left corner, the right one
// the primary: L and R.
const QRect kLeft(0, 0, 512, 768), kRight(512, 0, 512, 768);

xcb_window_t native(QWidget* w) { return xcb_window_t(w->internalWinId()); }

// Until the condition holds, while both the program's events and the test
// window manager's are handled.
bool until(Wm& wm, const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        wm.pump();
        QTest::qWait(5);
    }
    return true;
}

// Handles the events of the next while: in it nothing may happen.
void aWhile(Wm& wm) {
    for (int i = 0; i < 20; ++i) {
        wm.pump();
        QTest::qWait(10);
    }
}

// A form on a desktop of the test's window manager, which declares frames
// (one for each window as it maps it, and when asked for it), with a work
// area above a 40-pixel panel where none other is given (an empty one: none
// said).
struct Desk {
    Wm wm{true};
    QRect area;
    QMargins frame{1, 20, 1, 5};
    TForm form{nullptr};
    QWidget* w = detail::WidgetOf(form);

    explicit Desk(std::optional<QRect> workArea = std::nullopt)
        : area(workArea.value_or(primaryMonitor().adjusted(0, 0, 0, -40))) {
        wm.announce({"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"});
        if (!area.isEmpty())
            wm.setWorkArea(area);
        wm.frame = frame;
        wm.answersFrameRequests = true;
    }
    QRect inside() { return wm.inside(native(w)); }
    QRect outer() { return inside().marginsAdded(frame); }
    void declare(const QMargins& m) { wm.declare(native(w), m); }
    bool settles() {
        return until(wm, [&] { return detail::PlacementSettled(w); });
    }
    // Settled with its outer rectangle there.
    bool settlesAt(const QRect& r) {
        return until(wm, [&] { return detail::PlacementSettled(w) && outer() == r; });
    }
};

// A form on a desktop of the test's window manager, which says no work area,
// on the monitors L and R.
struct OnTwoMonitors {
    Monitors monitors;
    const bool made = Monitors::run("monitor L 512x768+0+0; monitor R *512x768+512+0");
    Desk d{QRect()};
};

// What a desktop says of its work areas, for the test's window manager to say.
struct Dock {
    std::vector<std::uint32_t> strut;  // 12 values: partial; 4: the whole edges
    std::optional<std::uint32_t> desktop;
    bool mapped = true;
};
struct Said {
    std::vector<Dock> docks;
    std::vector<std::uint32_t> workAreas;   // _NET_WORKAREA: 4 values a desktop
    std::vector<std::uint32_t> current;     // _NET_CURRENT_DESKTOP
    std::vector<std::uint32_t> perMonitor;  // _GTK_WORKAREAS_D<current>: 4 values a monitor
    std::vector<const char*> supported;     // what the window manager announces besides frames

    Said& dock(std::vector<std::uint32_t> strut, std::optional<std::uint32_t> desktop = {}, bool mapped = true) {
        docks.push_back({std::move(strut), desktop, mapped});
        return *this;
    }
    Said& desktopAreas(std::vector<std::uint32_t> v) {
        workAreas = std::move(v);
        return *this;
    }
    Said& onDesktop(std::uint32_t n) {
        current = {n};
        return *this;
    }
    Said& monitorAreas(std::vector<std::uint32_t> v, bool announced = true) {
        perMonitor = std::move(v);
        return announced ? supporting("_GTK_WORKAREAS") : *this;
    }
    Said& supporting(const char* atom) {
        supported.push_back(atom);
        return *this;
    }
};

// A partial strut along one edge of the X screen, that thick, from `start` to
// `end` along it.
enum Edge { Left, Right, Top, Bottom };
std::vector<std::uint32_t> strut(Edge edge, std::uint32_t thick, std::uint32_t start, std::uint32_t end) {
    std::vector<std::uint32_t> v(12, 0);
    v[std::size_t(edge)] = thick;
    v[4 + 2 * std::size_t(edge)] = start;
    v[5 + 2 * std::size_t(edge)] = end;
    return v;
}
std::vector<std::uint32_t> rect(const QRect& r) {
    return {std::uint32_t(r.x()), std::uint32_t(r.y()), std::uint32_t(r.width()), std::uint32_t(r.height())};
}
std::vector<std::uint32_t> operator+(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// When the window manager declares a window's frame.
enum class Declared { WhenAsked, OnceShown, Never };

}  // namespace

Q_DECLARE_METATYPE(Said)
Q_DECLARE_METATYPE(Declared)

class FramesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Application->Initialize();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        qInfo("primary monitor %d,%d %dx%d, device pixel ratio %.2f", primaryMonitor().x(), primaryMonitor().y(),
              primaryMonitor().width(), primaryMonitor().height(), qApp->devicePixelRatio());
    }

    // Where no window manager will declare a frame, there is nothing to wait
    // for: the window covers the work area by its inside once shown, and
    // from then on another client's move and resize stay, at no cost.
    void nothingToWaitFor_data() {
        QTest::addColumn<int>("desktop");
        QTest::newRow("no window manager") << 0;
        QTest::newRow("one that has gone, its name left on the root") << 1;
        QTest::newRow("one that declares no frames") << 2;
    }
    void nothingToWaitFor() {
        QFETCH(int, desktop);
        Wm other(false);
        if (desktop == 1)  // what it said it does it no longer does: no struts kept out, no frame told
            other.announce({"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STRUT_PARTIAL"}, true);
        else if (desktop == 2)
            other.announce({});
        const QRect area = primaryMonitor().adjusted(0, 20, 0, -30);
        other.setWorkArea(area);
        const int before = detail::PlacementRoundTrips();
        TForm form(nullptr);
        QWidget* w = detail::WidgetOf(form);
        form.Show();
        QVERIFY(until(other, [&] { return detail::PlacementSettled(w); }));
        QVERIFY(w->windowHandle()->isExposed());
        QCOMPARE(other.inside(native(w)), area);
        qInfo("shown and settled: %d round trips", detail::PlacementRoundTrips() - before);

        const int settled = detail::PlacementRoundTrips();
        const QRect moved(primaryMonitor().topLeft() + QPoint(100, 80), QSize(700, 560));
        other.place(native(w), moved);
        aWhile(other);
        QCOMPARE(other.inside(native(w)), moved);
        QCOMPARE(detail::PlacementRoundTrips(), settled);
    }

    // A window manager that declares frames: the window is placed by the
    // frame of its window (zeros are a frame too). Its frame is asked for
    // before the window is mapped, and waited for until it is shown: then
    // it is placed by what is known, and placed anew by a frame declared
    // later. One that never declares it leaves the window to the player once
    // it is shown there.
    void byTheDeclaredFrame_data() {
        QTest::addColumn<Declared>("declared");
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("when asked, before the map: a title and borders") << Declared::WhenAsked << QMargins(3, 25, 4, 6);
        QTest::newRow("when asked, before the map: none at all") << Declared::WhenAsked << QMargins();
        QTest::newRow("once shown: a title and borders") << Declared::OnceShown << QMargins(3, 25, 4, 6);
        QTest::newRow("never, though it declares frames") << Declared::Never << QMargins();
    }
    void byTheDeclaredFrame() {
        QFETCH(Declared, declared);
        QFETCH(QMargins, frame);
        Desk d;
        d.wm.frame = declared == Declared::WhenAsked ? std::optional<QMargins>(frame) : std::nullopt;
        d.frame = frame;
        d.form.Show();
        if (declared == Declared::OnceShown) {
            QVERIFY(d.settles());
            QVERIFY(d.w->windowHandle()->isExposed());
            QCOMPARE(d.inside(), d.area);
            d.declare(frame);
        }
        QVERIFY(d.settlesAt(d.area));
        QVERIFY(d.wm.askedForItsFrameFirst(native(d.w)));
        // Placed once by the inside, once by the frame (where one is declared
        // that is not none).
        const int placings = detail::PlacementRequests(d.w);
        QVERIFY2(placings <= (frame.isNull() ? 1 : 2), qPrintable(QString::number(placings)));

        // From then on the window is the player's, and other programs'.
        const int requests = d.wm.configureRequests;
        const QRect moved(primaryMonitor().topLeft() + QPoint(60, 40), QSize(500, 400));
        d.wm.place(native(d.w), moved);
        aWhile(d.wm);
        QCOMPARE(d.inside(), moved);
        QCOMPARE(d.wm.configureRequests, requests);
    }

    // Shown, its frame known, at its place: still not settled while it is not
    // on the screen, so that the window manager's placing when it maps it is
    // undone.
    void nothingSettlesBeforeItIsShown() {
        Desk d;
        d.wm.mapping = false;
        d.form.Show();
        QVERIFY(until(d.wm, [&] { return d.outer() == d.area; }));
        aWhile(d.wm);
        QVERIFY(!d.w->windowHandle()->isExposed());
        QVERIFY(!detail::PlacementSettled(d.w));

        d.wm.place(native(d.w), QRect(primaryMonitor().topLeft() + QPoint(60, 40), QSize(500, 400)));
        d.wm.mapHeld();
        QVERIFY(d.settlesAt(d.area));
    }

    // A window manager that keeps the window where it wants it is asked a
    // limited number of times; then the window is settled, and left there.
    void aWindowManagerWithAPlaceOfItsOwn() {
        Desk d;
        d.wm.answer = Wm::Answer::Refuse;
        d.form.Show();
        QVERIFY(d.settles());
        // Asked again after each refusal, as often as the bound allows.
        QCOMPARE(detail::PlacementRequests(d.w), detail::kMostPlacings);
        const int asked = d.wm.configureRequests;
        qInfo("the window manager saw %d requests", asked);
        d.wm.place(native(d.w), QRect(primaryMonitor().topLeft() + QPoint(30, 30), QSize(400, 300)));
        aWhile(d.wm);
        QCOMPARE(d.wm.configureRequests, asked);
    }

    // The work area changes, and changes back, before the window manager
    // has answered the request for the first change: asked again, so that
    // the later answer stands.
    void anAnswerLateToAnOlderRequest() {
        Desk d;
        d.form.Show();
        QVERIFY(d.settlesAt(d.area));
        const QRect first = d.area;
        d.wm.answer = Wm::Answer::Hold;
        d.area = first.adjusted(0, 30, 0, 0);
        d.wm.setWorkArea(d.area);
        QVERIFY(until(d.wm, [&] { return d.wm.configureRequests > 0 && !detail::PlacementSettled(d.w); }));
        const int held = d.wm.configureRequests;
        QVERIFY(until(d.wm, [&] { return d.wm.configureRequests == held; }));
        d.area = first;
        d.wm.setWorkArea(d.area);
        aWhile(d.wm);
        d.wm.answer = Wm::Answer::Grant;
        d.wm.release();
        QVERIFY(d.settlesAt(first));
        aWhile(d.wm);
        QCOMPARE(d.outer(), first);
    }

    // A window manager that drops a request as it takes the window in, and
    // says nothing of it: asked again once it shows the window.
    void aRequestDroppedAsTheWindowIsTakenIn() {
        Desk d;
        d.wm.mapping = false;
        d.wm.answer = Wm::Answer::Drop;
        d.form.Show();
        QVERIFY(until(d.wm, [&] { return d.wm.configureRequests > 0; }));
        aWhile(d.wm);
        d.wm.answer = Wm::Answer::Grant;
        d.wm.mapHeld();
        QVERIFY(d.settlesAt(d.area));
    }

    // Qt may make a new native window for the same widget, or a new window
    // (which may stand where the first stood in memory): that one is placed
    // and followed as the first was, its frame asked for before it is mapped.
    void aNewNativeWindowIsFollowed_data() {
        QTest::addColumn<bool>("newWindow");
        QTest::newRow("a new native window") << false;
        QTest::newRow("a new window") << true;
    }
    void aNewNativeWindowIsFollowed() {
        QFETCH(bool, newWindow);
        Desk d;
        d.form.Show();
        QVERIFY(d.settlesAt(d.area));
        const xcb_window_t first = native(d.w);

        d.w->hide();
        if (newWindow) {
            struct Open : QWidget {
                using QWidget::destroy;
            };
            (d.w->*&Open::destroy)(true, true);
        } else {
            d.w->windowHandle()->destroy();
        }
        d.frame = QMargins(5, 30, 5, 8);
        d.wm.frame = d.frame;
        d.form.Show();
        QVERIFY(native(d.w) != first);
        QVERIFY(d.settlesAt(d.area));
        QVERIFY(d.wm.askedForItsFrameFirst(native(d.w)));
    }

    // The work area changes by as little as a pixel of the X server's: placed
    // again to that pixel, though Qt's logical pixels may not see a change
    // (the first step, at a scale factor of 1.5 or 2).
    void theWorkAreaChanges() {
        Desk d;
        d.form.Show();
        QVERIFY(d.settlesAt(d.area));
        const QRect logical = QGuiApplication::primaryScreen()->availableGeometry();
        const std::vector<QMargins> steps = {QMargins(0, 0, 0, 1), QMargins(0, 1, 0, 0), QMargins(0, 0, 0, 1),
                                             QMargins(0, 30, 0, 0)};
        for (const QMargins& less : steps) {
            d.area = d.area.marginsRemoved(less);
            d.wm.setWorkArea(d.area);
            QVERIFY2(d.settlesAt(d.area), qPrintable(QStringLiteral("the work area %1,%2 %3x%4")
                                                          .arg(d.area.x())
                                                          .arg(d.area.y())
                                                          .arg(d.area.width())
                                                          .arg(d.area.height())));
            if (&less == &steps.front())
                qInfo("one device pixel less, in Qt's logical pixels: %s",
                      QGuiApplication::primaryScreen()->availableGeometry() == logical ? "unchanged" : "changed");
        }
    }

    // Monitors come and go under the window (a laptop's screen unplugged, an
    // output turned off): the program lives on, and its window covers the
    // primary's work area again, whichever monitor that now is.
    void thePrimaryScreenChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QRect>("primary");
        const QRect root(QPoint(), rootSize());
        QTest::newRow("the primary removed") << "monitor R none" << kLeft;
        QTest::newRow("a new primary added") << "monitor N *400x300+100+100" << QRect(100, 100, 400, 300);
        QTest::newRow("the primary moved to the other monitor") << "monitor L *512x768+0+0" << kLeft;
        QTest::newRow("a non-primary removed") << "monitor L none" << kRight;
        QTest::newRow("every output off, then one back")
            << "monitor L none; monitor R none; outputs off; outputs on" << root;
        QTest::newRow("the screen's size changed")
            << "monitor L none; monitor R none; outputs off; outputs on 800 600" << QRect(0, 0, 800, 600);
    }
    void thePrimaryScreenChanges() {
        QFETCH(QString, change);
        QFETCH(QRect, primary);
        OnTwoMonitors on;
        QVERIFY(on.made);
        Desk& d = on.d;
        d.form.Show();
        QVERIFY(d.settlesAt(kRight));

        QVERIFY(Monitors::run(change));
        QCOMPARE(primaryMonitor(), primary);
        QVERIFY2(d.settlesAt(primary), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                       .arg(d.outer().x())
                                                       .arg(d.outer().y())
                                                       .arg(d.outer().width())
                                                       .arg(d.outer().height())));
        aWhile(d.wm);
        QCOMPARE(d.outer(), primary);
    }

    // The primary monitor's own work area, as the desktop says it: the window
    // manager's own for that monitor where it publishes them; else the monitor
    // less what the docks and panels on the current desktop reserve of it; else
    // the current desktop's work area for the whole X screen (which cannot say
    // what a panel on another monitor leaves of this one).
    void theWorkAreaOfThePrimary_data() {
        QTest::addColumn<Said>("said");
        QTest::addColumn<QRect>("area");
        const QSize root = rootSize();
        const auto W = std::uint32_t(root.width()), H = std::uint32_t(root.height());
        const std::vector<std::uint32_t> leftsTop = strut(Top, 40, 0, 511);
        const std::vector<std::uint32_t> rightsBottom = strut(Bottom, H - 768 + 30, 512, 1023);
        QTest::newRow("a dock on the other monitor's top edge")
            << Said().dock(leftsTop).desktopAreas({0, 40, W, H - 40}) << kRight;
        QTest::newRow("a dock on the primary's inner edge")
            << Said().dock(strut(Left, 512 + 40, 0, 767)).desktopAreas({0, 0, W, H})
            << kRight.adjusted(40, 0, 0, 0);
        QTest::newRow("a dock along the whole bottom edge, by the older strut")
            << Said().dock({0, 0, 0, H - 768 + 40}) << kRight.adjusted(0, 0, 0, -40);
        QTest::newRow("docks on both monitors")
            << Said().dock(leftsTop).dock(strut(Right, W - 1024 + 30, 0, 767)) << kRight.adjusted(0, 0, -30, 0);
        QTest::newRow("the window manager's own work area for each monitor")
            << Said().dock(leftsTop).desktopAreas({0, 40, W, H - 40}).monitorAreas(
                   rect(kLeft.adjusted(0, 40, 0, 0)) + rect(kRight.adjusted(0, 0, 0, -68)))
            << kRight.adjusted(0, 0, 0, -68);
        QTest::newRow("work areas for each monitor left by another window manager")
            << Said().monitorAreas(rect(kLeft) + rect(kRight.adjusted(0, 0, 0, -68)), false) << kRight;
        QTest::newRow("the current desktop's work area")
            << Said().desktopAreas(rect(QRect(QPoint(), root)) + rect(QRect(0, 25, int(W), int(H) - 25))).onDesktop(1)
            << kRight.adjusted(0, 25, 0, 0);
        QTest::newRow("a dock on another desktop") << Said().dock(rightsBottom, 1).onDesktop(0) << kRight;
        QTest::newRow("a dock on the current desktop")
            << Said().dock(rightsBottom, 1).onDesktop(1) << kRight.adjusted(0, 0, 0, -30);
        QTest::newRow("a dock on every desktop")
            << Said().dock(rightsBottom, 0xFFFFFFFF).onDesktop(1) << kRight.adjusted(0, 0, 0, -30);
        QTest::newRow("a dock not mapped") << Said().dock(rightsBottom, {}, false) << kRight;
        QTest::newRow("no dock, under a window manager that keeps windows out of struts")
            << Said().desktopAreas({0, 40, W, H - 40}).supporting("_NET_WM_STRUT_PARTIAL") << kRight;
        QTest::newRow("no dock, and the desktop's work area said by another")
            << Said().desktopAreas({0, 40, W, H - 40}) << kRight.adjusted(0, 40, 0, 0);
        QTest::newRow("nothing said") << Said() << kRight;
    }
    void theWorkAreaOfThePrimary() {
        QFETCH(Said, said);
        QFETCH(QRect, area);
        OnTwoMonitors on;
        QVERIFY(on.made);
        Desk& d = on.d;
        std::vector<const char*> supported = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"};
        supported.insert(supported.end(), said.supported.begin(), said.supported.end());
        d.wm.announce(supported);
        for (const Dock& dock : said.docks)
            d.wm.dock(dock.strut, dock.desktop, dock.mapped);
        d.wm.say("_NET_WORKAREA", said.workAreas);
        d.wm.say("_NET_CURRENT_DESKTOP", said.current);
        d.wm.say(said.current.empty() || said.current[0] == 0 ? "_GTK_WORKAREAS_D0" : "_GTK_WORKAREAS_D1",
                 said.perMonitor);
        d.form.Show();
        QVERIFY2(d.settlesAt(area), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                    .arg(d.outer().x())
                                                    .arg(d.outer().y())
                                                    .arg(d.outer().width())
                                                    .arg(d.outer().height())));
    }

    // The work area is kept true as docks come, change and go and the
    // desktop is switched: placed again each time it changes, and only then.
    void theWorkAreaFollowsTheDesktop() {
        OnTwoMonitors on;
        QVERIFY(on.made);
        Desk& d = on.d;
        const QSize root = rootSize();
        const auto H = std::uint32_t(root.height());
        d.form.Show();
        QVERIFY(d.settlesAt(kRight));

        const xcb_window_t bottom = d.wm.dock(strut(Bottom, H - 768 + 30, 512, 1023));
        QVERIFY(d.settlesAt(kRight.adjusted(0, 0, 0, -30)));
        d.wm.restrut(bottom, strut(Bottom, H - 768 + 50, 512, 1023));
        QVERIFY(d.settlesAt(kRight.adjusted(0, 0, 0, -50)));
        // A dock on the other monitor changes nothing here: not placed again.
        const int looked = detail::PlacementRoundTrips();
        const xcb_window_t top = d.wm.dock(strut(Top, 40, 0, 511));
        aWhile(d.wm);
        QCOMPARE(detail::PlacementRoundTrips(), looked);
        d.wm.destroy(bottom);
        QVERIFY(d.settlesAt(kRight));
        d.wm.destroy(top);

        // Two desktops, the second with a panel at the top.
        d.wm.say("_NET_NUMBER_OF_DESKTOPS", {2});
        d.wm.say("_NET_CURRENT_DESKTOP", {0});
        d.wm.say("_NET_WORKAREA", rect(QRect(QPoint(), root)) + rect(QRect(0, 25, root.width(), root.height() - 25)));
        aWhile(d.wm);
        QCOMPARE(d.outer(), kRight);
        d.wm.say("_NET_CURRENT_DESKTOP", {1});
        QVERIFY(d.settlesAt(kRight.adjusted(0, 25, 0, 0)));
        d.wm.say("_NET_CURRENT_DESKTOP", {0});
        QVERIFY(d.settlesAt(kRight));
    }

    // A box stands centred on the primary screen by its frame, to the pixel,
    // and stays where another client moves it; with no window manager too.
    void boxesCentred_data() {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("no window manager") << false << QMargins();
        QTest::newRow("one that declares frames") << true << QMargins(1, 20, 1, 1);
    }
    void boxesCentred() {
        QFETCH(bool, managed);
        QFETCH(QMargins, frame);
        Wm wm(managed);
        if (managed) {
            wm.announce({"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"});
            wm.frame = frame;
            wm.answersFrameRequests = true;
        }
        const QRect screen = primaryMonitor();
        // Twice the centre, so that half a pixel shows.
        const auto off = [&](const QRect& outer) {
            return outer.topLeft() * 2 + QPoint(outer.width(), outer.height()) -
                   (screen.topLeft() * 2 + QPoint(screen.width(), screen.height()));
        };
        const auto centred = [&](const QRect& outer) {
            return std::abs(off(outer).x()) <= 1 && std::abs(off(outer).y()) <= 1;
        };
        QRect outer, moved, after;
        bool settled = false;
        BoxCloser boxes([&](QMessageBox* box) {
            settled = until(wm, [&] {
                outer = wm.inside(native(box)).marginsAdded(frame);
                return detail::PlacementSettled(box) && centred(outer);
            });
            moved = QRect(screen.topLeft() + QPoint(40, 60), wm.inside(native(box)).size());
            wm.place(native(box), moved);
            aWhile(wm);
            after = wm.inside(native(box));
        });
        ShowMessage(u"centred");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QVERIFY2(settled, qPrintable(QStringLiteral("outer %1,%2 %3x%4")
                                         .arg(outer.x())
                                         .arg(outer.y())
                                         .arg(outer.width())
                                         .arg(outer.height())));
        QCOMPARE(after, moved);
    }
};

QTEST_MAIN(FramesTest)
#include "tst_frames.moc"
