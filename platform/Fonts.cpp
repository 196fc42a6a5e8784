#include "Fonts.h"

#include <algorithm>

namespace vcl::detail {
bool SameFamilyName(const String& a, const String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

namespace {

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

bool SameFace(const Face& a, const Face& b) { return a.stretch == b.stretch && SameFamilyName(a.family, b.family); }

const NamedFace* FindNamedFace(const String& family) {
    for (const NamedFace& f : table())
        if (SameFamilyName(f.name, family))
            return &f;
    return nullptr;
}

const String& TextCharacters() {
    // ã ç õ á é í ó ú â ê ô à, and ’ “ ” – (Windows-1252's 0x92 to 0x96).
    static const String characters = u"\u00E3\u00E7\u00F5\u00E1\u00E9\u00ED\u00F3\u00FA\u00E2\u00EA\u00F4\u00E0"
                                     u"\u2019\u201C\u201D\u2013";
    return characters;
}

int CharacterHeight(const TFont& font) {
    if (font.Height < 0)
        return -font.Height;
    return font.Height * 4 / 5;  // a cell is about a fifth leading
}

DrawnFont Uncaptioned(const TFont& font) { return {ChooseFace(font, {}, 0, Fonts()), CharacterHeight(font)}; }

int FittedSize(const Face& face, const TFont& font, const String& caption, int room, FontSystem& system) {
    const int pixels = std::max(1, CharacterHeight(font));
    if (caption.empty() || room <= 0)
        return pixels;
    const int width = system.TextWidth(face, pixels, font, caption);
    if (width <= room)
        return pixels;
    // Never drawn larger than designed: a font already under the smallest size
    // keeps its own.
    const int smallest = std::min(kSmallest, pixels);
    // A caption's width goes with the size: start from the size in proportion,
    // then step to the largest that fits.
    auto fits = [&](int px) { return system.TextWidth(face, px, font, caption) <= room; };
    int px = std::clamp(pixels * room / std::max(1, width), smallest, std::max(smallest, pixels - 1));
    while (px > smallest && !fits(px))
        --px;
    while (px + 1 < pixels && fits(px + 1))
        ++px;
    return px;
}

Face ChooseFace(const TFont& font, const String& caption, int room, FontSystem& system) {
    if (std::optional<Face> named = system.Find(font.Name, font))
        return *named;
    const NamedFace* named = FindNamedFace(font.Name);
    if (!named)
        return {font.Name};  // the system's own choice for a name it does not have
    const bool fitting = !caption.empty() && room > 0;
    const int pixels = std::max(1, CharacterHeight(font));

    // The candidates in order, each asked of the system only when it is its
    // turn: the first whose caption fits ends the search. Of the ones that do
    // not fit, the one that keeps the most of its size (a caption's width goes
    // with the size), the earliest of those.
    struct Tried {
        Face face;
        int width;  // of the caption at the layout's size
    };
    std::vector<Tried> tried;
    std::optional<Face> chosen;
    auto consider = [&](const Face& face) {
        for (const Tried& t : tried)
            if (SameFace(t.face, face))
                return false;
        const int width = fitting ? system.TextWidth(face, pixels, font, caption) : 0;
        if (!fitting || width <= room) {
            chosen = face;
            return true;
        }
        tried.push_back({face, width});
        return false;
    };
    auto considerNames = [&](const std::vector<String>& names) {
        for (const String& name : names)
            if (std::optional<Face> face = system.Find(name, font); face && consider(*face))
                return true;
        return false;
    };
    auto considerFaces = [&](const std::vector<Face>& faces) {
        for (const Face& face : faces)
            if (consider(face))
                return true;
        return false;
    };
    // The table's faces, and only where none of them is installed the
    // system's faces of that kind: asking the system for faces by kind is
    // what costs, and machines differ most in it.
    auto stage = [&](const std::vector<String>& names, auto&& systemFaces) {
        const std::size_t before = tried.size();
        return considerNames(names) || (tried.size() == before && systemFaces());
    };
    // Of its kind; else of its generic family at another width; else the
    // ordinary text faces of the other kinds. A stage is left only when it had
    // nothing installed: a face of the kind drawn smaller beats another kind.
    if (stage(named->standIns, [&] { return considerFaces(system.OfKind(named->kind, font, false)); }))
        return *chosen;
    if (tried.empty() &&
        stage(named->fallbacks, [&] { return considerFaces(system.OfKind(named->kind, font, true)); }))
        return *chosen;
    for (const NamedFace& other : table()) {
        if (!tried.empty() || other.kind == named->kind)
            continue;
        if (stage(other.standIns, [&] {
                return considerFaces(system.OfKind(other.kind, font, false)) ||
                       considerFaces(system.OfKind(other.kind, font, true));
            }))
            return *chosen;
    }
    // Faces the system tells nothing of come after every face it knows to be
    // for text: any of them may be a display face that says it is for text.
    if (tried.empty() && considerFaces(system.Unclassified(named->kind, font)))
        return *chosen;
    if (tried.empty())
        return {font.Name};  // no face for text at all: whatever the system draws for the name
    auto kept = [&](const Tried& t) { return std::clamp(pixels * room / std::max(1, t.width), 0, pixels); };
    const Tried* best = &tried.front();
    for (const Tried& t : tried)
        if (kept(t) > kept(*best))
            best = &t;
    return best->face;
}

}  // namespace vcl::detail
