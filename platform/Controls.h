// Components and the controls a form holds: picture, push button and panel.
#pragma once

#include "Graphics.h"
#include "Picture.h"
#include "Types.h"

#include <memory>
#include <vector>

namespace vcl {

class TForm;
namespace detail { struct Native; }

// Owns the components created with it as owner and frees them with itself,
// the last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<std::size_t>(i)).get(); }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

enum class TAlign { alNone, alTop };

class TControl : public TComponent {
public:
    ~TControl() override;

    int GetLeft() const;
    int GetTop() const;
    int GetWidth() const;
    int GetHeight() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TAlign GetAlign() const { return align_; }
    void SetAlign(TAlign a);

    Property<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
    Property<TControl, int, &TControl::GetTop, &TControl::SetTop> Top{this};
    Property<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
    Property<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
    Property<TControl, TAlign, &TControl::GetAlign, &TControl::SetAlign> Align{this};

    std::int32_t Tag = 0;
    TNotifyEvent OnClick;

    detail::Native& Native() const { return *native_; }

protected:
    TControl(TForm* AOwner, std::unique_ptr<detail::Native> native);

private:
    std::unique_ptr<detail::Native> native_;
    TAlign align_ = TAlign::alNone;
};

// A control that shows text in its own font.
class TTextControl : public TControl {
public:
    String GetCaption() const { return caption_; }
    void SetCaption(String c);
    TFont GetFont() const { return font_; }
    void SetFont(TFont f);
    int TabOrder = -1;

    Property<TTextControl, String, &TTextControl::GetCaption, &TTextControl::SetCaption> Caption{this};
    Property<TTextControl, TFont, &TTextControl::GetFont, &TTextControl::SetFont> Font{this};

protected:
    using TControl::TControl;

private:
    String caption_;
    TFont font_;
};

// Shows a picture at its own size from its top-left corner, clipped and opaque;
// nothing while the picture is empty. It keeps only the part that it can show.
class TImage : public TControl {
public:
    explicit TImage(TForm* AOwner);
    TPicture* const Picture;

private:
    TPicture picture_;
};

// Clicked by the mouse, and by Enter or the space bar while it has the focus.
class TButton : public TTextControl {
public:
    explicit TButton(TForm* AOwner);
    bool GetTabStop() const;
    void SetTabStop(bool v);
    Property<TButton, bool, &TButton::GetTabStop, &TButton::SetTabStop> TabStop{this};
};

// A raised one-pixel bevel round a caption centred both ways.
class TPanel : public TTextControl {
public:
    explicit TPanel(TForm* AOwner);
    TColor Color = clBtnFace;
};

}  // namespace vcl
