/*
 * Converts integers to strings and text between UTF-16 and UTF-8. Both UTF conversions go through
 * one code point at a time and replace bad input instead of failing.
 */
#include "Types.h"

namespace vcl {

String IntToStr(std::int64_t value) {
    const std::string s = std::to_string(value);
    return String(s.begin(), s.end());
}

// Unpaired surrogates and malformed bytes become U+FFFD, as the window system shows them.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A pair takes two units, hence the ++i: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

String FromUtf8(std::string_view s) {
    String out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Stays -1 for a byte that cannot begin a sequence, such as a stray 0x80.
        int extra = -1;
        char32_t c = 0;
        if (b < 0x80) {
            extra = 0;
            c = b;
        } else if ((b >> 5) == 6) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b >> 4) == 14) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b >> 3) == 30) {
            extra = 3;
            c = b & 0x07;
        }
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const std::size_t at = i + std::size_t(k);
            if (at >= s.size() || (static_cast<unsigned char>(s[at]) >> 6) != 2)
                ok = false;
            else
                c = (c << 6) | (static_cast<unsigned char>(s[at]) & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are malformed too.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach. Testing ok first keeps an
        // extra of -1 from indexing the table.
        if (ok && (c < least[std::size_t(extra)] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += u'\uFFFD';
            // Skips one byte only, so a valid character right after a broken lead byte is kept; a
            // cut-off E2 82 at the end yields two U+FFFD.
            ++i;
            continue;
        }
        i += std::size_t(extra) + 1;
        if (c >= 0x10000) {
            // Splits the 20 bits left into halves: U+1F600 leaves 0xF600, giving D83D and DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

}  // namespace vcl
