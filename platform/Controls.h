// Components and the controls a form holds: picture, push button and panel.
// What a control is and keeps is here, the same on every system; its window
// or widget is its back end's.
#pragma once

#include "Graphics.h"
#include "Picture.h"
#include "Types.h"

#include <memory>
#include <vector>

namespace vcl {

class TForm;
namespace detail {
// The window system's object behind a control or a form (back end).
struct Native;
struct NativeDelete {
    void operator()(Native* n) const;
};
using NativePtr = std::unique_ptr<Native, NativeDelete>;
enum class ControlKind { Image, Button, Panel };
}  // namespace detail

// Owns the components created with it as owner and frees them with itself,
// the last created first; one freed before it leaves its owner's list.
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

    // In pixels, relative to the top-left corner of the form's client area.
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    // A control aligned to the top keeps only its height: its form places it.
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

    // The form that holds it.
    TForm* Parent() const { return parent_; }
    detail::Native& Native() const { return *native_; }

protected:
    TControl(TForm* AOwner, detail::ControlKind kind, int width, int height);
    virtual void widthChanged() {}

private:
    friend class TForm;
    void place(int left, int top, int width, int height);

    TForm* parent_;
    int left_ = 0, top_ = 0, width_, height_;
    TAlign align_ = TAlign::alNone;
    detail::NativePtr native_;
};

// A control that shows text in its own font. The face its caption is drawn
// in is chosen once, as the form is first shown, for the room the control
// leaves its caption as laid out (a control aligned to the top: at the form's
// designed width); afterwards the same face is only drawn smaller where the
// caption would not fit. A new caption or font is a new choice.
class TTextControl : public TControl {
public:
    String GetCaption() const { return caption_; }
    void SetCaption(String c);
    TFont GetFont() const { return font_; }
    void SetFont(TFont f);
    int TabOrder = -1;

    Property<TTextControl, String, &TTextControl::GetCaption, &TTextControl::SetCaption> Caption{this};
    Property<TTextControl, TFont, &TTextControl::GetFont, &TTextControl::SetFont> Font{this};

    // The face its caption is drawn in and the size, once chosen.
    const detail::DrawnFont& Drawn() const { return drawn_; }

protected:
    using TControl::TControl;
    void widthChanged() override { fitFont(); }

private:
    friend class TForm;
    void refreshFont();
    void chooseFont();
    void fitFont(bool always = false);
    // The width the control leaves its caption when it is that wide.
    int captionRoom(int width) const;

    String caption_;
    TFont font_;
    detail::DrawnFont drawn_;
    bool chosen_ = false;
};

// Shows a picture at its own size from its top-left corner, clipped and opaque;
// nothing while the picture is empty. It keeps only the part that it can show.
class TImage : public TControl {
public:
    explicit TImage(TForm* AOwner);
    ~TImage() override;
    TPicture* const Picture;

private:
    TPicture picture_;
};

// Clicked by the mouse, and by Enter or the space bar while it has the focus.
class TButton : public TTextControl {
public:
    explicit TButton(TForm* AOwner);
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    Property<TButton, bool, &TButton::GetTabStop, &TButton::SetTabStop> TabStop{this};

private:
    bool tabStop_ = true;
};

// A raised one-pixel bevel round a caption centred both ways.
class TPanel : public TTextControl {
public:
    explicit TPanel(TForm* AOwner);
    TColor Color = clBtnFace;
};

}  // namespace vcl
