#include "Form.h"

#include "Internal.h"

namespace vcl {

void TForm::AlignControls() {
    int top = 0;
    const int width = GetClientWidth();
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Components(i));
        if (c && c->GetAlign() == TAlign::alTop) {
            c->place(0, top, width, c->GetHeight());
            top += c->GetHeight();
        }
    }
}

void TForm::ApplyFonts() {
    fontsApplied_ = true;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TTextControl*>(Components(i)); c && !c->chosen_)
            c->chooseFont();
}

void TForm::RefitFonts() {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TTextControl*>(Components(i)))
            c->fitFont(true);
}

}  // namespace vcl
