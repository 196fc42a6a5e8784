// Forms as top-level Qt widgets, placed on the primary screen's work area.
#include "QtBridge.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace vcl {
namespace detail {
namespace {

class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm* owner) : owner_(owner) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAutoFillBackground(true);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { followPrimaryScreen(); });
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (e->spontaneous())
            return;  // restored from minimized: not a new showing
        if (windowHandle() && !watching_) {
            windowHandle()->installEventFilter(this);
            watching_ = true;
        }
        followPrimaryScreen();
        // Until the window manager has decorated the window its frame is not known.
        awaitingFrame_ = placedWith_.isNull();
        if (awaitingFrame_) {
            // The frame may come without an event of its own after it: look
            // again a few times in the first second, then never.
            for (int ms : {100, 300, 1000})
                QTimer::singleShot(ms, this, [this] { frameMayBeKnown(); });
        }
        Dispatch(owner_->OnShow, owner_);
    }

    // The frame is known once the window manager has decorated the window, which
    // it has by the time the window is exposed or moved: place it again then,
    // once. Later changes of the frame (a maximized window loses its borders)
    // are the player's doing and place nothing.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == windowHandle() &&
            (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize))
            frameMayBeKnown();
        return QWidget::eventFilter(o, e);
    }

    void frameMayBeKnown() {
        if (awaitingFrame_ && isVisible() && frameMargins() != placedWith_) {
            awaitingFrame_ = false;
            placeOnWorkArea();
        }
    }

    void closeEvent(QCloseEvent* e) override {
        e->accept();
        if (Application->MainForm() == owner_)
            QCoreApplication::quit();
    }

    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        owner_->AlignControls();
    }

private:
    void followPrimaryScreen() {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s || !isVisible())
            return;
        if (s != screen_) {
            if (screen_)
                disconnect(screen_, nullptr, this, nullptr);
            screen_ = s;
            connect(s, &QScreen::availableGeometryChanged, this, [this] { placeOnWorkArea(); });
        }
        placeOnWorkArea();
    }

    void placeOnWorkArea() {
        if (!screen_)
            return;
        // Wayland lets no client place its window; maximized is as close as it gets.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            showMaximized();
            return;
        }
        const QMargins frame = frameMargins();
        placedWith_ = frame;
        setGeometry(screen_->availableGeometry().marginsRemoved(frame));
    }

    // The window manager's frame round the window: none while it is not known,
    // and none while the system reports a frame that cannot be one (it can,
    // in the moment the window is being reparented).
    QMargins frameMargins() const {
        const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const bool sane = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 && m.left() < 200 &&
                          m.top() < 200 && m.right() < 200 && m.bottom() < 200;
        return sane ? m : QMargins();
    }

    TForm* owner_;
    QPointer<QScreen> screen_;
    QMargins placedWith_;
    bool watching_ = false;
    bool awaitingFrame_ = false;
};

}  // namespace
}  // namespace detail

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), native_(new detail::Native) {
    auto* w = new detail::FormWidget(this);
    native_->widget = w;
    SetColor(color_);
    SetFont(font_);
    w->setWindowIcon(QGuiApplication::windowIcon());
}

TForm::~TForm() {
    DestroyComponents();  // the controls go before the window that holds them
}

String TForm::GetCaption() const { return native_->widget->windowTitle().toStdU16String(); }
void TForm::SetCaption(String c) { native_->widget->setWindowTitle(QString::fromStdU16String(c)); }

void TForm::SetColor(TColor c) {
    color_ = c;
    QPalette p = native_->widget->palette();
    p.setColor(QPalette::Window, detail::ToQColor(c));
    native_->widget->setPalette(p);
}

void TForm::SetFont(TFont f) {
    font_ = std::move(f);
    native_->widget->setFont(detail::ToQFont(font_));
    QPalette p = native_->widget->palette();
    p.setColor(QPalette::WindowText, detail::ToQColor(font_.Color));
    native_->widget->setPalette(p);
}

int TForm::GetClientWidth() const { return native_->widget->width(); }
int TForm::GetClientHeight() const { return native_->widget->height(); }
void TForm::SetClientWidth(int w) { native_->widget->resize(w, native_->widget->height()); }
void TForm::SetClientHeight(int h) { native_->widget->resize(native_->widget->width(), h); }

void TForm::Show() {
    native_->widget->show();
    native_->widget->activateWindow();
}

void TForm::Close() { native_->widget->close(); }
bool TForm::Visible() const { return native_->widget->isVisible(); }

}  // namespace vcl
