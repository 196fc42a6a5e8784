// Placing top-level windows on a real X server (xrun.sh starts one), with a
// window manager of the test's own: one that frames nothing but declares what
// a window manager declares, maps and answers requests as each case needs,
// and moves windows as another client would. Everything is measured in the X
// server's pixels, so the same cases hold at every scale factor and with the
// primary screen anywhere on the X screen.
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA"})
            xcb_delete_property(c_, root_, atom(name));
        if (check_)
            xcb_destroy_window(c_, check_);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        xcb_disconnect(c_);
    }

    // Says that a window manager runs, declaring the frames it draws or not;
    // `gone`: one that has gone, whose name is left on the root.
    void announce(bool declaresFrames, bool gone = false) {
        check_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, check_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        setWindows(root_, "_NET_SUPPORTING_WM_CHECK", {check_});
        setWindows(check_, "_NET_SUPPORTING_WM_CHECK", {check_});
        std::vector<xcb_atom_t> supported = {atom("_NET_WM_STATE"), atom("_NET_WORKAREA")};
        if (declaresFrames)
            supported.push_back(atom("_NET_FRAME_EXTENTS"));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            std::uint32_t(supported.size()), supported.data());
        if (gone) {
            xcb_destroy_window(c_, check_);
            check_ = 0;
        }
        sync();
    }

    void setWorkArea(const QRect& r) {
        const std::uint32_t v[] = {std::uint32_t(r.x()), std::uint32_t(r.y()), std::uint32_t(r.width()),
                                   std::uint32_t(r.height())};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4, v);
        sync();
    }

    // The frame it declares for a window: left, right, top, bottom.
    void declare(xcb_window_t w, const QMargins& m) {
        const std::uint32_t v[] = {std::uint32_t(m.left()), std::uint32_t(m.right()), std::uint32_t(m.top()),
                                   std::uint32_t(m.bottom())};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, v);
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

    Answer answer = Answer::Grant;
    bool mapping = true;  // maps what asks to be mapped (or holds it back)
    int configureRequests = 0;

private:
    void handle(const xcb_generic_event_t* e) {
        switch (e->response_type & 0x7F) {
        case XCB_MAP_REQUEST: {
            const auto* m = reinterpret_cast<const xcb_map_request_event_t*>(e);
            if (mapping)
                xcb_map_window(c_, m->window);
            else
                held_.push_back(m->window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* r = reinterpret_cast<const xcb_configure_request_event_t*>(e);
            ++configureRequests;
            if (answer == Answer::Grant) {
                std::vector<std::uint32_t> v;
                const std::uint16_t mask = r->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                            XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
                if (mask & XCB_CONFIG_WINDOW_X)
                    v.push_back(std::uint32_t(r->x));
                if (mask & XCB_CONFIG_WINDOW_Y)
                    v.push_back(std::uint32_t(r->y));
                if (mask & XCB_CONFIG_WINDOW_WIDTH)
                    v.push_back(r->width);
                if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                    v.push_back(r->height);
                xcb_configure_window(c_, r->window, mask, v.data());
            } else {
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
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The primary monitor in the X server's pixels, as RandR tells it (the whole
// screen where it names none).
QRect primaryMonitor() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QRect r(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (const auto m = owned(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)))
        for (auto it = xcb_randr_get_monitors_monitors_iterator(m.get()); it.rem; xcb_randr_monitor_info_next(&it))
            if (it.data->primary)
                r = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    xcb_disconnect(c);
    return r;
}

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

// A form on a desktop of the test's window manager, which declares frames,
// with a work area above a 40-pixel panel.
struct Desk {
    Wm wm{true};
    QRect area = primaryMonitor().adjusted(0, 0, 0, -40);
    TForm form{nullptr};
    QWidget* w = detail::WidgetOf(form);

    Desk() {
        wm.announce(true);
        wm.setWorkArea(area);
    }
    QRect inside() { return wm.inside(native(w)); }
    void declare(const QMargins& m) { wm.declare(native(w), m); }
    bool settles() {
        return until(wm, [&] { return detail::PlacementSettled(w); });
    }
};

}  // namespace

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
        if (desktop > 0)
            other.announce(desktop == 1, desktop == 1);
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

    // A window manager that declares frames: the window waits for the frame
    // of its window (zeros are a frame too), and is then placed by it.
    void byTheDeclaredFrame_data() {
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("a title and borders") << QMargins(3, 25, 4, 6);
        QTest::newRow("none at all") << QMargins();
    }
    void byTheDeclaredFrame() {
        QFETCH(QMargins, frame);
        Desk d;
        d.form.Show();
        QVERIFY(until(d.wm, [&] { return d.w->windowHandle()->isExposed() && d.inside() == d.area; }));
        aWhile(d.wm);
        QVERIFY2(!detail::PlacementSettled(d.w), "settled before its frame was declared");

        d.declare(frame);
        QVERIFY(d.settles());
        QCOMPARE(d.inside(), d.area.marginsRemoved(frame));
    }

    // Shown, its frame known, at its place: still not settled while it is not
    // on the screen, so that the window manager's placing when it maps it is
    // undone.
    void nothingSettlesBeforeItIsShown() {
        Desk d;
        d.wm.mapping = false;
        const QMargins frame(2, 22, 2, 2);
        d.form.Show();
        d.declare(frame);
        QVERIFY(until(d.wm, [&] { return d.inside() == d.area.marginsRemoved(frame); }));
        aWhile(d.wm);
        QVERIFY(!d.w->windowHandle()->isExposed());
        QVERIFY(!detail::PlacementSettled(d.w));

        d.wm.place(native(d.w), QRect(primaryMonitor().topLeft() + QPoint(60, 40), QSize(500, 400)));
        d.wm.mapHeld();
        QVERIFY(d.settles());
        QCOMPARE(d.inside(), d.area.marginsRemoved(frame));
    }

    // A window manager that keeps the window where it wants it is asked a
    // limited number of times; then the window is settled, and left there.
    void aWindowManagerWithAPlaceOfItsOwn() {
        Desk d;
        d.wm.answer = Wm::Answer::Refuse;
        d.form.Show();
        d.declare(QMargins(1, 20, 1, 5));
        QVERIFY(d.settles());
        // Asked again after each refusal, then no more.
        const int asked = d.wm.configureRequests;
        QVERIFY2(asked > 2, qPrintable(QString::number(asked)));
        qInfo("asked %d times", asked);
        d.wm.place(native(d.w), QRect(primaryMonitor().topLeft() + QPoint(30, 30), QSize(400, 300)));
        aWhile(d.wm);
        QCOMPARE(d.wm.configureRequests, asked);
    }

    // Qt may make a new native window for the same widget: that one is
    // placed and followed as the first was.
    void aNewNativeWindowIsFollowed() {
        Desk d;
        d.form.Show();
        d.declare(QMargins(1, 20, 1, 5));
        QVERIFY(d.settles());
        const xcb_window_t first = native(d.w);

        d.w->hide();
        d.w->windowHandle()->destroy();
        d.form.Show();
        QVERIFY(native(d.w) != first);
        QVERIFY(until(d.wm, [&] { return d.w->windowHandle()->isExposed(); }));
        const QMargins frame(5, 30, 5, 8);
        d.declare(frame);
        QVERIFY(d.settles());
        QCOMPARE(d.inside(), d.area.marginsRemoved(frame));
    }

    // The work area changes by as little as a pixel of the X server's: placed
    // again to that pixel, though Qt's logical pixels may not see a change.
    void theWorkAreaChanges() {
        Desk d;
        d.form.Show();
        const QMargins frame(1, 20, 1, 5);
        d.declare(frame);
        QVERIFY(d.settles());
        for (const QMargins& less : {QMargins(0, 1, 0, 0), QMargins(0, 0, 0, 1), QMargins(0, 30, 0, 0)}) {
            d.area = d.area.marginsRemoved(less);
            d.wm.setWorkArea(d.area);
            QVERIFY(until(d.wm,
                          [&] { return detail::PlacementSettled(d.w) && d.inside() == d.area.marginsRemoved(frame); }));
        }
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
        if (managed)
            wm.announce(true);
        const QRect screen = primaryMonitor();
        QRect outer, moved, after;
        bool settled = false;
        BoxCloser boxes([&](QMessageBox* box) {
            if (managed)
                wm.declare(native(box), frame);
            settled = until(wm, [&] { return detail::PlacementSettled(box); });
            outer = wm.inside(native(box)).marginsAdded(frame);
            moved = QRect(screen.topLeft() + QPoint(40, 60), wm.inside(native(box)).size());
            wm.place(native(box), moved);
            aWhile(wm);
            after = wm.inside(native(box));
        });
        ShowMessage(u"centred");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QVERIFY(settled);
        // Twice the centre, so that half a pixel shows.
        const QPoint off = outer.topLeft() * 2 + QPoint(outer.width(), outer.height()) -
                           (screen.topLeft() * 2 + QPoint(screen.width(), screen.height()));
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                 qPrintable(QStringLiteral("outer %1,%2 %3x%4")
                                .arg(outer.x())
                                .arg(outer.y())
                                .arg(outer.width())
                                .arg(outer.height())));
        QCOMPARE(after, moved);
    }
};

QTEST_MAIN(FramesTest)
#include "tst_frames.moc"
