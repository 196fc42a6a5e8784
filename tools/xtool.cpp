// For the X11 smoke tests: finds, measures and drives top-level windows as a
// window manager and a panel see them.
//   xtool find TITLE SECONDS            the id of a viewable client window of that name
//   xtool created TITLE SECONDS         the id of a client window of that name, mapped or not
//   xtool gone TITLE SECONDS            waits until no window of that name is viewable
//   xtool wm SECONDS [ID]               waits until a window manager runs (another than the one of that window)
//   xtool wm-window                     the running window manager's own window (_NET_SUPPORTING_WM_CHECK), or 0
//   xtool until-state ID normal|iconic SECONDS  waits for that WM_STATE
//   xtool frame ID                      its outer rectangle, frame included: x y w h
//   xtool workarea                      the primary screen's work area as the desktop announces it for the whole
//                                       screen (_NET_WORKAREA of the current desktop): x y w h
//   xtool screen                        the primary screen (RandR's primary monitor): x y w h
//   xtool monitors [*]WxH+X+Y ...       makes those the monitors (RandR), * the primary: monitor1, monitor2, ...
//   xtool monitor NAME [*]WxH+X+Y|none  adds that monitor, puts it in place of the one of its name, or removes it
//   xtool list-monitors                 the monitors: [*]NAME x y w h, a line each
//   xtool outputs off|on [W H]          every output of the X screen off, or the first on (the screen made WxH first)
//   xtool until-frame ID X Y W H SECONDS  waits for that outer rectangle
//   xtool steady ID SECONDS             waits until the outer rectangle has stopped changing; prints it
//   xtool framed ID SECONDS             waits until a window manager has framed it (_NET_FRAME_EXTENTS)
//   xtool move ID X Y | resize ID W H   moved or resized through the window manager
//   xtool maximize ID | restore ID | minimize ID | unminimize ID
//   xtool maximized ID                  exit code 0 when it is maximized
//   xtool strut EDGE PIXELS [WxH+X+Y [DESKTOP]]  a dock that reserves that edge (top, bottom, left, right) of
//                                       that monitor (of the screen), on that desktop (on all), until killed
//   xtool restrut ID EDGE PIXELS [WxH+X+Y]  that dock moved to another edge or monitor
//   xtool listed ID yes|no SECONDS      waits until the window manager lists it as managed (_NET_CLIENT_LIST), or not
//   xtool desktop N SECONDS             switches to desktop N, until the window manager has
//   xtool on-desktop ID N|all           asks for it on desktop N, or on every desktop
//   xtool transient ID                  the window it is transient for (0 for none)
//   xtool tasks                         the windows a task bar lists: id and name, a line each
//   xtool allowed ID                    the actions the window manager allows it
//   xtool motif ID                      the frame it asks for (Motif hints): functions and decorations, in hex
//   xtool wmclass ID                    instance and class
//   xtool close ID | kill ID            as a window manager closes it | as xkill ends its client
//   xtool origin ID                     where its inside (client area) begins on the screen: x y
//   xtool pixel X Y                     the colour on the screen there, RRGGBB
//   xtool flatbmp FILE RRGGBB           writes a card-sized picture of one colour
//   xtool shot FILE                     the screen as a PPM picture, for looking at a failure
#include <bmpfile.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* d = nullptr;

Atom atom(const char* name) { return XInternAtom(d, name, False); }

std::vector<unsigned long> property(Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, atom(name), 0, 1024, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return out;
}

std::string name(Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n)
        s = n;
    if (n)
        XFree(n);
    return s;
}

bool hasState(Window w) {
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(d, w, atom("WM_STATE"), 0, 0, False, AnyPropertyType, &actual, &format, &count,
                                        &after, &data) == Success &&
                     actual != None;
    if (data)
        XFree(data);
    return has;
}

// The client window inside a top-level window, as a window manager marks it
// (WM_STATE); the top-level window itself where none is marked (no window
// manager, or not managed yet). Frames of their own may carry its name too.
Window marked(Window w) {
    if (hasState(w))
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = marked(children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

Window find(const std::string& title, bool viewable = true) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            Window c = marked(children[i]);
            if (!c)
                c = children[i];
            XWindowAttributes a;
            if (XGetWindowAttributes(d, c, &a) && (!viewable || a.map_state == IsViewable) && name(c) == title)
                found = c;
        }
        if (children)
            XFree(children);
    }
    return found;
}

// The window's ancestor just below the root: the frame a window manager put round it.
Window frameOf(Window w) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return w;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Whether a window manager runs: the window the root names names itself too
// (one that has gone leaves the root's name behind).
bool wmRuns() {
    const auto check = property(DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.empty() && property(Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
}

// Its inside where it is on the screen, and round it the frame its window
// manager declares (_NET_FRAME_EXTENTS; none where none is declared, or no
// window manager runs to draw it): the frame window itself may be larger, for
// shadows and borders that cannot be seen.
Rect frame(Window w) {
    Window root, child;
    unsigned cw = 0, ch = 0, border, depth;
    int x, y;
    Rect r;
    if (!XGetGeometry(d, w, &root, &x, &y, &cw, &ch, &border, &depth))
        return r;
    XTranslateCoordinates(d, w, root, 0, 0, &r.x, &r.y, &child);
    r.w = int(cw);
    r.h = int(ch);
    const auto e = property(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() == 4 && wmRuns()) {
        r.x -= int(e[0]);
        r.y -= int(e[2]);
        r.w += int(e[0] + e[1]);
        r.h += int(e[2] + e[3]);
    }
    return r;
}

Rect intersect(const Rect& a, const Rect& b) {
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    return right > x && bottom > y ? Rect{x, y, right - x, bottom - y} : Rect{};
}

// RandR's primary monitor, or the first, or the whole screen where there are none.
Rect primaryScreen() {
    Rect r{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    xcb_connection_t* c = xcb_connect(DisplayString(d), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return r;
    }
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (auto* m = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr)) {
        bool first = true;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(m); it.rem; xcb_randr_monitor_info_next(&it)) {
            if (first || it.data->primary)
                r = {it.data->x, it.data->y, it.data->width, it.data->height};
            first = false;
            if (it.data->primary)
                break;
        }
        free(m);
    }
    xcb_disconnect(c);
    return r;
}

// The current desktop's work area (_NET_WORKAREA), on the primary screen.
Rect workArea() {
    const Rect screen = primaryScreen();
    const auto v = property(DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL);
    const auto current = property(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const std::size_t at = current.empty() || v.size() < 4 * (current[0] + 1) ? 0 : 4 * current[0];
    return v.size() >= at + 4 ? intersect(screen, {int(v[at]), int(v[at + 1]), int(v[at + 2]), int(v[at + 3])}) : screen;
}

// RandR, on a connection of its own (1.5, for the monitors): each request
// checked, so that a refusal is told.
class RandR {
public:
    RandR() : c(xcb_connect(DisplayString(d), nullptr)) {
        if (xcb_connection_has_error(c))
            return;
        free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~RandR() { xcb_disconnect(c); }
    bool ok() const { return root != 0; }

    xcb_atom_t intern(const std::string& name) {
        auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = a ? a->atom : 0;
        free(a);
        return atom;
    }
    bool check(xcb_void_cookie_t cookie, const std::string& what) {
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            std::fprintf(stderr, "xtool: %s refused (error %d)\n", what.c_str(), e->error_code);
            free(e);
            return false;
        }
        return true;
    }

    // A monitor of no outputs, "[*]WxH+X+Y" (* the primary), added or put in
    // place of the one of that name (which the X server wants removed first).
    bool setMonitor(const std::string& name, const char* geometry) {
        const bool primary = *geometry == '*';
        int w, h, x, y;
        if (std::sscanf(geometry + (primary ? 1 : 0), "%dx%d+%d+%d", &w, &h, &x, &y) != 4) {
            std::fprintf(stderr, "xtool: %s is not [*]WxH+X+Y\n", geometry);
            return false;
        }
        xcb_randr_monitor_info_t m{};
        m.name = intern(name);
        free(xcb_request_check(c, xcb_randr_delete_monitor_checked(c, root, m.name)));
        m.primary = primary;
        m.x = std::int16_t(x);
        m.y = std::int16_t(y);
        m.width = std::uint16_t(w);
        m.height = std::uint16_t(h);
        m.width_in_millimeters = std::uint32_t(w * 254 / 960);  // 96 dpi
        m.height_in_millimeters = std::uint32_t(h * 254 / 960);
        // Sent as it is on the wire: one monitor of no outputs.
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            xcb_window_t window;
            xcb_randr_monitor_info_t monitor;
        } request{};
        static_assert(sizeof request == 32);
        request.major = xcb_get_extension_data(c, &xcb_randr_id)->major_opcode;
        request.minor = XCB_RANDR_SET_MONITOR;
        request.length = sizeof request / 4;
        request.window = root;
        request.monitor = m;
        iovec part{&request, sizeof request};
        xcb_protocol_request_t protocol{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 0};
        const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED | XCB_REQUEST_RAW, &part, &protocol);
        return check(xcb_void_cookie_t{sequence}, name + " " + geometry);
    }
    bool deleteMonitor(const std::string& name) {
        return check(xcb_randr_delete_monitor_checked(c, root, intern(name)), "deleting " + name);
    }

    // The X screen's outputs: all off, or the first on again at the screen's
    // size (made that size first, where W and H are given).
    bool outputs(bool on, int w = 0, int h = 0) {
        auto* r = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root),
                                                               nullptr);
        if (!r)
            return false;
        const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(r);
        const xcb_randr_output_t* outs = xcb_randr_get_screen_resources_current_outputs(r);
        bool done = true;
        for (int i = 0; i < r->num_crtcs; ++i)
            done = crtc(crtcs[i], r->config_timestamp, XCB_NONE, nullptr) && done;
        if (!on || !done || r->num_crtcs == 0 || r->num_outputs == 0) {
            free(r);
            return done;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (w == 0) {
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
            w = g ? g->width : screen->width_in_pixels;
            h = g ? g->height : screen->height_in_pixels;
            free(g);
        } else {
            done = check(xcb_randr_set_screen_size_checked(c, root, std::uint16_t(w), std::uint16_t(h),
                                                           std::uint32_t(w * 254 / 960), std::uint32_t(h * 254 / 960)),
                         "the screen's size");
        }
        const xcb_randr_mode_t mode = modeOf(r, outs[0], w, h);
        done = done && mode && crtc(crtcs[0], r->config_timestamp, mode, &outs[0]);
        free(r);
        return done;
    }

    xcb_connection_t* const c;
    xcb_window_t root = 0;

private:
    // A CRTC showing that mode on that output, at the screen's corner, or off.
    bool crtc(xcb_randr_crtc_t crtc, xcb_timestamp_t config, xcb_randr_mode_t mode, const xcb_randr_output_t* output) {
        xcb_generic_error_t* e = nullptr;
        auto* r = xcb_randr_set_crtc_config_reply(
            c,
            xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, config, 0, 0, mode, XCB_RANDR_ROTATION_ROTATE_0,
                                      output ? 1 : 0, output),
            &e);
        const bool done = r && r->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        if (!done)
            std::fprintf(stderr, "xtool: an output %s refused (%s %d)\n", mode ? "on" : "off", e ? "error" : "status",
                         e ? e->error_code : r ? r->status : -1);
        free(r);
        free(e);
        return done;
    }

    // A mode of that size for the output: one it has, or one made for it.
    xcb_randr_mode_t modeOf(const xcb_randr_get_screen_resources_current_reply_t* r, xcb_randr_output_t output, int w,
                            int h) {
        const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(r);
        for (int i = 0; i < r->num_modes; ++i)
            if (modes[i].width == w && modes[i].height == h) {
                check(xcb_randr_add_output_mode_checked(c, output, modes[i].id), "a mode for the output");
                return modes[i].id;
            }
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        xcb_randr_mode_info_t info{};
        info.width = std::uint16_t(w);
        info.height = std::uint16_t(h);
        info.htotal = std::uint16_t(w);
        info.vtotal = std::uint16_t(h);
        info.dot_clock = std::uint32_t(w * h * 60);
        info.name_len = std::uint16_t(name.size());
        auto* made = xcb_randr_create_mode_reply(
            c, xcb_randr_create_mode(c, root, info, std::uint32_t(name.size()), name.c_str()), nullptr);
        const xcb_randr_mode_t id = made ? made->mode : 0;
        free(made);
        if (id)
            check(xcb_randr_add_output_mode_checked(c, output, id), "a mode for the output");
        return id;
    }
};

// Monitors as a desktop with several of them has them: "[*]WxH+X+Y", * the
// primary, named monitor1, monitor2, ...
int setMonitors(int n, char** monitors) {
    RandR randr;
    if (!randr.ok())
        return 1;
    int failures = 0;
    for (int i = 0; i < n; ++i)
        failures += !randr.setMonitor("monitor" + std::to_string(i + 1), monitors[i]);
    return failures ? 1 : 0;
}

void print(const Rect& r) { std::printf("%d %d %d %d\n", r.x, r.y, r.w, r.h); }

void clientMessage(Window w, const char* type, long a0, long a1 = 0, long a2 = 0, long a3 = 0, long a4 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = a0;
    e.xclient.data.l[1] = a1;
    e.xclient.data.l[2] = a2;
    e.xclient.data.l[3] = a3;
    e.xclient.data.l[4] = a4;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// A dock along one edge of a monitor ("WxH+X+Y"; the whole screen where none
// is given), that many pixels thick, reserving that part of the edge
// (_NET_WM_STRUT_PARTIAL, and _NET_WM_STRUT for the whole edge).
bool dock(Window w, const char* edge, int px, const char* monitor) {
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    int mw = sw, mh = sh, mx = 0, my = 0;
    if (monitor && std::sscanf(monitor, "%dx%d+%d+%d", &mw, &mh, &mx, &my) != 4) {
        std::fprintf(stderr, "xtool: %s is not WxH+X+Y\n", monitor);
        return false;
    }
    const std::string e = edge;
    Rect r;
    long strut[12] = {};
    if (e == "left") {
        r = {mx, my, px, mh};
        strut[0] = mx + px;
        strut[4] = my, strut[5] = my + mh - 1;
    } else if (e == "right") {
        r = {mx + mw - px, my, px, mh};
        strut[1] = sw - (mx + mw - px);
        strut[6] = my, strut[7] = my + mh - 1;
    } else if (e == "top") {
        r = {mx, my, mw, px};
        strut[2] = my + px;
        strut[8] = mx, strut[9] = mx + mw - 1;
    } else if (e == "bottom") {
        r = {mx, my + mh - px, mw, px};
        strut[3] = sh - (my + mh - px);
        strut[10] = mx, strut[11] = mx + mw - 1;
    } else {
        std::fprintf(stderr, "xtool: no edge %s\n", edge);
        return false;
    }
    XMoveResizeWindow(d, w, r.x, r.y, unsigned(r.w), unsigned(r.h));
    XChangeProperty(d, w, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(d, w, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XFlush(d);
    return true;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Window id(const char* s) { return Window(std::strtoul(s, nullptr, 0)); }

// Looks every 50 ms until the condition holds, for at most that many seconds
// (a decimal number): exit code 0 once it holds, 1 when the time is up.
template <typename Condition>
int within(const char* seconds, Condition holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(seconds) * 1000));
    while (!holds()) {
        if (std::chrono::steady_clock::now() > until)
            return 1;
        sleepMs(50);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "flatbmp") == 0)
        return bmpfile::save(argv[2], bmpfile::flat(std::uint32_t(std::strtoul(argv[3], nullptr, 16)))) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: xtool COMMAND ... (see the source)\n");
        return 2;
    }
    d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xtool: no display\n");
        return 2;
    }
    // Windows come and go while they are looked at: one gone in between is no
    // failure of the look (Xlib's own handler would end the program).
    XSetErrorHandler([](Display*, XErrorEvent* e) {
        if (e->error_code != BadWindow && e->error_code != BadDrawable && e->error_code != BadMatch)
            std::fprintf(stderr, "xtool: X error %d\n", e->error_code);
        return 0;
    });
    // Whatever was asked has reached the server before this ends.
    std::atexit([] { XSync(d, False); });
    const std::string cmd = argv[1];
    auto need = [&](int n) {
        if (argc < n + 2) {
            std::fprintf(stderr, "xtool %s: %d arguments\n", cmd.c_str(), n);
            std::exit(2);
        }
    };
    if (cmd == "find" || cmd == "created") {
        need(2);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(argv[3]) * 1000));
        do {
            if (Window w = find(argv[2], cmd == "find")) {
                std::printf("%lu\n", w);
                return 0;
            }
            sleepMs(50);
        } while (std::chrono::steady_clock::now() < until);
        std::fprintf(stderr, "xtool: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (cmd == "wm") {
        need(1);
        // Until one runs (other than the one whose window is given).
        const unsigned long other = argc >= 4 ? std::strtoul(argv[3], nullptr, 0) : 0;
        return within(argv[2], [&] {
            return wmRuns() && property(DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)[0] != other;
        });
    }
    if (cmd == "wm-window") {
        const auto check = property(DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        std::printf("%lu\n", wmRuns() ? check[0] : 0ul);
        return 0;
    }
    if (cmd == "until-state") {
        need(3);
        const unsigned long want = std::strcmp(argv[3], "iconic") == 0 ? IconicState : NormalState;
        return within(argv[4], [&] {
            const auto state = property(id(argv[2]), "WM_STATE", atom("WM_STATE"));
            return !state.empty() && state[0] == want;
        });
    }
    if (cmd == "gone") {
        need(2);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(argv[3]) * 1000));
        while (find(argv[2])) {
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "xtool: the window \"%s\" is still there\n", argv[2]);
                return 1;
            }
            sleepMs(50);
        }
        return 0;
    }
    if (cmd == "frame") {
        need(1);
        print(frame(id(argv[2])));
        return 0;
    }
    if (cmd == "workarea") {
        print(workArea());
        return 0;
    }
    if (cmd == "screen") {
        print(primaryScreen());
        return 0;
    }
    if (cmd == "monitors")
        return setMonitors(argc - 2, argv + 2);
    if (cmd == "monitor") {
        need(2);
        RandR randr;
        const bool done = std::strcmp(argv[3], "none") == 0 ? randr.deleteMonitor(argv[2])
                                                             : randr.setMonitor(argv[2], argv[3]);
        return randr.ok() && done ? 0 : 1;
    }
    if (cmd == "outputs") {
        need(1);
        RandR randr;
        const bool on = std::strcmp(argv[2], "on") == 0;
        const bool done = argc >= 5 ? randr.outputs(on, std::atoi(argv[3]), std::atoi(argv[4])) : randr.outputs(on);
        return randr.ok() && done ? 0 : 1;
    }
    if (cmd == "list-monitors") {
        RandR randr;
        auto* m = xcb_randr_get_monitors_reply(randr.c, xcb_randr_get_monitors(randr.c, randr.root, 1), nullptr);
        if (!m)
            return 1;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(m); it.rem; xcb_randr_monitor_info_next(&it)) {
            char* n = XGetAtomName(d, it.data->name);
            std::printf("%s%s %d %d %d %d\n", it.data->primary ? "*" : "", n ? n : "?", it.data->x, it.data->y,
                        it.data->width, it.data->height);
            if (n)
                XFree(n);
        }
        free(m);
        return 0;
    }
    if (cmd == "maximized") {
        need(1);
        int axes = 0;
        for (unsigned long s : property(id(argv[2]), "_NET_WM_STATE", XA_ATOM))
            axes += s == atom("_NET_WM_STATE_MAXIMIZED_VERT") || s == atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        return axes == 2 ? 0 : 1;
    }
    if (cmd == "until-frame") {
        need(6);
        const Rect want{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(argv[7]) * 1000));
        Rect r;
        do {
            r = frame(id(argv[2]));
            if (r == want)
                return 0;
            sleepMs(50);
        } while (std::chrono::steady_clock::now() < until);
        std::printf("%d %d %d %d\n", r.x, r.y, r.w, r.h);
        return 1;
    }
    if (cmd == "framed") {
        need(2);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(argv[3]) * 1000));
        do {
            if (frameOf(id(argv[2])) != id(argv[2]) &&
                property(id(argv[2]), "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4)
                return 0;
            sleepMs(50);
        } while (std::chrono::steady_clock::now() < until);
        return 1;
    }
    if (cmd == "steady") {
        need(2);
        // Unchanged for a third of a second, within the time given.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(std::atof(argv[3]) * 1000));
        Rect last = frame(id(argv[2]));
        int same = 0;
        while (same < 7 && std::chrono::steady_clock::now() < until) {
            sleepMs(50);
            const Rect r = frame(id(argv[2]));
            same = r == last ? same + 1 : 0;
            last = r;
        }
        print(last);
        return same >= 7 ? 0 : 1;
    }
    if (cmd == "move" || cmd == "resize") {
        need(3);
        // Asked of the window manager as the window's own request would be, with
        // the window's own gravity.
        const Window w = id(argv[2]);
        if (cmd == "move")
            XMoveWindow(d, w, std::atoi(argv[3]), std::atoi(argv[4]));
        else
            XResizeWindow(d, w, unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])));
        XFlush(d);
        return 0;
    }
    if (cmd == "maximize" || cmd == "restore") {
        need(1);
        clientMessage(id(argv[2]), "_NET_WM_STATE", cmd == "maximize" ? 1 : 0, long(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                      long(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 2);
        return 0;
    }
    if (cmd == "minimize") {
        need(1);
        XIconifyWindow(d, id(argv[2]), DefaultScreen(d));
        XFlush(d);
        return 0;
    }
    if (cmd == "unminimize") {
        need(1);
        clientMessage(id(argv[2]), "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
        return 0;
    }
    if (cmd == "strut") {
        need(2);
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0x404040);
        const long type = long(atom("_NET_WM_WINDOW_TYPE_DOCK"));
        XChangeProperty(d, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
        if (argc >= 6) {
            const long desktop = std::atol(argv[5]);
            XChangeProperty(d, w, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&desktop), 1);
        }
        if (!dock(w, argv[2], std::atoi(argv[3]), argc >= 5 ? argv[4] : nullptr))
            return 2;
        XMapWindow(d, w);
        XFlush(d);
        std::printf("%lu\n", w);
        std::fflush(stdout);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    if (cmd == "restrut") {
        need(3);
        return dock(id(argv[2]), argv[3], std::atoi(argv[4]), argc >= 6 ? argv[5] : nullptr) ? 0 : 2;
    }
    if (cmd == "listed") {
        need(3);
        // Until the window manager lists it among the windows it manages, or no longer.
        const bool want = std::strcmp(argv[3], "yes") == 0;
        return within(argv[4], [&] {
            const auto clients = property(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW);
            return (std::find(clients.begin(), clients.end(), id(argv[2])) != clients.end()) == want;
        });
    }
    if (cmd == "desktop") {
        need(2);
        // Asks the window manager to switch, until it has.
        const unsigned long want = std::strtoul(argv[2], nullptr, 0);
        clientMessage(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", long(want), CurrentTime);
        return within(argv[3], [&] {
            const auto now = property(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
            return !now.empty() && now[0] == want;
        });
    }
    if (cmd == "on-desktop") {
        need(2);
        const long desktop = std::strcmp(argv[3], "all") == 0 ? 0xFFFFFFFFl : std::atol(argv[3]);
        clientMessage(id(argv[2]), "_NET_WM_DESKTOP", desktop, 2);
        return 0;
    }
    if (cmd == "transient") {
        need(1);
        Window t = 0;
        XGetTransientForHint(d, id(argv[2]), &t);
        std::printf("%lu\n", t);
        return 0;
    }
    if (cmd == "tasks") {
        const Atom skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
        for (unsigned long w : property(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
            Window t = 0;
            if (XGetTransientForHint(d, Window(w), &t) && t)
                continue;
            bool skipped = false;
            for (unsigned long s : property(Window(w), "_NET_WM_STATE", XA_ATOM))
                skipped = skipped || s == skip;
            const auto type = property(Window(w), "_NET_WM_WINDOW_TYPE", XA_ATOM);
            if (skipped || (!type.empty() && type[0] == atom("_NET_WM_WINDOW_TYPE_DOCK")))
                continue;
            std::printf("%lu %s\n", w, name(Window(w)).c_str());
        }
        return 0;
    }
    if (cmd == "allowed") {
        need(1);
        for (unsigned long a : property(id(argv[2]), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
            char* n = XGetAtomName(d, Atom(a));
            std::printf("%s\n", n);
            XFree(n);
        }
        return 0;
    }
    if (cmd == "motif") {
        need(1);
        const Atom hints = atom("_MOTIF_WM_HINTS");
        Atom actual;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, id(argv[2]), hints, 0, 5, False, hints, &actual, &format, &count, &after, &data) !=
                Success ||
            !data || count < 3)
            return 1;
        const auto* v = reinterpret_cast<unsigned long*>(data);
        std::printf("%lx %lx\n", v[0] & 1 ? v[1] : 0xFFFFFFFFul, v[0] & 2 ? v[2] : 0xFFFFFFFFul);
        XFree(data);
        return 0;
    }
    if (cmd == "wmclass") {
        need(1);
        XClassHint hint{};
        if (!XGetClassHint(d, id(argv[2]), &hint))
            return 1;
        std::printf("%s %s\n", hint.res_name, hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        return 0;
    }
    if (cmd == "close") {
        need(1);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = id(argv[2]);
        e.xclient.message_type = atom("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, id(argv[2]), False, NoEventMask, &e);
        XFlush(d);
        return 0;
    }
    if (cmd == "kill") {
        need(1);
        XKillClient(d, id(argv[2]));
        XFlush(d);
        XSync(d, False);
        return 0;
    }
    if (cmd == "origin") {
        need(1);
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(d, id(argv[2]), DefaultRootWindow(d), 0, 0, &x, &y, &child);
        std::printf("%d %d\n", x, y);
        return 0;
    }
    if (cmd == "shot") {
        need(1);
        const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
        XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        FILE* f = img ? std::fopen(argv[2], "wb") : nullptr;
        if (!f)
            return 1;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
        XDestroyImage(img);
        return std::fclose(f) == 0 ? 0 : 1;
    }
    if (cmd == "pixel") {
        need(2);
        XImage* img = XGetImage(d, DefaultRootWindow(d), std::atoi(argv[2]), std::atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 1;
        std::printf("%06lx\n", XGetPixel(img, 0, 0) & 0xFFFFFF);
        XDestroyImage(img);
        return 0;
    }
    std::fprintf(stderr, "xtool: unknown command %s\n", cmd.c_str());
    return 2;
}
