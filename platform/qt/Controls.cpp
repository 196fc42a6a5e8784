// Picture controls, push buttons and panels as Qt widgets.
#include "QtBridge.h"

#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

namespace vcl {
namespace detail {
namespace {

void applyTextColor(QWidget* w, QPalette::ColorRole role, TColor c) {
    QPalette p = w->palette();
    p.setColor(role, ToQColor(c));
    w->setPalette(p);
}

class ImageWidget final : public QWidget {
public:
    ImageWidget(TImage* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::NoFocus);
    }
    TImage* owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent* e) override {
        const bmp::Image& img = owner_->Picture->Bitmap();
        if (img.empty() || img.storedWidth() == 0 || img.storedHeight() == 0)
            return;
        const QImage view(reinterpret_cast<const uchar*>(img.data()), static_cast<int>(img.storedWidth()),
                          static_cast<int>(img.storedHeight()), static_cast<qsizetype>(img.storedWidth()) * 4,
                          QImage::Format_RGB32);
        QPainter p(this);
        p.setClipRect(e->rect());
        p.drawImage(QPoint(0, 0), view);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !pressed_)
            return;
        pressed_ = false;
        if (rect().contains(e->position().toPoint()))
            Dispatch(owner_->OnClick, owner_);
    }
    // The second press of a double-click raises nothing, nor does its release.
    void mouseDoubleClickEvent(QMouseEvent*) override { pressed_ = false; }

private:
    TImage* owner_;
    bool pressed_ = false;
};

class ButtonWidget final : public QPushButton {
public:
    ButtonWidget(TButton* owner, QWidget* parent) : QPushButton(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [this] { Dispatch(owner_->OnClick, owner_); });
    }

protected:
    // The focus frame shows once the keyboard has been used in the window (Tab,
    // an arrow or Alt), as the system's default keyboard-cue setting has it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Alt:
                if (!window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
                    window()->setAttribute(Qt::WA_KeyboardFocusChange);
                    update();
                }
                break;
            default: break;
            }
        }
        return QPushButton::event(e);
    }

    // Outside a dialog Qt clicks a button on the space bar only; Enter and Return click it too.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
            click();
            return;
        }
        if (e->key() == Qt::Key_Escape)
            return;  // accepted, and nothing else happens
        QPushButton::keyPressEvent(e);
    }

private:
    TButton* owner_;
};

class PanelWidget final : public QWidget {
public:
    PanelWidget(TPanel* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::NoFocus);
    }
    TPanel* owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ToQColor(owner_->Color));
        p.setPen(ToQColor(clBtnHighlight));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdU16String(owner_->GetCaption()));
    }

private:
    TPanel* owner_;
};

// A card for assistive technology: a graphic that can be pressed, named by its
// place and described by what it shows. Pressing it clicks it as the mouse does.
class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(ImageWidget* w) : QAccessibleWidget(w, QAccessible::Graphic), card_(w->owner()) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QString::fromStdU16String(AccessibleName(*card_));
        if (t == QAccessible::Description)
            return QString::fromStdU16String(AccessibleDescription(*card_));
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override {
        // While a box is open no click reaches the window, and no press does.
        const QWidget* modal = QApplication::activeModalWidget();
        if (action == pressAction() && (!modal || modal == widget()->window()))
            Dispatch(card_->OnClick, card_);
    }

private:
    TImage* card_;
};

// The panel's caption, as a label.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(PanelWidget* w) : QAccessibleWidget(w, QAccessible::StaticText), panel_(w->owner()) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QString::fromStdU16String(panel_->GetCaption());
        return QAccessibleWidget::text(t);
    }

private:
    TPanel* panel_;
};

QAccessibleInterface* accessibleFor(const QString&, QObject* o) {
    if (auto* card = dynamic_cast<ImageWidget*>(o))
        return new CardAccessible(card);
    if (auto* panel = dynamic_cast<PanelWidget*>(o))
        return new PanelAccessible(panel);
    return nullptr;
}

void installAccessibility() {
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    (void)installed;
}

std::unique_ptr<Native> nativeFor(QWidget* w) {
    auto n = std::make_unique<Native>();
    n->widget = w;
    w->show();
    return n;
}

}  // namespace
}  // namespace detail

// TControl --------------------------------------------------------------

TControl::TControl(TForm* AOwner, std::unique_ptr<detail::Native> native)
    : TComponent(AOwner), native_(std::move(native)) {}

TControl::~TControl() { delete native_->widget.data(); }

int TControl::GetLeft() const { return native_->widget->x(); }
int TControl::GetTop() const { return native_->widget->y(); }
int TControl::GetWidth() const { return native_->widget->width(); }
int TControl::GetHeight() const { return native_->widget->height(); }
void TControl::SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
void TControl::SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
void TControl::SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
void TControl::SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    QWidget* w = native_->widget;
    if (align_ == TAlign::alTop && w->parentWidget()) {
        ALeft = 0;
        ATop = 0;
        AWidth = w->parentWidget()->width();
    }
    w->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TTextControl::SetCaption(String c) {
    caption_ = std::move(c);
    QWidget* w = Native().widget;
    if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(QString::fromStdU16String(caption_));
    w->update();
}

void TTextControl::SetFont(TFont f) {
    font_ = std::move(f);
    QWidget* w = Native().widget;
    w->setFont(detail::ToQFont(font_));
    // A push button is the system's own control, which draws its caption in the
    // button-text colour whatever colour its font names.
    if (qobject_cast<QPushButton*>(w))
        detail::applyTextColor(w, QPalette::ButtonText, clBtnText);
    else
        detail::applyTextColor(w, QPalette::WindowText, font_.Color);
    w->update();
}

// TImage ----------------------------------------------------------------

TImage::TImage(TForm* AOwner)
    : TControl(AOwner, detail::nativeFor(new detail::ImageWidget(this, detail::WidgetOf(*AOwner)))),
      Picture(&picture_) {
    SetBounds(0, 0, 105, 105);
    detail::installAccessibility();
    picture_.OnChange = [this] {
        QWidget* w = Native().widget;
        w->update();
        QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    };
    // Only the part inside the control is ever drawn, so only that is read.
    picture_.Visible = [this] {
        return bmp::Clip{static_cast<std::uint32_t>(GetWidth()), static_cast<std::uint32_t>(GetHeight())};
    };
}

// TButton ---------------------------------------------------------------

TButton::TButton(TForm* AOwner)
    : TTextControl(AOwner, detail::nativeFor(new detail::ButtonWidget(this, detail::WidgetOf(*AOwner)))) {
    SetBounds(0, 0, 75, 25);
}

bool TButton::GetTabStop() const { return Native().widget->focusPolicy() != Qt::NoFocus; }
void TButton::SetTabStop(bool v) { Native().widget->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }

// TPanel ----------------------------------------------------------------

TPanel::TPanel(TForm* AOwner)
    : TTextControl(AOwner, detail::nativeFor(new detail::PanelWidget(this, detail::WidgetOf(*AOwner)))) {
    detail::installAccessibility();
    SetBounds(0, 0, 185, 41);
}

}  // namespace vcl
