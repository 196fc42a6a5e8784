// For the X11 smoke test: waits for a top-level window with the given title,
// checks that its outer rectangle (the window manager's frame, where there is
// one) covers the work area (the root window less any panels that the desktop
// reports), then, with "close", asks it to close as a window manager would.
//   xwindow <title> <seconds> [close]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

Window find(Display* d, Window w, const char* title) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = find(d, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// The work area that the desktop announces, else the whole screen.
void workArea(Display* d, int& x, int& y, int& w, int& h) {
    const Window root = DefaultRootWindow(d);
    x = y = 0;
    w = DisplayWidth(d, DefaultScreen(d));
    h = DisplayHeight(d, DefaultScreen(d));
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success && data && count >= 4) {
        const long* v = reinterpret_cast<const long*>(data);
        x = int(v[0]), y = int(v[1]), w = int(v[2]), h = int(v[3]);
    }
    if (data)
        XFree(data);
}

// The window's ancestor just below the root: the frame a window manager put round it.
Window frameOf(Display* d, Window w) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: xwindow <title> <seconds> [close]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xwindow: no display\n");
        return 2;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    Window w = 0;
    int wx = 0, wy = 0, ax, ay, aw, ah;
    unsigned ww = 0, wh = 0;
    workArea(d, ax, ay, aw, ah);
    // Wait until the window is there and has been placed.
    while (std::chrono::steady_clock::now() < until) {
        w = find(d, DefaultRootWindow(d), argv[1]);
        if (w) {
            Window root, child;
            unsigned border, depth;
            int rx, ry;
            const Window frame = frameOf(d, w);
            XGetGeometry(d, frame, &root, &rx, &ry, &ww, &wh, &border, &depth);
            XTranslateCoordinates(d, frame, root, 0, 0, &wx, &wy, &child);
            if (wx == ax && wy == ay && int(ww) == aw && int(wh) == ah)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!w) {
        std::fprintf(stderr, "xwindow: no window \"%s\"\n", argv[1]);
        return 1;
    }
    std::printf("window \"%s\", frame included, at %d,%d size %ux%u; work area %d,%d size %dx%d\n", argv[1], wx, wy, ww, wh, ax, ay,
                aw, ah);
    const bool covers = wx == ax && wy == ay && int(ww) == aw && int(wh) == ah;
    if (argc == 3) {
        XCloseDisplay(d);
        return covers ? 0 : 1;
    }

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return covers ? 0 : 1;
}
