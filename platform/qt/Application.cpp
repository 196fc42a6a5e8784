// The application object on Qt.
#include "QtBridge.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vcl {
namespace detail {
extern const int kWindowIconCount;
extern const int kWindowIconSizes[];
extern const std::uint32_t* const kWindowIcons[];
}  // namespace detail

struct TApplication::Impl {
    std::unique_ptr<QApplication> app;  // when this object made it
    int argc = 1;
    char name[16] = "memorygame";
    char* argv[2] = {name, nullptr};
};

namespace {

// On Wayland no client may place its own window; X11 (XWayland) lets us cover
// the work area. Asked for only when the user has chosen no platform.
void preferX11() {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    if (wayland && x11 && std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

const char* variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Where the toolkit can open no display, it aborts, advising to reinstall the
// application. A player is told instead the one thing missing, in one line,
// and the program ends with exit code 1. What the toolkit says while it starts
// is held back until it has started, and then passed on.
class StartWatch {
public:
    StartWatch() { passOn_ = qInstallMessageHandler(hold); }
    ~StartWatch() {
        qInstallMessageHandler(passOn_);
        passHeld();
    }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;  // copied: a plugin that failed to load is gone again
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            if (displayMissing())
                std::_Exit(1);
            passHeld();
            passOn_(type, context, text);
            return;
        }
        // Where warnings are made fatal, the toolkit ends the program as soon as
        // one is told: it is told at once.
        if (qEnvironmentVariableIsSet(type == QtCriticalMsg ? "QT_FATAL_CRITICALS" : "QT_FATAL_WARNINGS") &&
            type != QtDebugMsg && type != QtInfoMsg) {
            passHeld();
            passOn_(type, context, text);
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);  // the toolkit's threads may speak too
        held_.push_back({type, context.file, context.function, context.category, context.line, text});
    }

    static void passHeld() {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Held& m : held_)
            passOn_(m.type,
                    QMessageLogContext(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                       m.function.isNull() ? nullptr : m.function.constData(),
                                       m.category.isNull() ? nullptr : m.category.constData()),
                    m.text);
        held_.clear();
    }

    // Says so and returns true when what failed is that no display could be
    // opened; any other failure (a platform the user asked for, a missing
    // plugin) is the toolkit's to tell.
    static bool displayMissing() {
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

    static inline QtMessageHandler passOn_ = nullptr;
    static inline std::mutex mutex_;
    static inline std::vector<Held> held_;
};

// Compiled in (drawn by artgen): no file to look for and no image format to load.
QIcon applicationIcon() {
    QIcon icon;
    for (int i = 0; i < detail::kWindowIconCount; ++i) {
        const int n = detail::kWindowIconSizes[i];
        icon.addPixmap(QPixmap::fromImage(
            QImage(reinterpret_cast<const uchar*>(detail::kWindowIcons[i]), n, n, QImage::Format_ARGB32)));
    }
    return icon;
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() {
    DestroyComponents();
    impl_->app.reset();
}

void TApplication::Initialize() {
    // A display that goes away while a request is being written to it would
    // end the program by SIGPIPE; ignored, the write fails and the toolkit ends
    // the program as it does for every lost display, saying so.
    std::signal(SIGPIPE, SIG_IGN);
    if (!QCoreApplication::instance()) {
        preferX11();
        // Only the program's name: no option on the command line changes anything.
        const StartWatch watch;
        impl_->app = std::make_unique<QApplication>(impl_->argc, impl_->argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's closing ends the loop
    // Matches the running window to its launcher, as desktops group them.
    QGuiApplication::setDesktopFileName(QStringLiteral(MEMORYGAME_APP_ID));
    const QIcon icon = applicationIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
    if (mainForm_) {
        detail::WidgetOf(*mainForm_)->setWindowIcon(QApplication::windowIcon());
        mainForm_->Show();
        QApplication::exec();
    }
    // The window and its controls go first, the toolkit after them.
    mainForm_ = nullptr;
    DestroyComponents();
    impl_->app.reset();
}

String TApplication::Title() const {
    const QString file = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return TitleFromFileName(file.toStdU16String());
}

namespace detail {

String LowerCase(const String& s) { return QString::fromStdU16String(s).toLower().toStdU16String(); }

std::uint32_t ClockSeed() {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace detail
}  // namespace vcl
