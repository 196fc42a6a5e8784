// A top-level window. When shown, its outer rectangle is set to the primary
// screen's work area, and again whenever that work area changes.
#pragma once

#include "Controls.h"

#include <map>

namespace vcl {

class TForm : public TComponent {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    String GetCaption() const;
    void SetCaption(String c);
    TColor GetColor() const { return color_; }
    void SetColor(TColor c);
    TFont GetFont() const { return font_; }
    void SetFont(TFont f);
    int GetClientWidth() const;
    int GetClientHeight() const;
    void SetClientWidth(int w);
    void SetClientHeight(int h);

    Property<TForm, String, &TForm::GetCaption, &TForm::SetCaption> Caption{this};
    Property<TForm, TColor, &TForm::GetColor, &TForm::SetColor> Color{this};
    Property<TForm, TFont, &TForm::GetFont, &TForm::SetFont> Font{this};
    Property<TForm, int, &TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth{this};
    Property<TForm, int, &TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight{this};

    TNotifyEvent OnShow;

    // How assistive technology describes a picture control of the form that
    // shows the picture of a file of this name; by default, by the name itself.
    std::map<String, String> PictureDescriptions;

    void Show();
    void Close();
    bool Visible() const;

    // Places the controls aligned to the top one below the other, across the
    // client area's width; done whenever that width or one of them changes.
    void AlignControls();
    // Scales the layout by M/D, each value rounded to the nearest pixel: every
    // control's place and size, the text controls' fonts and the client size.
    // The form's own font is left as it is: it is what M and D are measured in.
    void ScaleBy(int M, int D);
    // Gives the text controls the faces their captions are drawn in, where not
    // done yet: as the form is first shown, before it is first painted.
    void ApplyFonts();
    // Fits the captions to their rooms again, in the faces chosen: the system's
    // look or its fonts' rendering changed.
    void RefitFonts();
    // The client width the layout was designed for: the one it was given
    // before it was first shown (which places it on the work area).
    int DesignedClientWidth() const { return designedClientWidth_; }

    detail::Native& Native() const { return *native_; }

private:
    friend class TTextControl;
    void designClientWidth(int w) {
        if (!fontsApplied_)
            designedClientWidth_ = w;
    }

    detail::NativePtr native_;
    TColor color_ = clBtnFace;
    TFont font_;
    int designedClientWidth_ = 0;
    bool fontsApplied_ = false;
};

}  // namespace vcl
