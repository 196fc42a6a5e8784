// Writes Windows bitmap files: field by field, so that each field can be made
// wrong (for the decoder's tests and the fuzzer's seeds), and the usual kinds
// of picture in one call (the game's own pictures, the benchmarks' and the
// smoke tests'). Plain C++, beside the decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace bmpfile {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields.
inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
Bytes bytes(std::initializer_list<int> list);

// A bitmap file put together field by field.
struct File {
    std::uint32_t headerSize = 40;
    std::int64_t width = 4, height = 3;  // a negative height: top-down
    std::uint32_t planes = 1, bpp = 24, compression = 0;
    std::int64_t clrUsed = -1;           // -1: the palette's size
    std::vector<std::uint32_t> palette;  // entries 0xRRGGBB
    std::vector<std::uint32_t> masks;    // after a 40-byte header, in the header when larger
    Bytes gap;                           // bytes between the palette and the pixels
    std::int64_t offBits = -1;           // -1: where the pixels start
    char magic[2] = {'B', 'M'};
    Bytes pixels;                        // as stored
    std::uint64_t pixelBytes = ~0ull;    // the size the headers state, when not pixels.size()

    // Everything before the pixels.
    Bytes headers() const;
    Bytes bytes() const;
};

// Bytes a row takes, padded to four.
inline std::uint64_t stride(std::uint64_t width, unsigned bpp) { return (width * bpp + 31) / 32 * 4; }

// Indexed rows (1, 2, 4 or 8 bits), packed most significant bits first.
Bytes indexedRows(int w, int h, unsigned bpp, const std::function<unsigned(int x, int y)>& index, bool topDown = false);

// Direct colour rows: each pixel the low `bytesPerPixel` bytes of `value`.
Bytes directRows(int w, int h, int bytesPerPixel, const std::function<std::uint32_t(int x, int y)>& value,
                 bool topDown = false);

// The usual file: 24 bits, a 40-byte header, bottom-up; colours 0xRRGGBB.
Bytes rgb24(int w, int h, const std::function<std::uint32_t(int x, int y)>& colour);
// A card-sized picture of one colour, unless another size is asked for.
Bytes flat(std::uint32_t colour, int w = 121, int h = 127);

// Run-length data of 8-bit indices as encoders write it: runs of three or more
// equal pixels encoded, mixed pixels in literal groups (single ones as runs of
// one), stretches of the `skip` index left out with deltas, a line end for each
// row and a picture end. Rows are given top-down and written bottom-up.
Bytes rle8Rows(int w, int h, const std::function<unsigned(int x, int y)>& index, int skip = -1);

// Writes the bytes to a file; false when that fails.
bool save(const std::string& path, const Bytes& bytes);

}  // namespace bmpfile
