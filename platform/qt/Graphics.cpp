// Colours and fonts on Qt; faces chosen with what fontconfig knows.
#include "QtBridge.h"

#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace vcl::detail {
namespace {

// The installed faces for text, as fontconfig lists them, asked of it once:
// scalable, with the text's characters, of one width and slant each.
class FontList {
public:
    struct Entry {
        std::vector<String> families;  // the face's own names, as the font gives them
        int width;
        bool upright;
        bool proportional;
    };

    FontList() {
        FcPattern* wanted = FcPatternCreate();
        FcPatternAddBool(wanted, FC_SCALABLE, FcTrue);
        FcLangSet* portuguese = FcLangSetCreate();
        FcLangSetAdd(portuguese, reinterpret_cast<const FcChar8*>("pt"));
        FcPatternAddLangSet(wanted, FC_LANG, portuguese);
        FcLangSetDestroy(portuguese);
        FcCharSet* characters = FcCharSetCreate();
        for (char16_t c : TextCharacters())
            FcCharSetAddChar(characters, c);
        FcPatternAddCharSet(wanted, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WIDTH, FC_SLANT, FC_SPACING, nullptr);
        FcFontSet* set = FcFontList(nullptr, wanted, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(wanted);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* f = set->fonts[i];
            Entry e{{}, FC_WIDTH_NORMAL, true, true};
            FcChar8* name = nullptr;
            for (int k = 0; FcPatternGetString(f, FC_FAMILY, k, &name) == FcResultMatch; ++k)
                e.families.push_back(FromUtf8(reinterpret_cast<const char*>(name)));
            int slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
            FcPatternGetInteger(f, FC_WIDTH, 0, &e.width);
            FcPatternGetInteger(f, FC_SLANT, 0, &slant);
            FcPatternGetInteger(f, FC_SPACING, 0, &spacing);
            e.upright = slant == FC_SLANT_ROMAN;
            e.proportional = spacing == FC_PROPORTIONAL;
            if (!e.families.empty())
                entries_.push_back(std::move(e));
        }
        if (set)
            FcFontSetDestroy(set);
    }

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The families that fontconfig's own rules put under a generic family, in
// their order (its answer to a request for that family).
std::vector<String> genericFamilies(const char* generic) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    std::vector<String> families;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        families.push_back(FromUtf8(reinterpret_cast<const char*>(value)));
    FcPatternDestroy(p);
    return families;
}

class QtFonts final : public FontSystem {
public:
    std::optional<Face> Find(const String& name, const TFont& font) override {
        // Of the faces that carry the name, the one with it as its most
        // particular name ("DejaVu Sans Condensed" rather than "DejaVu Sans"),
        // then the one nearest the normal width.
        const FontList::Entry* best = nullptr;
        std::size_t bestIndex = 0;
        for (const FontList::Entry& e : list().entries()) {
            if (!usable(e, font))
                continue;
            for (std::size_t k = 0; k < e.families.size(); ++k)
                if (SameFamilyName(e.families[k], name) &&
                    (!best || k > bestIndex ||
                     (k == bestIndex && std::abs(e.width - FC_WIDTH_NORMAL) < std::abs(best->width - FC_WIDTH_NORMAL)))) {
                    best = &e;
                    bestIndex = k;
                }
        }
        if (!best)
            return std::nullopt;
        return faceOf(*best);
    }

    // Faces under the generic family, in the order of its families; of the
    // kind's width (narrower than normal for a condensed kind, normal for the
    // others), or (other) of another.
    std::vector<Face> OfKind(FaceKind kind, const TFont& font, bool other) override {
        const bool condensed = kind == FaceKind::CondensedSans;
        const std::vector<String>& families =
            kind == FaceKind::SlabSerif ? generic(serif_, "serif") : generic(sans_, "sans-serif");
        std::vector<Face> faces;
        for (const String& family : families)
            for (const FontList::Entry& e : list().entries()) {
                if (!usable(e, font) || ((condensed ? e.width < FC_WIDTH_NORMAL : e.width == FC_WIDTH_NORMAL) == other))
                    continue;
                bool named = false;
                for (const String& n : e.families)
                    named = named || SameFamilyName(n, family);
                if (!named)
                    continue;
                const Face face = faceOf(e);
                bool known = false;
                for (const Face& f : faces)
                    known = known || SameFace(f, face);
                if (!known)
                    faces.push_back(face);
            }
        return faces;
    }

    int TextWidth(const Face& face, int pixels, const TFont& font, const String& text) override {
        return QFontMetrics(QtFont({face, pixels}, font)).horizontalAdvance(QString::fromStdU16String(text));
    }

private:
    static bool usable(const FontList::Entry& e, const TFont& font) {
        return e.proportional && (e.upright || (font.Style & fsItalic));
    }

    // The face as Qt is handed it: the first of its names that Qt lists (it
    // lists some names of a family's styles, "DejaVu Sans Condensed", and not
    // others, "DejaVu Sans Light"), and its own width.
    Face faceOf(const FontList::Entry& e) {
        for (const String& n : e.families)
            if (qtFamilies().contains(QString::fromStdU16String(n).toCaseFolded()))
                return {n, e.width};
        return {e.families.front(), e.width};
    }

    const FontList& list() {
        if (!list_)
            list_ = std::make_unique<FontList>();
        return *list_;
    }

    const std::vector<String>& generic(std::optional<std::vector<String>>& cache, const char* name) {
        if (!cache)
            cache = genericFamilies(name);
        return *cache;
    }

    // Without the foundry that Qt adds to names that more than one foundry
    // makes ("Nimbus Sans Narrow [urw]").
    const QSet<QString>& qtFamilies() {
        if (!qtFamilies_) {
            qtFamilies_.emplace();
            for (QString f : QFontDatabase::families()) {
                const qsizetype foundry = f.indexOf(QLatin1String(" ["));
                if (foundry > 0)
                    f.truncate(foundry);
                qtFamilies_->insert(f.toCaseFolded());
            }
        }
        return *qtFamilies_;
    }

    std::unique_ptr<FontList> list_;
    std::optional<std::vector<String>> sans_, serif_;
    std::optional<QSet<QString>> qtFamilies_;
};

}  // namespace

FontSystem& Fonts() {
    static QtFonts f;
    return f;
}

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont QtFont(const DrawnFont& drawn, const TFont& f) {
    QFont q(QString::fromStdU16String(drawn.face.family));
    q.setStretch(drawn.face.stretch);
    q.setPixelSize(drawn.pixels);
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    // The layout's texts are the game's own, all in the chosen faces: no
    // fallback fonts are looked up for them (a costly search at start-up).
    q.setStyleStrategy(QFont::NoFontMerging);
    return q;
}

QFont ToQFont(const TFont& f) { return QtFont(Uncaptioned(f), f); }

}  // namespace vcl::detail
