#include "Fonts.h"

#include <algorithm>

namespace vcl::detail {
namespace {

// Case-blind, as font names are.
bool sameName(const String& a, const String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

const std::vector<NamedFace>& table() {
    static const std::vector<NamedFace> faces = {
        // A humanist sans. Segoe UI (Vista and later) and Verdana (every
        // Windows), Tahoma's wider sibling, ship with Windows; DejaVu Sans
        // Condensed is as narrow as Tahoma.
        {u"Tahoma",
         FaceKind::HumanistSans,
         {u"Segoe UI", u"Verdana", u"Microsoft Sans Serif", u"Arial", u"DejaVu Sans Condensed", u"DejaVu Sans",
          u"Noto Sans", u"Liberation Sans", u"Nimbus Sans"}},
        // A condensed sans, bold in the layout. Of the faces that ship with
        // Windows only Bahnschrift (10 from 1709, and 11) has a condensed width;
        // Segoe UI (7 and later) and Arial are the sans of every Windows, drawn
        // smaller where they do not fit. Office adds Arial Narrow and Franklin
        // Gothic's condensed cut. The free faces: the condensed ones, then the
        // plain sans to draw smaller.
        {u"Nueva Std Cond",
         FaceKind::CondensedSans,
         {u"Bahnschrift Condensed", u"Segoe UI", u"Arial", u"Arial Narrow", u"Franklin Gothic Demi Cond",
          u"Roboto Condensed", u"Nimbus Sans Narrow", u"Liberation Sans Narrow", u"DejaVu Sans Condensed",
          u"Liberation Sans", u"Nimbus Sans", u"Noto Sans", u"DejaVu Sans"}},
        // A slab serif. No slab ships with Windows: Georgia (every Windows) has
        // the heaviest serifs, then Cambria (Vista and later) and Times New
        // Roman; Office adds Century Schoolbook and Bookman Old Style. Of the
        // free faces Roboto Slab is a slab, C059 a Century Schoolbook.
        {u"Rockwell",
         FaceKind::SlabSerif,
         {u"Georgia", u"Cambria", u"Times New Roman", u"Century Schoolbook", u"Bookman Old Style", u"Roboto Slab",
          u"C059", u"Noto Serif", u"DejaVu Serif", u"Liberation Serif", u"Nimbus Roman"}},
    };
    return faces;
}

// The smallest size a caption is drawn at, however little room it has.
constexpr int kSmallest = 6;

}  // namespace

const NamedFace* FindNamedFace(const String& family) {
    for (const NamedFace& f : table())
        if (sameName(f.name, family))
            return &f;
    return nullptr;
}

int CharacterHeight(const TFont& font) {
    if (font.Height < 0)
        return -font.Height;
    return font.Height * 4 / 5;  // a cell is about a fifth leading
}

DrawnFont ChooseFace(const TFont& font, const String& caption, int innerWidth, FontSystem& system) {
    const int pixels = std::max(1, CharacterHeight(font));
    if (system.Installed(font.Name))
        return {font.Name, pixels};
    const NamedFace* named = FindNamedFace(font.Name);
    if (!named)
        return {font.Name, pixels};  // the system's own choice for a name it does not have

    std::vector<String> candidates;
    auto add = [&](const String& face) {
        for (const String& c : candidates)
            if (sameName(c, face))
                return;
        if (system.Installed(face))
            candidates.push_back(face);
    };
    for (const String& face : named->standIns)
        add(face);
    for (const String& face : system.Similar(named->kind, (font.Style & fsBold) != 0))
        add(face);
    if (candidates.empty())
        candidates.push_back(font.Name);  // whatever the system draws for it, made to fit still
    if (caption.empty() || innerWidth <= 0)
        return {candidates.front(), pixels};

    auto fits = [&](const String& face, int px) { return system.TextWidth(face, px, font, caption) <= innerWidth; };
    for (const String& face : candidates)
        if (fits(face, pixels))
            return {face, pixels};
    // None fits: the face that keeps the most of its size.
    DrawnFont best{candidates.front(), kSmallest};
    int bestPixels = 0;
    for (const String& face : candidates)
        for (int px = pixels - 1; px > bestPixels && px >= kSmallest; --px)
            if (fits(face, px)) {
                best = {face, px};
                bestPixels = px;
                break;
            }
    return best;
}

}  // namespace vcl::detail
