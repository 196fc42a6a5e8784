/*
 * Builds bitmap files in memory as byte vectors; only the last function touches the disk. The row
 * makers turn a callback that gives each pixel by x and top-down y into stored pixel bytes, which
 * a caller puts in File::pixels. File::bytes then appends them to the headers, masks, palette and
 * gap that File::headers lays out. Fields are written as they stand and are not checked against
 * each other, so a caller who wants a valid file must keep depth, compression, palette and rows in
 * step.
 */
#include "bmpfile.h"

#include <cstdio>

namespace bmpfile {

Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int v : list)
        out.push_back(std::uint8_t(v));
    return out;
}

// The part after the file header is built first, in h, because the file header states a total size
// and a pixel offset that depend on its length.
Bytes File::headers() const {
    Bytes h;
    const bool core = headerSize == 12;
    const std::uint64_t dataSize = pixelBytes != ~0ull ? pixelBytes : pixels.size();
    put32(h, headerSize);
    if (core) {
        put16(h, std::uint32_t(width));
        put16(h, std::uint32_t(height));
        put16(h, planes);
        put16(h, bpp);
    } else {
        put32(h, std::uint32_t(width));
        put32(h, std::uint32_t(height));
        put16(h, planes);
        put16(h, bpp);
        put32(h, compression);
        put32(h, std::uint32_t(dataSize));
        put32(h, 2835);
        put32(h, 2835);
        put32(h, std::uint32_t(clrUsed >= 0 ? clrUsed : std::int64_t(palette.size())));
        put32(h, 0);
        // A larger header holds four mask fields from its byte 40; those not given are zero.
        if (headerSize > 40)
            for (std::size_t i = 0; i < 4; ++i)
                put32(h, i < masks.size() ? masks[i] : 0);
    }
    // Pads or cuts to the stated size: 124 gets zeros after byte 56, 16 keeps only width, height,
    // planes and depth. It must come before the masks and palette, which follow the header.
    h.resize(headerSize, 0);
    if (headerSize == 40)
        for (std::uint32_t m : masks)
            put32(h, m);
    for (std::uint32_t c : palette) {
        h.push_back(std::uint8_t(c));
        h.push_back(std::uint8_t(c >> 8));
        h.push_back(std::uint8_t(c >> 16));
        if (!core)
            h.push_back(0);
    }
    h.insert(h.end(), gap.begin(), gap.end());
    Bytes f = {std::uint8_t(magic[0]), std::uint8_t(magic[1])};
    put32(f, std::uint32_t(14 + h.size() + dataSize));
    put32(f, 0);
    // By now h includes the gap: a 40-byte header, 4 palette entries and a gap of 9 give 14 + 40 +
    // 16 + 9 = 79.
    put32(f, std::uint32_t(offBits >= 0 ? offBits : std::int64_t(14 + h.size())));
    f.insert(f.end(), h.begin(), h.end());
    return f;
}

Bytes File::bytes() const {
    Bytes f = headers();
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

Bytes indexedRows(int w, int h, unsigned bpp, const std::function<unsigned(int x, int y)>& index, bool topDown) {
    Bytes out;
    const std::size_t s = std::size_t(stride(std::uint64_t(w), bpp));
    out.reserve(s * std::size_t(h));
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        Bytes row(s, 0);
        for (int x = 0; x < w; ++x) {
            const unsigned bit = unsigned(x) * bpp;
            // At 2 bits, x = 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. An index
            // must be below 1 << bpp, or its high bits spill into the pixels before it.
            row[bit / 8] = std::uint8_t(row[bit / 8] | (index(x, y) << (8 - bpp - bit % 8)));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes directRows(int w, int h, int bytesPerPixel, const std::function<std::uint32_t(int x, int y)>& value,
                 bool topDown) {
    Bytes out;
    // Rounds up to four: 13 pixels of 3 bytes are 39, stored as 40.
    const std::size_t s = std::size_t(w * bytesPerPixel + 3) / 4 * 4;
    out.reserve(s * std::size_t(h));
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        const std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = value(x, y);
            for (int b = 0; b < bytesPerPixel; ++b)
                out.push_back(std::uint8_t(v >> (8 * b)));
        }
        out.resize(start + s, 0);
    }
    return out;
}

Bytes rgb24(int w, int h, const std::function<std::uint32_t(int x, int y)>& colour) {
    File f;
    f.width = w;
    f.height = h;
    f.pixels = directRows(w, h, 3, colour);
    return f.bytes();
}

Bytes flat(std::uint32_t colour, int w, int h) {
    return rgb24(w, h, [colour](int, int) { return colour; });
}

Bytes rle8Rows(int w, int h, const std::function<unsigned(int x, int y)>& index, int skip) {
    Bytes out;
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;
        int x = 0;
        while (x < w) {
            const unsigned v = index(x, y);
            int run = 1;
            // The count is one byte, so a longer run is split at 255.
            while (x + run < w && run < 255 && index(x + run, y) == v)
                ++run;
            if (int(v) == skip && run >= 4 && x + run < w) {  // a delta over the stretch
                out.insert(out.end(), {0, 2, std::uint8_t(run), 0});
                x += run;
            } else if (run >= 3) {
                out.insert(out.end(), {std::uint8_t(run), std::uint8_t(v)});
                x += run;
            } else {
                // A literal group up to the next run of three (at least three pixels).
                int n = 0;
                // Takes at least one pixel, since a run of three at x was handled above; so the
                // outer loop moves on.
                while (x + n < w && n < 255) {
                    const unsigned a = index(x + n, y);
                    if (x + n + 2 < w && index(x + n + 1, y) == a && index(x + n + 2, y) == a)
                        break;
                    ++n;
                }
                // After a zero byte, 0, 1 and 2 mean line end, picture end and delta, so a literal
                // group cannot be that short.
                if (n < 3) {
                    for (int i = 0; i < n; ++i)
                        out.insert(out.end(), {1, std::uint8_t(index(x + i, y))});
                } else {
                    out.insert(out.end(), {0, std::uint8_t(n)});
                    for (int i = 0; i < n; ++i)
                        out.push_back(std::uint8_t(index(x + i, y)));
                    // Literal groups are padded to an even length.
                    if (n & 1)
                        out.push_back(0);
                }
                x += n;
            }
        }
        if (r + 1 < h)
            out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes what is still buffered, so its result counts too. It comes first so that a
    // short write still closes the file.
    return std::fclose(out) == 0 && written;
}

}  // namespace bmpfile
