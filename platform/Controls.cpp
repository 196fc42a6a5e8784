#include "QtBridge.h"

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

protected:
    void paintEvent(QPaintEvent* e) override {
        const bmp::Image& img = owner_->Picture->Bitmap();
        if (img.empty())
            return;
        const QImage view(reinterpret_cast<const uchar*>(img.data()), static_cast<int>(img.width()),
                          static_cast<int>(img.height()), static_cast<qsizetype>(img.width()) * 4,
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

std::unique_ptr<Native> nativeFor(QWidget* w) {
    auto n = std::make_unique<Native>();
    n->widget = w;
    w->show();
    return n;
}

}  // namespace
}  // namespace detail

// TComponent ------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_)
        owner_->components_.emplace_back(this);
}

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
    }
}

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
    detail::applyTextColor(w, qobject_cast<QPushButton*>(w) ? QPalette::ButtonText : QPalette::WindowText,
                           font_.Color);
    w->update();
}

// TImage ----------------------------------------------------------------

TImage::TImage(TForm* AOwner)
    : TControl(AOwner, detail::nativeFor(new detail::ImageWidget(this, detail::WidgetOf(*AOwner)))),
      Picture(&picture_) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] {
        // Only the part inside the control is ever drawn; a huge picture costs no more.
        picture_.KeepOnly(GetWidth(), GetHeight());
        Native().widget->update();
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
    SetBounds(0, 0, 185, 41);
}

}  // namespace vcl
