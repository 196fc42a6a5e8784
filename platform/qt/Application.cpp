// The application object on Qt.
#include "QtBridge.h"
#include "Startup.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <chrono>
#include <csignal>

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
        detail::ChoosePlatform();
        // Only the program's name: no option on the command line changes anything.
        const detail::StartWatch watch;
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
