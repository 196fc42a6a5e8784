#include "Controls.h"

#include "Fonts.h"
#include "Form.h"
#include "Internal.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_)
        owner_->components_.emplace_back(this);
}

// A component that goes before its owner (one whose construction failed, for
// one) leaves the owner's list, so the owner never frees it again.
TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        if (it != siblings.end()) {
            (void)it->release();
            siblings.erase(it);
        }
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
    }
}

// TControl --------------------------------------------------------------

TControl::TControl(TForm* AOwner, detail::ControlKind kind, int width, int height)
    : TComponent(AOwner), parent_(AOwner), width_(width), height_(height), native_(detail::NewNative(*this, kind)) {
    detail::BoundsChanged(*this);
}

TControl::~TControl() = default;

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (align_ == TAlign::alTop && parent_) {
        height_ = AHeight;
        parent_->AlignControls();
        return;
    }
    place(ALeft, ATop, AWidth, AHeight);
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    if (align_ == TAlign::alTop && parent_)
        parent_->AlignControls();
}

void TControl::place(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool wider = width != width_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    detail::BoundsChanged(*this);
    if (wider)
        widthChanged();
}

void TTextControl::SetCaption(String c) {
    caption_ = std::move(c);
    detail::CaptionChanged(*this);
    refreshFont();
}

void TTextControl::SetFont(TFont f) {
    font_ = std::move(f);
    refreshFont();
}

void TTextControl::refreshFont() {
    if (Parent() && Parent()->fontsApplied_)
        chooseFont();
}

int TTextControl::captionRoom(int width) const {
    if (const auto* button = dynamic_cast<const TButton*>(this))
        return detail::ButtonCaptionRoom(*button, width);
    return width - 2;  // a panel draws its caption inside its bevel
}

void TTextControl::chooseFont() {
    // A control aligned to the top is as wide as its form, by design.
    const int designed = GetAlign() == TAlign::alTop && Parent() ? Parent()->DesignedClientWidth() : GetWidth();
    drawn_.face = detail::ChooseFace(font_, caption_, captionRoom(designed), detail::Fonts());
    chosen_ = true;
    fitFont(true);
}

void TTextControl::fitFont(bool always) {
    if (!chosen_)
        return;
    const int pixels = detail::FittedSize(drawn_.face, font_, caption_, captionRoom(GetWidth()),
                                          detail::Fonts());
    if (!always && pixels == drawn_.pixels)
        return;
    drawn_.pixels = pixels;
    detail::FontChanged(*this);
}

// The controls, at the sizes they have until they are given their own.

TImage::TImage(TForm* AOwner) : TControl(AOwner, detail::ControlKind::Image, 105, 105), Picture(&picture_) {
    picture_.OnChange = [this] {
        detail::PictureLoaded(*this);
        detail::PictureChanged(*this);
    };
    // Only the part inside the control is ever drawn, so only that is read.
    picture_.Visible = [this] {
        return bmp::Clip{static_cast<std::uint32_t>(GetWidth()), static_cast<std::uint32_t>(GetHeight())};
    };
    detail::FollowImage(*this);
}

TImage::~TImage() { detail::ForgetImage(*this); }

TButton::TButton(TForm* AOwner) : TTextControl(AOwner, detail::ControlKind::Button, 75, 25) {}

void TButton::SetTabStop(bool v) {
    tabStop_ = v;
    detail::TabStopChanged(*this);
}

TPanel::TPanel(TForm* AOwner) : TTextControl(AOwner, detail::ControlKind::Panel, 185, 41) {}

}  // namespace vcl
