// Colours and fonts on Qt; faces chosen with what fontconfig knows.
#include "QtBridge.h"

#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

#include <map>

namespace vcl::detail {
namespace {

// The generic family fontconfig's own rules file a family under (sans-serif
// for one they do not know).
std::string genericOf(const FcChar8* family) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, family);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    std::string generic;
    FcChar8* value = nullptr;
    for (int i = 0; generic.empty() && FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string v = reinterpret_cast<const char*>(value);
        if (v == "sans-serif" || v == "serif" || v == "monospace")
            generic = v;
    }
    FcPatternDestroy(p);
    return generic;
}

class QtFonts final : public FontSystem {
public:
    bool Installed(const String& face) override {
        const QString name = QString::fromStdU16String(face);
        for (const QString& family : families())
            if (family.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // Asks fontconfig for faces of the generic family with the width and weight
    // wanted, in its order; kept are scalable, proportional faces that have
    // the letters and that fontconfig files under that generic family, of the
    // width wanted or (other) not.
    std::vector<String> Similar(FaceKind kind, bool bold, bool other) override {
        const int key = int(kind) * 2 + bold;
        auto found = similar_.find(key);
        if (found != similar_.end())
            return other ? found->second.second : found->second.first;
        const bool condensed = kind == FaceKind::CondensedSans;
        const char* generic = kind == FaceKind::SlabSerif ? "serif" : "sans-serif";
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
        FcPatternAddInteger(p, FC_WIDTH, condensed ? FC_WIDTH_CONDENSED : FC_WIDTH_NORMAL);
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result;
        FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
        FcPatternDestroy(p);
        std::vector<String> wanted, others;
        FcCharSet* letters = FcCharSetCreate();
        for (FcChar32 c = 'A'; c <= 'z'; ++c)
            if (c <= 'Z' || c >= 'a')
                FcCharSetAddChar(letters, c);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* f = set->fonts[i];
            FcBool scalable = FcFalse;
            int spacing = FC_PROPORTIONAL, width = FC_WIDTH_NORMAL;
            FcCharSet* chars = nullptr;
            FcPatternGetBool(f, FC_SCALABLE, 0, &scalable);
            FcPatternGetInteger(f, FC_SPACING, 0, &spacing);
            FcPatternGetInteger(f, FC_WIDTH, 0, &width);
            if (!scalable || spacing != FC_PROPORTIONAL || FcPatternGetCharSet(f, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetIsSubset(letters, chars))
                continue;
            // Of a face's family names the longest is its own ("DejaVu Sans
            // Condensed" beside "DejaVu Sans"); it is a serif or a monospace if
            // the rules file any of its names so.
            FcChar8* name = nullptr;
            String family;
            std::string kindOfFace = "sans-serif";
            for (int k = 0; FcPatternGetString(f, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                const String n = FromUtf8(reinterpret_cast<const char*>(name));
                if (n.size() > family.size())
                    family = n;
                if (const std::string g = genericOf(name); kindOfFace == "sans-serif")
                    kindOfFace = g;
            }
            if (family.empty() || kindOfFace != generic)
                continue;
            const bool narrow = width < FC_WIDTH_NORMAL;
            std::vector<String>& list = narrow == condensed ? wanted : others;
            if (std::find(list.begin(), list.end(), family) == list.end())
                list.push_back(family);
        }
        FcCharSetDestroy(letters);
        if (set)
            FcFontSetDestroy(set);
        similar_[key] = {wanted, others};
        return other ? others : wanted;
    }

    int TextWidth(const String& face, int pixels, const TFont& font, const String& text) override {
        return QFontMetrics(qfont(QString::fromStdU16String(face), pixels, font))
            .horizontalAdvance(QString::fromStdU16String(text));
    }

    static QFont qfont(const QString& family, int pixels, const TFont& f) {
        QFont q(family);
        q.setPixelSize(pixels);
        q.setBold(f.Style & fsBold);
        q.setItalic(f.Style & fsItalic);
        q.setUnderline(f.Style & fsUnderline);
        q.setStrikeOut(f.Style & fsStrikeOut);
        // The layout's texts are the game's own, all in the chosen faces: no
        // fallback fonts are looked up for them (a costly search at start-up).
        q.setStyleStrategy(QFont::NoFontMerging);
        return q;
    }

private:
    // The installed families, without the foundry that Qt adds to names that
    // more than one foundry makes ("Nimbus Sans Narrow [urw]").
    const QStringList& families() {
        if (families_.isEmpty())
            for (QString f : QFontDatabase::families()) {
                const qsizetype foundry = f.indexOf(QLatin1String(" ["));
                if (foundry > 0)
                    f.truncate(foundry);
                families_ << f;
            }
        return families_;
    }

    QStringList families_;
    std::map<int, std::pair<std::vector<String>, std::vector<String>>> similar_;  // of the width asked, and not
};

QtFonts& fonts() {
    static QtFonts f;
    return f;
}

}  // namespace

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont ToQFont(const TFont& f, const String& caption, int innerWidth) {
    const DrawnFont drawn = ChooseFace(f, caption, innerWidth, fonts());
    return QtFonts::qfont(QString::fromStdU16String(drawn.face), drawn.pixels, f);
}

}  // namespace vcl::detail
