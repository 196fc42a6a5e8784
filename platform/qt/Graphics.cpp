#include "QtBridge.h"

namespace vcl::detail {

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont ToQFont(const TFont& f) {
    QFont q(QString::fromStdU16String(f.Name));
    if (f.Height < 0)
        q.setPixelSize(-f.Height);
    else if (f.Height > 0)  // the cell height, leading included
        q.setPixelSize(f.Height * 4 / 5);
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    return q;
}

}  // namespace vcl::detail
