// Forms as top-level Qt widgets, placed on the primary screen's work area.
#include "Frames.h"
#include "QtBridge.h"

#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QShowEvent>

#include <mutex>

namespace vcl {
namespace detail {
namespace {

class FormWidget final : public QWidget {
public:
    TForm* owner() const { return owner_; }

    explicit FormWidget(TForm* owner) : owner_(owner), settler_(new Settler(this, Goal::WorkArea)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAutoFillBackground(true);
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (e->spontaneous())
            return;  // restored from minimized: not a new showing
        owner_->ApplyFonts();
        // On the work area when shown, and again when it changes; between
        // those, the window is the player's.
        settler_->start();
        Dispatch(owner_->OnShow, owner_);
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
    TForm* owner_;
    Settler* settler_;  // a child of the widget
};

// The window for assistive technology: a frame named by its caption, whose
// children come in reading order.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWidget* w) : QAccessibleWidget(w, QAccessible::Window), form_(w->owner()) {}
    int childCount() const override { return int(AccessibleChildren(*form_).size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<TControl*> children = AccessibleChildren(*form_);
        if (index < 0 || index >= int(children.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(WidgetOf(*children[std::size_t(index)]));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<TControl*> children = AccessibleChildren(*form_);
        for (std::size_t i = 0; child && i < children.size(); ++i)
            if (child->object() == WidgetOf(*children[i]))
                return int(i);
        return -1;
    }

private:
    TForm* form_;
};

// The application for assistive technology: described as the game, not by
// the path of its program file.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return QStringLiteral(MEMORYGAME_DESCRIPTION);
        return QAccessibleApplication::text(t);
    }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* o) {
    if (auto* form = dynamic_cast<FormWidget*>(o))
        return new FormAccessible(form);
    if (o && o == QCoreApplication::instance())
        return new ApplicationAccessible;
    return nullptr;
}

}  // namespace

// Qt 6.8 brought announcements, which AT-SPI readers speak from any object,
// the focus elsewhere; before it there is no way to tell without the focus.
void Announce(TForm& form, const String& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent told(WidgetOf(form), QString::fromStdU16String(text));
    told.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&told);
#else
    (void)form;
    (void)text;
#endif
}

}  // namespace detail

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), native_(new detail::Native) {
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(detail::accessibleFor); });
    auto* w = new detail::FormWidget(this);
    native_->widget = w;
    designClientWidth(w->width());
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
void TForm::SetClientWidth(int w) {
    designClientWidth(w);
    native_->widget->resize(w, native_->widget->height());
}
void TForm::SetClientHeight(int h) { native_->widget->resize(native_->widget->width(), h); }

void TForm::Show() {
    native_->widget->show();
    native_->widget->activateWindow();
}

void TForm::Close() { native_->widget->close(); }
bool TForm::Visible() const { return native_->widget->isVisible(); }

}  // namespace vcl
