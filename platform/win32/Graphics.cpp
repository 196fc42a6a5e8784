// Colours and fonts of the system.
#include "Win32Bridge.h"

#include "platform/Fonts.h"

#include <map>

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

struct Search {
    const wchar_t* name;
    bool found = false;
};

// The system may answer for a name with a face of another: only the face
// itself counts.
int CALLBACK noteFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM search) {
    auto* s = reinterpret_cast<Search*>(search);
    if (lstrcmpiW(lf->lfFaceName, s->name) != 0)
        return 1;
    s->found = true;
    return 0;
}

// Windows offers no faces by kind: the stand-ins of the table are all there is.
class WindowsFonts final : public FontSystem {
public:
    ~WindowsFonts() override {
        if (dc_)
            DeleteDC(dc_);
    }
    // Asked of the system face by face, each once.
    bool Installed(const String& face) override {
        auto known = installed_.find(face);
        if (known != installed_.end())
            return known->second;
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        const std::wstring name = Wide(face);
        wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        Search search{name.c_str()};
        EnumFontFamiliesExW(dc(), &lf, noteFamily, reinterpret_cast<LPARAM>(&search), 0);
        return installed_[face] = search.found;
    }
    std::vector<String> Similar(FaceKind, bool, bool) override { return {}; }
    int TextWidth(const String& face, int pixels, const TFont& font, const String& text) override {
        const LOGFONTW lf = logFont(face, pixels, font);
        const HFONT f = CreateFontIndirectW(&lf);
        const HGDIOBJ old = SelectObject(dc(), f);
        SIZE size{};
        const std::wstring t = Wide(text);
        GetTextExtentPoint32W(dc(), t.c_str(), int(t.size()), &size);
        SelectObject(dc(), old);
        DeleteObject(f);
        return size.cx;
    }

private:
    HDC dc() {
        if (!dc_)
            dc_ = CreateCompatibleDC(nullptr);
        return dc_;
    }
    HDC dc_ = nullptr;
    std::map<String, bool> installed_;
};

WindowsFonts& fonts() {
    static WindowsFonts f;
    return f;
}

}  // namespace

COLORREF ToColorRef(TColor c) {
    if ((c & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(int(c & 0xFF));
    return COLORREF(c & 0xFFFFFF);  // 0x00BBGGRR, as the system has it
}

HFONT MakeFont(const TFont& f, const String& caption, int innerWidth) {
    const DrawnFont drawn = ChooseFace(f, caption, innerWidth, fonts());
    const LOGFONTW lf = logFont(drawn.face, drawn.pixels, f);
    return CreateFontIndirectW(&lf);
}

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
