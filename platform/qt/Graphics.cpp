#include "QtBridge.h"

#include <QFontDatabase>

namespace vcl::detail {

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The named family where it is installed, else its first installed substitute:
// asking for a family that is not there costs a search of every font.
// (The database's own list, not hasFamily(), which asks fontconfig for aliases.)
QString installedFamily(const String& name) {
    static const QStringList installed = QFontDatabase::families();
    const QString family = QString::fromStdU16String(name);
    QStringList wanted = QFont::substitutes(family);
    wanted.prepend(family);
    for (const QString& f : wanted)
        for (const QString& i : installed)
            if (i.compare(f, Qt::CaseInsensitive) == 0)
                return i;
    return family;
}

QFont ToQFont(const TFont& f) {
    QFont q(installedFamily(f.Name));
    if (f.Height < 0)
        q.setPixelSize(-f.Height);
    else if (f.Height > 0)  // the cell height, leading included
        q.setPixelSize(f.Height * 4 / 5);
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    // The layout's texts are the game's own, all in the named fonts: no
    // fallback fonts are looked up for them (a costly search at start-up).
    q.setStyleStrategy(QFont::NoFontMerging);
    return q;
}

}  // namespace vcl::detail
