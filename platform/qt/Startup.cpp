// The toolkit's start on Linux: the window system asked for, what is said
// while it starts, and the one line where no display opens.
#include "Startup.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::detail {
namespace {

const char* variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool xOpens(const char* display) {
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool opens = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return opens;
}

// Where the Wayland client library looks: a path as it stands, a name in the
// runtime folder.
bool waylandOpens(const char* display) {
    std::string path = display;
    if (display[0] != '/') {
        const char* runtime = variable("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + '/' + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool opens = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return opens;
}

// Says so and returns true when what failed is that no display could be
// opened: none of the platforms asked for (QT_QPA_PLATFORM: names apart by
// ';', each with its options after ':'; all where none is asked for) has its
// display named, or none of those named opens.
bool displayMissing() {
    bool x = true;
    bool wayland = true;
    if (const char* asked = variable("QT_QPA_PLATFORM")) {
        x = wayland = false;
        std::string_view rest = asked;
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            const std::string_view entry = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const std::string_view name = entry.substr(0, entry.find(':'));
            if (name == "xcb")
                x = true;
            else if (name.starts_with("wayland"))
                wayland = true;
            else if (!name.empty())
                return false;  // another platform: the toolkit's to tell
        }
        if (!x && !wayland)
            x = wayland = true;
    }
    const char* xDisplay = x ? variable("DISPLAY") : nullptr;
    const char* waylandDisplay = wayland ? variable("WAYLAND_DISPLAY") : nullptr;
    if ((xDisplay && xOpens(xDisplay)) || (waylandDisplay && waylandOpens(waylandDisplay)))
        return false;
    if (!xDisplay && !waylandDisplay)
        std::fprintf(stderr, "memorygame: cannot open a display (%s)\n",
                     x && wayland ? "DISPLAY and WAYLAND_DISPLAY are not set"
                     : x          ? "DISPLAY is not set"
                                  : "WAYLAND_DISPLAY is not set");
    else if (xDisplay && waylandDisplay)
        std::fprintf(stderr, "memorygame: cannot open the display %s or %s\n", xDisplay, waylandDisplay);
    else
        std::fprintf(stderr, "memorygame: cannot open the display %s\n", xDisplay ? xDisplay : waylandDisplay);
    return true;
}

struct Held {
    QtMsgType type;
    QByteArray file, function, category;  // copied: a plugin that failed to load is gone again
    int line;
    QString text;
};

// One lock over all of it, the toolkit's threads may speak too: a message
// said while the held ones are passed on waits, and follows them.
std::mutex mutex;
QtMessageHandler passOn = nullptr;
bool holding = false;
std::vector<Held> held;

void passHeld() {
    for (const Held& m : held)
        passOn(m.type,
               QMessageLogContext(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                  m.function.isNull() ? nullptr : m.function.constData(),
                                  m.category.isNull() ? nullptr : m.category.constData()),
               m.text);
    held.clear();
}

// Where warnings are made fatal, the toolkit ends the program as soon as one
// is told.
bool madeFatal(QtMsgType type) {
    return (type == QtWarningMsg && qEnvironmentVariableIsSet("QT_FATAL_WARNINGS")) ||
           (type == QtCriticalMsg && qEnvironmentVariableIsSet("QT_FATAL_CRITICALS"));
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (holding && type != QtFatalMsg && !madeFatal(type)) {
        held.push_back({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    if (holding && type == QtFatalMsg && displayMissing())
        std::_Exit(1);
    passHeld();
    passOn(type, context, text);
}

}  // namespace

void ChoosePlatform() {
    if (variable("QT_QPA_PLATFORM"))
        return;
    const bool x = variable("DISPLAY") != nullptr;
    const bool wayland = variable("WAYLAND_DISPLAY") != nullptr;
    if (x || wayland)
        qputenv("QT_QPA_PLATFORM", x && wayland ? "xcb;wayland" : x ? "xcb" : "wayland");
}

StartWatch::StartWatch() {
    const std::lock_guard<std::mutex> lock(mutex);
    holding = true;
    passOn = qInstallMessageHandler(hold);
}

StartWatch::~StartWatch() {
    const std::lock_guard<std::mutex> lock(mutex);
    passHeld();
    holding = false;
    qInstallMessageHandler(passOn);
}

}  // namespace vcl::detail
