/*
 * Lays out a form's controls and keeps their fonts in step. ScaleBy resizes the client area, then
 * each control and its font; ApplyFonts makes the first choice of faces, and RefitFonts redoes
 * only the sizes.
 */
#include "Form.h"

#include "Internal.h"

namespace vcl {

void TForm::AlignControls() {
    int top = 0;
    const int width = GetClientWidth();
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Components(i));
        if (c && c->GetAlign() == TAlign::alTop) {
            // Not SetBounds: for a control aligned to the top that calls AlignControls again,
            // without end.
            c->place(0, top, width, c->GetHeight());
            top += c->GetHeight();
        }
    }
}

namespace {
// v * M / D, halves away from zero.
int scaled(int v, int M, int D) {
    // 5 * 3 / 2 is 7.5 and gives 8, -5 gives -8; long long keeps the product from overflowing.
    const long long n = static_cast<long long>(v) * M, half = D / 2;
    return static_cast<int>(n >= 0 ? (n + half) / D : -((-n + half) / D));
}
}  // namespace

void TForm::ScaleBy(int M, int D) {
    if (M == D || M <= 0 || D <= 0)
        return;
    SetClientWidth(scaled(GetClientWidth(), M, D));
    SetClientHeight(scaled(GetClientHeight(), M, D));
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Components(i));
        if (!c)
            continue;
        c->SetBounds(scaled(c->GetLeft(), M, D), scaled(c->GetTop(), M, D), scaled(c->GetWidth(), M, D),
                     scaled(c->GetHeight(), M, D));
        if (auto* t = dynamic_cast<TTextControl*>(c)) {
            TFont f = t->GetFont();
            f.Height = scaled(f.Height, M, D);
            t->SetFont(f);
        }
    }
}

void TForm::ApplyFonts() {
    // From here on a new caption or font chooses a face at once; until then refreshFont does
    // nothing.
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
