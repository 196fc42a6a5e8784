// The toolkit's start on Linux: the window system asked for, what is said
// while it starts, and the one line where no display opens.
#include "Startup.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vcl::detail {
namespace {

const char* variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Says so and returns true when what failed is that no display could be
// opened; any other failure (a platform the user asked for, a missing
// plugin) is the toolkit's to tell.
bool displayMissing() {
    const char* platform = variable("QT_QPA_PLATFORM");
    if (platform && std::strncmp(platform, "xcb", 3) != 0 && std::strncmp(platform, "wayland", 7) != 0)
        return false;
    const char* x = variable("DISPLAY");
    const char* wayland = variable("WAYLAND_DISPLAY");
    if (!x && !wayland) {
        std::fputs("memorygame: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
        return true;
    }
    if (x) {
        // An X display that opens is not what failed.
        xcb_connection_t* c = xcb_connect(x, nullptr);
        const bool opens = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (opens)
            return false;
    }
    std::fprintf(stderr, "memorygame: cannot open the display %s\n", x ? x : wayland);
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
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    if (wayland && x11 && std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "xcb");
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
