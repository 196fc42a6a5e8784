#include "Application.h"

#include "Dialogs.h"
#include "QtBridge.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>

#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef MEMORYGAME_DATA_FROM_BIN
#define MEMORYGAME_DATA_FROM_BIN "../share"
#endif

namespace vcl {

struct TApplication::Impl {
    std::unique_ptr<QApplication> app;  // when this object made it
    int argc = 1;
    char name[16] = "memorygame";
    char* argv[2] = {name, nullptr};
};

namespace {

TApplication theApplication;

#ifndef _WIN32
// The named fonts are Windows fonts; these installed families look closest.
void substituteFonts() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Rockwell"),
                               {QStringLiteral("Roboto Slab"), QStringLiteral("Noto Serif"),
                                QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Nueva Std Cond"),
                               {QStringLiteral("Roboto Condensed"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans Narrow")});
}

// On Wayland no client may place its own window; X11 (XWayland) lets us cover
// the work area. Asked for only when the user has chosen no platform.
void preferX11() {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    if (wayland && x11 && std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "xcb");
}
#endif

QIcon applicationIcon() {
    QIcon icon;
    const QString hicolor =
        QCoreApplication::applicationDirPath() + QStringLiteral("/" MEMORYGAME_DATA_FROM_BIN "/icons/hicolor/");
    for (int size : {16, 24, 32, 48, 256}) {
        const QString file = hicolor + QStringLiteral("%1x%1/apps/memorygame.png").arg(size);
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

}  // namespace

TApplication* const Application = &theApplication;

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() {
    DestroyComponents();
    impl_->app.reset();
}

void TApplication::Initialize() {
#ifndef _WIN32
    substituteFonts();
#endif
    if (!QCoreApplication::instance()) {
#ifndef _WIN32
        preferX11();
#endif
        // Only the program's name: no option on the command line changes anything.
        impl_->app = std::make_unique<QApplication>(impl_->argc, impl_->argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's closing ends the loop
    const QIcon icon = applicationIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
    if (mainForm_) {
        QWidget* w = detail::WidgetOf(*mainForm_);
        w->setWindowIcon(QApplication::windowIcon());
#ifdef _WIN32
        STARTUPINFOW si{};
        si.cb = sizeof si;
        GetStartupInfoW(&si);
        const WORD show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
        if (show == SW_SHOWMINNOACTIVE) {
            w->setAttribute(Qt::WA_ShowWithoutActivating);
            mainForm_->Show();
            w->showMinimized();
        } else {
            mainForm_->Show();
            if (show == SW_SHOWMAXIMIZED)
                w->showMaximized();
        }
#else
        mainForm_->Show();
#endif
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

void TApplication::ShowException(const Exception& E) { ShowErrorBox(ErrorBoxText(E.Message())); }

String TitleFromFileName(const String& FileName) {
    QString name = QString::fromStdU16String(FileName);
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name.toStdU16String();
}

namespace detail {

void Dispatch(const TNotifyEvent& handler, TObject* Sender) noexcept {
    if (!handler)
        return;
    try {
        try {
            handler(Sender);
        } catch (const Exception& e) {
            Application->ShowException(e);
        } catch (const std::bad_alloc&) {
            Application->ShowException(Exception(u"Out of memory"));
        } catch (const std::exception& e) {
            Application->ShowException(Exception(FromUtf8(e.what())));
        } catch (...) {
            Application->ShowException(Exception(u"Unknown failure"));
        }
    } catch (...) {
        // Even the error box failed: nothing more can be shown, and nothing may reach Qt.
    }
}

}  // namespace detail
}  // namespace vcl
