// Colours and fonts of the system; faces chosen by what GDI reports of them.
#include "Win32Bridge.h"

#include "platform/Fonts.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

namespace vcl::detail {
namespace {

LOGFONTW logFont(const String& face, int pixels, const TFont& f) {
    LOGFONTW lf{};
    lf.lfHeight = -pixels;  // negative: the character height
    lf.lfWeight = (f.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (f.Style & fsItalic) != 0;
    lf.lfUnderline = (f.Style & fsUnderline) != 0;
    lf.lfStrikeOut = (f.Style & fsStrikeOut) != 0;
    lf.lfCharSet = f.Charset;
    lf.lfQuality = DEFAULT_QUALITY;
    const std::wstring name = Wide(face);
    wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return lf;
}

// A font made and selected into a device context for as long as it lives.
class SelectedFont {
public:
    SelectedFont(HDC dc, const LOGFONTW& lf) : dc_(dc), font_(CreateFontIndirectW(&lf)), old_(SelectObject(dc, font_)) {}
    ~SelectedFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

enum class Generic { None, Sans, Serif };
enum class Width { Narrow, Normal, Wide };

// A family as GDI enumerates it in a character set, and what a font made in
// it tells of it.
struct Family {
    std::wstring name;
    BYTE pitchAndFamily;
    DWORD type;
    LONG weight;
    bool italic;
    // Of a font made in it, asked once:
    bool measured = false;
    bool text = false;  // draws every one of the text's characters, and is no symbol, script or display face
    Generic generic = Generic::None;
    Width width = Width::Normal;
    bool squareSerifs = false;
};

// The families GDI enumerates, and what noting one raised: the enumeration
// stops there, and it is raised again once GDI has returned.
struct Noted {
    std::vector<Family> families;
    std::exception_ptr failure;
};

int CALLBACK noteFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM noted) {
    auto& n = *reinterpret_cast<Noted*>(noted);
    try {
        if (lf->lfFaceName[0] == L'@')
            return 1;  // the vertical form of a face, for East Asian text
        // Another style of a family, or the same in another character set: the
        // family is upright if any style is, of the weight nearest the normal.
        for (Family& f : n.families)
            if (lstrcmpiW(f.name.c_str(), lf->lfFaceName) == 0) {
                f.italic = f.italic && tm->tmItalic;
                if (std::abs(tm->tmWeight - FW_NORMAL) < std::abs(f.weight - FW_NORMAL))
                    f.weight = tm->tmWeight;
                return 1;
            }
        n.families.push_back({lf->lfFaceName, lf->lfPitchAndFamily, type, tm->tmWeight, tm->tmItalic != 0});
        return 1;
    } catch (...) {
        n.failure = std::current_exception();
        return 0;
    }
}

// The families of that name (every family where it is empty) in a character
// set, as GDI enumerates them.
std::vector<Family> enumerate(HDC dc, const std::wstring& name, BYTE charset) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    Noted noted;
    EnumFontFamiliesExW(dc, &lf, noteFamily, reinterpret_cast<LPARAM>(&noted), 0);
    if (noted.failure)
        std::rethrow_exception(noted.failure);
    return std::move(noted.families);
}

// PANOSE's own numbers.
constexpr BYTE kPanoseLatinText = 2;
constexpr BYTE kSerifSquareCove = 4, kSerifSquare = 6, kSerifLastSerif = 10, kSerifNormalSans = 11,
               kSerifPerpendicularSans = 13;
constexpr BYTE kProportionModern = 3, kProportionEvenWidth = 4, kProportionExtended = 5, kProportionCondensed = 6,
               kProportionVeryExtended = 7, kProportionVeryCondensed = 8, kProportionMonospaced = 9;

// The OS/2 table's family classes (the high byte of sFamilyClass).
constexpr int kClassSlabSerif = 5, kClassReserved = 6, kClassFreeformSerif = 7, kClassSans = 8, kClassOrnamental = 9,
              kClassScript = 10, kClassSymbolic = 12;

// The family class of the font selected into a device context, from its
// OS/2 table (0, none, where it has no such table or one too short to hold it).
int familyClassOf(HDC dc) {
    constexpr DWORD kOs2 = 'O' | 'S' << 8 | '/' << 16 | DWORD('2') << 24;  // the tag's bytes in file order
    constexpr DWORD kAt = 30;                                               // sFamilyClass, big-endian
    const DWORD length = GetFontData(dc, kOs2, 0, nullptr, 0);
    BYTE value[2] = {};
    if (length == GDI_ERROR || length < kAt + sizeof value || GetFontData(dc, kOs2, kAt, value, sizeof value) != sizeof value)
        return 0;
    return value[0];
}

// Windows offers no faces by kind: they are asked of GDI by their traits, its
// family and pitch, their PANOSE numbers or their text metrics, and whether
// they draw the text's characters.
class WindowsFonts final : public FontSystem {
public:
    ~WindowsFonts() override {
        if (dc_)
            DeleteDC(dc_);
    }

    std::optional<Face> Find(const String& face, const TFont& font) override {
        const std::wstring name = Wide(face);
        // The face itself, in the font's character set: the system may answer
        // for a name with a face of another, or draw a face that lacks the
        // character set with another.
        auto& known = named_[font.Charset];
        auto it = known.find(name);
        if (it == known.end()) {
            std::vector<Family> found = enumerate(dc(), name, font.Charset);
            std::unique_ptr<Family> family;
            for (Family& f : found)
                if (lstrcmpiW(f.name.c_str(), name.c_str()) == 0)
                    family = std::make_unique<Family>(std::move(f));
            it = known.emplace(name, std::move(family)).first;
        }
        Family* f = it->second.get();
        if (!f || !forText(*f, font))
            return std::nullopt;
        return Face{Narrow(f->name.c_str())};
    }

    // Every family in the font's character set, once; those of the kind's
    // generic family (Swiss or Roman, by GDI's family, PANOSE's serifs or the
    // OS/2 class),
    // proportional, of a weight for text; a slab's square serifs first.
    std::vector<Face> OfKind(FaceKind kind, const TFont& font, bool other) override {
        const Generic generic = kind == FaceKind::SlabSerif ? Generic::Serif : Generic::Sans;
        const Width width = kind == FaceKind::CondensedSans ? Width::Narrow : Width::Normal;
        std::vector<const Family*> found;
        for (Family& f : families(font))
            if (f.weight >= FW_LIGHT && f.weight <= FW_SEMIBOLD && forText(f, font) && f.generic == generic &&
                (f.width == width) != other)
                found.push_back(&f);
        std::stable_sort(found.begin(), found.end(), [&](const Family* a, const Family* b) {
            return kind == FaceKind::SlabSerif && a->squareSerifs && !b->squareSerifs;
        });
        std::vector<Face> faces;
        for (const Family* f : found)
            faces.push_back({Narrow(f->name.c_str())});
        return faces;
    }

    // Faces for text of which neither the family, PANOSE nor the OS/2 class
    // tells a generic family (Wine's URW and Roboto faces, for some), those of
    // the kind's width first.
    std::vector<Face> Unclassified(FaceKind kind, const TFont& font) override {
        const Width width = kind == FaceKind::CondensedSans ? Width::Narrow : Width::Normal;
        std::vector<const Family*> found;
        for (Family& f : families(font))
            if (f.weight >= FW_LIGHT && f.weight <= FW_SEMIBOLD && forText(f, font) && f.generic == Generic::None)
                found.push_back(&f);
        std::stable_sort(found.begin(), found.end(),
                         [&](const Family* a, const Family* b) { return a->width == width && b->width != width; });
        std::vector<Face> faces;
        for (const Family* f : found)
            faces.push_back({Narrow(f->name.c_str())});
        return faces;
    }

    int TextWidth(const Face& face, int pixels, const TFont& font, const String& text) override {
        const std::wstring t = Wide(text);
        const SelectedFont selected(dc(), logFont(face.family, pixels, font));
        SIZE size{};
        GetTextExtentPoint32W(dc(), t.c_str(), int(t.size()), &size);
        return size.cx;
    }

private:
    HDC dc() {
        if (!dc_)
            dc_ = CreateCompatibleDC(nullptr);
        return dc_;
    }

    // Every family in the font's character set, enumerated once (and again
    // after an enumeration that failed).
    std::vector<Family>& families(const TFont& font) {
        auto& all = families_[font.Charset];
        if (!all)
            all = std::make_unique<std::vector<Family>>(enumerate(dc(), L"", font.Charset));
        return *all;
    }

    // Scalable, upright unless the font is italic, and a face for text.
    bool forText(Family& f, const TFont& font) {
        if ((f.type & RASTER_FONTTYPE) || (f.italic && !(font.Style & fsItalic)))
            return false;
        measure(f, font);
        return f.text;
    }

    // What a font made in the family says of it: its glyphs, its PANOSE
    // numbers, its OS/2 class and its average width.
    void measure(Family& f, const TFont& font) {
        if (f.measured)
            return;
        const std::wstring characters = Wide(TextCharacters());
        const SelectedFont selected(dc(), logFont(Narrow(f.name.c_str()), 100, font));
        std::vector<WORD> glyphs(characters.size());
        bool all = GetGlyphIndicesW(dc(), characters.c_str(), int(characters.size()), glyphs.data(),
                                    GGI_MARK_NONEXISTING_GLYPHS) == DWORD(characters.size());
        for (WORD g : glyphs)
            all = all && g != 0xFFFF;
        TEXTMETRICW tm{};
        GetTextMetricsW(dc(), &tm);
        PANOSE panose{};
        if (const UINT size = GetOutlineTextMetricsW(dc(), 0, nullptr)) {
            std::vector<char> buffer(size);
            auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
            if (GetOutlineTextMetricsW(dc(), size, otm))
                panose = otm->otmPanoseNumber;
        }
        const int familyClass = familyClassOf(dc());

        const BYTE family = f.pitchAndFamily & 0xF0;
        const bool fixed = (f.pitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN ||
                           panose.bProportion == kProportionMonospaced;
        // PANOSE names the kind of a Latin text face; a face that says it is
        // hand-written, decorative or pictorial is none for text.
        const bool notText = family == FF_SCRIPT || family == FF_DECORATIVE || familyClass == kClassOrnamental ||
                             familyClass == kClassScript || familyClass == kClassSymbolic ||
                             (panose.bFamilyType != 0 && panose.bFamilyType != 1 && panose.bFamilyType != kPanoseLatinText);
        f.text = all && !notText && !fixed;
        const bool latin = panose.bFamilyType == kPanoseLatinText;
        if (family == FF_SWISS ||
            (latin && panose.bSerifStyle >= kSerifNormalSans && panose.bSerifStyle <= kSerifPerpendicularSans))
            f.generic = Generic::Sans;
        else if (family == FF_ROMAN || (latin && panose.bSerifStyle >= 2 && panose.bSerifStyle <= kSerifLastSerif))
            f.generic = Generic::Serif;
        // Where neither says anything, the class the face's maker gave it.
        if (f.generic == Generic::None && familyClass == kClassSans)
            f.generic = Generic::Sans;
        else if (f.generic == Generic::None && familyClass >= 1 && familyClass <= kClassFreeformSerif &&
                 familyClass != kClassReserved)
            f.generic = Generic::Serif;
        f.squareSerifs = (latin && panose.bSerifStyle >= kSerifSquareCove && panose.bSerifStyle <= kSerifSquare) ||
                         familyClass == kClassSlabSerif;
        switch (latin ? panose.bProportion : 0) {
        case kProportionCondensed:
        case kProportionVeryCondensed: f.width = Width::Narrow; break;
        case kProportionExtended:
        case kProportionVeryExtended: f.width = Width::Wide; break;
        case kProportionModern:
        case kProportionEvenWidth:
        case 2: f.width = Width::Normal; break;
        default: {
            // No proportion given: a narrow face's average character is under
            // about half its em (normal faces' are 0.55 to 0.65 of it).
            const LONG em = tm.tmHeight - tm.tmInternalLeading;
            f.width = em > 0 && tm.tmAveCharWidth * 100 < em * 52 ? Width::Narrow : Width::Normal;
        }
        }
        f.measured = true;  // only once all of it was asked: a measure that failed is made again
    }

    HDC dc_ = nullptr;
    std::map<BYTE, std::map<std::wstring, std::unique_ptr<Family>>> named_;  // by character set, each asked once
    std::map<BYTE, std::unique_ptr<std::vector<Family>>> families_;           // by character set
};

}  // namespace

FontSystem& Fonts() {
    static WindowsFonts f;
    return f;
}

COLORREF ToColorRef(TColor c) {
    if ((c & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(int(c & 0xFF));
    return COLORREF(c & 0xFFFFFF);  // 0x00BBGGRR, as the system has it
}

HFONT MakeFont(const DrawnFont& drawn, const TFont& f) {
    const LOGFONTW lf = logFont(drawn.face.family, drawn.pixels, f);
    return CreateFontIndirectW(&lf);
}

HFONT MakeFont(const TFont& f) { return MakeFont(Uncaptioned(f), f); }

std::wstring FaceOf(HFONT font) {
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return face;
}

}  // namespace vcl::detail
