// Colours and fonts of the system.
#include "Win32Bridge.h"

#include <vector>

namespace vcl::detail {
namespace {

int CALLBACK noteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool installed(const std::wstring& family) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    const HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, noteFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

}  // namespace

COLORREF ToColorRef(TColor c) {
    if ((c & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(int(c & 0xFF));
    return COLORREF(c & 0xFFFFFF);  // 0x00BBGGRR, as the system has it
}

HFONT MakeFont(const TFont& f) {
    LOGFONTW lf{};
    lf.lfHeight = f.Height;  // negative: the character height, as the layout gives it
    lf.lfWeight = (f.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (f.Style & fsItalic) != 0;
    lf.lfUnderline = (f.Style & fsUnderline) != 0;
    lf.lfStrikeOut = (f.Style & fsStrikeOut) != 0;
    lf.lfCharSet = f.Charset;
    lf.lfQuality = DEFAULT_QUALITY;
    std::wstring face = Wide(f.Name);
    if (!installed(face))
        for (const String& s : FontSubstitutes(f.Name))
            if (installed(Wide(s))) {
                face = Wide(s);
                break;
            }
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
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
