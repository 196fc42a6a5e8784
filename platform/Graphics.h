// Colours and fonts.
#pragma once

#include "Types.h"

#include <cstdint>

namespace vcl {

// 0x00BBGGRR for a plain colour; 0xFF0000nn for the system colour nn.
using TColor = std::uint32_t;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;

// The red, green and blue of a colour; system colours take the values of the
// standard Windows scheme, so the window looks the same everywhere.
TColor ColorToRGB(TColor color);
inline constexpr int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
inline constexpr int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
// A character set, by the system's own numbers (which windows.h also defines).
using TFontCharset = std::uint8_t;
#ifndef ANSI_CHARSET
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
#endif

struct TFont {
    String Name = u"Tahoma";
    int Height = -11;  // negative: the character height in pixels, without leading
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    TFontCharset Charset = DEFAULT_CHARSET;
};

namespace detail {

// A face as the toolkit is handed it: a family name that it lists, and the
// face's own width, in percent of the normal one (fontconfig's and Qt's
// measure), for a family that comes in several widths under one name.
struct Face {
    String family;
    int stretch = 100;
};

// What a text is drawn in: a face at a character height.
struct DrawnFont {
    Face face;
    int pixels = 0;
};

}  // namespace detail
}  // namespace vcl
