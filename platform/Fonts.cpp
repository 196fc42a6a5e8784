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
          u"Noto Sans", u"Liberation Sans", u"Nimbus Sans"},
         {}},
        // A condensed sans, bold in the layout. Of the faces that ship with
        // Windows only Bahnschrift (10 from 1709, and 11) has a condensed width;
        // Office adds Arial Narrow and Franklin Gothic's condensed cut. Where
        // none is installed (Windows 7 without Office), Segoe UI (7 and later)
        // and Arial, the sans of every Windows, are drawn smaller.
        {u"Nueva Std Cond",
         FaceKind::CondensedSans,
         {u"Bahnschrift Condensed", u"Arial Narrow", u"Franklin Gothic Demi Cond", u"Roboto Condensed",
          u"Nimbus Sans Narrow", u"Liberation Sans Narrow", u"DejaVu Sans Condensed"},
         {u"Segoe UI", u"Arial", u"Liberation Sans", u"Nimbus Sans", u"Noto Sans", u"DejaVu Sans"}},
        // A slab serif. No slab ships with Windows: Georgia (every Windows) has
        // the heaviest serifs, then Cambria (Vista and later) and Times New
        // Roman; Office adds Century Schoolbook and Bookman Old Style. Of the
        // free faces Roboto Slab is a slab, C059 a Century Schoolbook.
        {u"Rockwell",
         FaceKind::SlabSerif,
         {u"Georgia", u"Cambria", u"Times New Roman", u"Century Schoolbook", u"Bookman Old Style", u"Roboto Slab",
          u"C059", u"Noto Serif", u"DejaVu Serif", u"Liberation Serif", u"Nimbus Roman"},
         {}},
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
    const bool fitting = !caption.empty() && innerWidth > 0;
    const bool bold = (font.Style & fsBold) != 0;

    // The candidates in order, each asked of the system only when it is its
    // turn: the first installed one whose caption fits ends the search.
    struct Tried {
        String face;
        int width;  // of the caption at the layout's size
    };
    std::vector<Tried> tried;
    String chosen;
    auto consider = [&](const String& face) {
        for (const Tried& t : tried)
            if (sameName(t.face, face))
                return false;
        if (!system.Installed(face))
            return false;
        const int width = fitting ? system.TextWidth(face, pixels, font, caption) : 0;
        if (width <= innerWidth || !fitting) {
            chosen = face;
            return true;
        }
        tried.push_back({face, width});
        return false;
    };
    auto considerAll = [&](const std::vector<String>& faces) {
        for (const String& face : faces)
            if (consider(face))
                return true;
        return false;
    };
    if (considerAll(named->standIns) || considerAll(system.Similar(named->kind, bold, false)))
        return {chosen, pixels};
    if (tried.empty() && (considerAll(named->fallbacks) || considerAll(system.Similar(named->kind, bold, true))))
        return {chosen, pixels};
    if (tried.empty()) {  // none installed: whatever the system draws for the name, made to fit still
        const int width = fitting ? system.TextWidth(font.Name, pixels, font, caption) : 0;
        if (width <= innerWidth || !fitting)
            return {font.Name, pixels};
        tried.push_back({font.Name, width});
    }

    // None fits: the face that keeps the most of its size (a caption's width
    // goes with the size), the earliest of those, at the largest size that fits.
    auto estimate = [&](const Tried& t) {
        return std::clamp(pixels * innerWidth / std::max(1, t.width), kSmallest, std::max(kSmallest, pixels - 1));
    };
    const Tried* best = &tried.front();
    for (const Tried& t : tried)
        if (estimate(t) > estimate(*best))
            best = &t;
    auto fits = [&](int px) { return system.TextWidth(best->face, px, font, caption) <= innerWidth; };
    int px = estimate(*best);
    while (px > kSmallest && !fits(px))
        --px;
    while (px + 1 < pixels && fits(px + 1))
        ++px;
    return {best->face, px};
}

}  // namespace vcl::detail
