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
#include <QStyle>
#include <QStyleOptionButton>

#include <mutex>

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
    ImageWidget(TControl* owner, QWidget* parent) : QWidget(parent), owner_(owner) { setFocusPolicy(Qt::NoFocus); }
    TImage* owner() const { return static_cast<TImage*>(owner_); }

protected:
    void paintEvent(QPaintEvent* e) override {
        const bmp::Image& img = owner()->Picture->Bitmap();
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
    TControl* owner_;
    bool pressed_ = false;
};

class ButtonWidget final : public QPushButton {
public:
    ButtonWidget(TControl* owner, QWidget* parent) : QPushButton(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [this] { Dispatch(owner_->OnClick, owner_); });
    }
    TControl* owner() const { return owner_; }
    // The width its style leaves the caption when it is that wide.
    int innerWidth(int width) const {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect.setWidth(width);
        return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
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
    TControl* owner_;
};

class PanelWidget final : public QWidget {
public:
    PanelWidget(TControl* owner, QWidget* parent) : QWidget(parent), owner_(owner) { setFocusPolicy(Qt::NoFocus); }
    TPanel* owner() const { return static_cast<TPanel*>(owner_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ToQColor(owner()->Color));
        p.setPen(ToQColor(clBtnHighlight));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdU16String(owner()->GetCaption()));
    }

private:
    TControl* owner_;
};

// A box other than the control's own window is open: no click reaches the
// window then.
bool boxOpenOver(const QWidget* w) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != w->window();
}

// A press by assistive technology clicks the control as the mouse does. It is
// posted, so that the client's call returns at once even when the click opens
// a box; while a box is open, then or when the press comes to be run, it does
// nothing, as a click does nothing then.
void press(QWidget* w, TControl* control) {
    if (boxOpenOver(w))
        return;
    QMetaObject::invokeMethod(
        w,
        [w, control] {
            if (!boxOpenOver(w))
                Dispatch(control->OnClick, control);
        },
        Qt::QueuedConnection);
}

// A card for assistive technology: a graphic named by its place and described
// by what it shows, unavailable while found, which offers a press while in
// play.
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
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (AccessibleFound(*card_))
            s.disabled = true;
        return s;
    }
    QStringList actionNames() const override {
        return AccessibleInPlay(*card_) ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && AccessibleInPlay(*card_))
            press(widget(), card_);
    }

private:
    TImage* card_;
};

// The push button for assistive technology, named by its caption; its press
// is the cards' (Qt's own clicks it later, whether a box has opened or not).
class ButtonAccessible final : public QAccessibleWidget {
public:
    explicit ButtonAccessible(ButtonWidget* w)
        : QAccessibleWidget(w, QAccessible::Button), button_(static_cast<TButton*>(w->owner())) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QString::fromStdU16String(button_->GetCaption());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList{} : QAccessibleWidget::keyBindingsForAction(action);
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            press(widget(), button_);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TButton* button_;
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
    if (auto* button = dynamic_cast<ButtonWidget*>(o))
        return new ButtonAccessible(button);
    if (auto* panel = dynamic_cast<PanelWidget*>(o))
        return new PanelAccessible(panel);
    return nullptr;
}

void installAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleFor); });
}

}  // namespace

QWidget* WidgetOf(const TControl& c) { return c.Native().widget; }
QWidget* WidgetOf(const TForm& f) { return f.Native().widget; }

NativePtr NewNative(TControl& control, ControlKind kind) {
    QWidget* parent = WidgetOf(*control.Parent());
    NativePtr n(new Native);
    switch (kind) {
    case ControlKind::Image: n->widget = new ImageWidget(&control, parent); break;
    case ControlKind::Button: n->widget = new ButtonWidget(&control, parent); break;
    case ControlKind::Panel: n->widget = new PanelWidget(&control, parent); break;
    }
    installAccessibility();
    // Placed before it is shown: a widget shown without a size of its own is
    // given its size hint, which measures its caption in a font never drawn.
    n->widget->setGeometry(control.GetLeft(), control.GetTop(), control.GetWidth(), control.GetHeight());
    n->widget->show();
    return n;
}

void NativeDelete::operator()(Native* n) const {
    delete n->widget.data();
    delete n;
}

void BoundsChanged(TControl& c) { WidgetOf(c)->setGeometry(c.GetLeft(), c.GetTop(), c.GetWidth(), c.GetHeight()); }

void CaptionChanged(TTextControl& c) {
    QWidget* w = WidgetOf(c);
    if (auto* button = qobject_cast<QPushButton*>(w))
        button->setText(QString::fromStdU16String(c.GetCaption()));
    w->update();
}

int ButtonCaptionRoom(const TButton& b, int width) { return static_cast<ButtonWidget*>(WidgetOf(b))->innerWidth(width); }

void FontChanged(TTextControl& c) {
    QWidget* w = WidgetOf(c);
    auto* button = dynamic_cast<ButtonWidget*>(w);
    const TFont font = c.GetFont();
    w->setFont(QtFont(c.Drawn(), font));
    // A push button is the system's own control, which draws its caption in the
    // button-text colour whatever colour its font names.
    if (button)
        applyTextColor(w, QPalette::ButtonText, clBtnText);
    else
        applyTextColor(w, QPalette::WindowText, font.Color);
    w->update();
}

void TabStopChanged(TButton& b) { WidgetOf(b)->setFocusPolicy(b.GetTabStop() ? Qt::StrongFocus : Qt::ClickFocus); }

void PictureChanged(TImage& image) { WidgetOf(image)->update(); }

void TellChanged(TImage& image, const AccessibleChanges& what) {
    QWidget* w = WidgetOf(image);
    if (what.description) {
        QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    if (what.found) {
        QAccessible::State state;
        state.disabled = true;
        QAccessibleStateChangeEvent changed(w, state);
        QAccessible::updateAccessibility(&changed);
    }
    if (what.inPlay) {
        QAccessibleEvent changed(w, QAccessible::ActionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

}  // namespace detail
}  // namespace vcl
