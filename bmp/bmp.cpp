#include "bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bmp {
namespace {

std::uint32_t* allocatePixels(std::size_t count) {
    // malloc rather than new[]: the pixels are written before they are read,
    // so nothing is initialised twice.
    if (void* p = std::malloc(count ? count * 4 : 4))
        return static_cast<std::uint32_t*>(p);
    throw std::bad_alloc();
}

}  // namespace

void Image::Free::operator()(std::uint32_t* p) const { std::free(p); }

Image::Image(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(allocatePixels(std::size_t{width} * height)) {}

Image Image::cropped(std::uint32_t w, std::uint32_t h) const {
    w = std::min(w, width_);
    h = std::min(h, height_);
    if (w == 0 || h == 0)
        return {};
    Image out(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(out.row(y), row(y), std::size_t{w} * 4);
    return out;
}

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t rd32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kBlack | r << 16 | g << 8 | b; }

enum class Compression { None, Rle8, Rle4, Rle24, BitFields };

// One colour channel of a bit-field pixel, scaled to 8 bits by rounding
// value * 255 / max.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::vector<std::uint8_t> lut;  // for channels of up to 16 bits

    bool init(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        if ((v & (v + 1)) != 0)
            return false;  // not one run of bits
        bits = std::popcount(v);
        if (bits <= 16) {
            lut.resize(std::size_t{v} + 1);
            for (std::uint32_t i = 0; i <= v; ++i)
                lut[i] = static_cast<std::uint8_t>((std::uint64_t{i} * 255 + v / 2) / v);
        }
        return true;
    }
    std::uint32_t operator()(std::uint32_t px) const {
        if (mask == 0)
            return 0;
        const std::uint32_t v = (px & mask) >> shift;
        if (!lut.empty())
            return lut[v];
        const std::uint64_t max = mask >> shift;
        return static_cast<std::uint32_t>((std::uint64_t{v} * 255 + max / 2) / max);
    }
};

struct Layout {
    std::uint32_t width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    Compression compression = Compression::None;
    std::array<std::uint32_t, 256> palette{};
    std::uint32_t masks[3] = {0, 0, 0};
    const std::uint8_t* pixels = nullptr;  // start of the pixel data
    std::size_t available = 0;             // bytes of pixel data the file holds
};

Status parse(const std::uint8_t* data, std::size_t size, Layout& L) {
    if (size < 14)
        return Status::StreamRead;
    if (data[0] != 'B' || data[1] != 'M')
        return Status::NotValid;
    const std::uint32_t offBits = rd32(data + 10);
    if (size < 18)
        return Status::StreamRead;
    const std::uint32_t hs = rd32(data + 14);
    const bool core = hs == 12;
    const bool windows = hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124;
    const bool os2v2 = !windows && hs >= 16 && hs <= 64;
    if (!core && !windows && !os2v2)
        return Status::NotValid;
    if (size - 14 < hs)
        return Status::StreamRead;
    const std::uint8_t* h = data + 14;

    std::int64_t width, height;
    unsigned planes, bpp;
    std::uint32_t compression = 0, clrUsed = 0;
    if (core) {
        width = rd16(h + 4);
        height = rd16(h + 6);
        planes = rd16(h + 8);
        bpp = rd16(h + 10);
    } else {
        width = static_cast<std::int32_t>(rd32(h + 4));
        height = static_cast<std::int32_t>(rd32(h + 8));
        planes = rd16(h + 12);
        bpp = rd16(h + 14);
        if (hs >= 20)
            compression = rd32(h + 16);
        if (hs >= 36)
            clrUsed = rd32(h + 32);
    }
    if (planes != 1)
        return Status::NotValid;
    if (width <= 0 || height == 0)
        return Status::NotValid;
    L.topDown = height < 0;
    if (L.topDown)
        height = -height;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Status::NotValid;

    std::uint32_t maskBytes = 0;  // masks stored after a 40-byte header
    switch (compression) {
    case 0: L.compression = Compression::None; break;
    case 1: L.compression = Compression::Rle8; break;
    case 2: L.compression = Compression::Rle4; break;
    case 3:
        if (os2v2)
            return Status::NotValid;  // OS/2 Huffman 1D
        L.compression = Compression::BitFields;
        maskBytes = hs == 40 ? 12 : 0;
        break;
    case 4:
        if (!os2v2)
            return Status::NotValid;  // embedded JPEG
        L.compression = Compression::Rle24;
        break;
    case 6:  // bit fields with an alpha mask, which is not drawn
        if (!windows)
            return Status::NotValid;
        L.compression = Compression::BitFields;
        maskBytes = hs == 40 ? 16 : 0;
        break;
    default: return Status::NotValid;  // embedded PNG, CMYK and the like
    }
    switch (L.compression) {
    case Compression::Rle8: if (bpp != 8) return Status::NotValid; break;
    case Compression::Rle4: if (bpp != 4) return Status::NotValid; break;
    case Compression::Rle24: if (bpp != 24) return Status::NotValid; break;
    case Compression::BitFields: if (bpp != 16 && bpp != 32) return Status::NotValid; break;
    case Compression::None: break;
    }
    if (L.topDown && L.compression != Compression::None && L.compression != Compression::BitFields)
        return Status::NotValid;  // compressed pictures are always bottom-up
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels)
        return Status::TooLarge;
    L.width = static_cast<std::uint32_t>(width);
    L.height = static_cast<std::uint32_t>(height);
    L.bpp = static_cast<int>(bpp);

    std::uint64_t pos = 14 + std::uint64_t{hs};
    if (L.compression == Compression::BitFields) {
        const std::uint8_t* m = h + 40;
        if (maskBytes) {
            if (size < pos + maskBytes)
                return Status::StreamRead;
            m = data + pos;
            pos += maskBytes;
        }
        for (int i = 0; i < 3; ++i)
            L.masks[i] = rd32(m + 4 * i);
    } else if (bpp == 16) {
        L.masks[0] = 0x7C00; L.masks[1] = 0x03E0; L.masks[2] = 0x001F;
    } else if (bpp == 32) {
        L.masks[0] = 0xFF0000; L.masks[1] = 0xFF00; L.masks[2] = 0xFF;
    }
    if (bpp == 16)
        for (auto& m : L.masks)
            m &= 0xFFFF;

    L.palette.fill(kBlack);  // indices past the table are black
    if (bpp <= 8) {
        const unsigned entry = core ? 3 : 4;
        std::uint64_t count = 1u << bpp;
        if (clrUsed != 0)
            count = std::min<std::uint64_t>(count, clrUsed);
        // A table shorter than that is told by the offset of the pixel data.
        if (offBits > pos)
            count = std::min<std::uint64_t>(count, (offBits - pos) / entry);
        if (size < pos + count * entry)
            return Status::StreamRead;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + pos + i * entry;
            L.palette[i] = rgb(e[2], e[1], e[0]);
        }
        pos += count * entry;
    }
    // The offset is honoured, gaps included, unless it points back into the headers.
    if (offBits >= pos)
        pos = offBits;
    L.pixels = pos < size ? data + pos : nullptr;
    L.available = pos < size ? static_cast<std::size_t>(size - pos) : 0;
    return Status::Ok;
}

// Uncompressed rows ------------------------------------------------------

// For 1, 2 and 4 bits a pixel: the pixels of every possible byte, so a byte
// becomes its 8, 4 or 2 pixels with one copy.
struct ByteExpansion {
    int perByte = 0;
    std::vector<std::uint32_t> pixels;  // 256 x perByte

    explicit ByteExpansion(const Layout& L) {
        if (L.bpp > 4)
            return;
        perByte = 8 / L.bpp;
        pixels.resize(256 * std::size_t(perByte));
        const unsigned mask = (1u << L.bpp) - 1;
        for (unsigned b = 0; b < 256; ++b)
            for (int i = 0; i < perByte; ++i)
                pixels[b * unsigned(perByte) + unsigned(i)] = L.palette[(b >> (8 - L.bpp * (i + 1))) & mask];
    }
};

// The row functions read the file and write the picture: never the same memory.
#if defined(__GNUC__) || defined(_MSC_VER)
#define BMP_RESTRICT __restrict
#else
#define BMP_RESTRICT
#endif

// Four little-endian bytes; one load on little-endian hosts.
std::uint32_t load32(const std::uint8_t* p) {
    if constexpr (std::endian::native != std::endian::little)
        return rd32(p);
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void rowIndexed(const Layout& L, const ByteExpansion& e, const std::uint8_t* BMP_RESTRICT s,
                std::uint32_t* BMP_RESTRICT d, std::uint32_t n) {
    if (L.bpp == 8) {
        const std::uint32_t* BMP_RESTRICT pal = L.palette.data();
        std::uint32_t x = 0;
        for (; x + 4 <= n; x += 4) {
            const std::uint32_t v = load32(s + x);
            d[x] = pal[v & 255];
            d[x + 1] = pal[(v >> 8) & 255];
            d[x + 2] = pal[(v >> 16) & 255];
            d[x + 3] = pal[v >> 24];
        }
        for (; x < n; ++x)
            d[x] = pal[s[x]];
        return;
    }
    const std::uint32_t k = std::uint32_t(e.perByte);
    std::uint32_t x = 0;
    for (; x + k <= n; x += k, ++s)
        std::memcpy(d + x, &e.pixels[std::size_t{*s} * k], k * 4);
    if (x < n)
        std::memcpy(d + x, &e.pixels[std::size_t{*s} * k], (n - x) * 4);
}

struct BitFields {
    Channel r, g, b;
    bool standard32 = false;  // 8-8-8 at the usual places: a copy
};

void rowDirect(const Layout& L, const BitFields& f, const std::uint8_t* BMP_RESTRICT s,
               std::uint32_t* BMP_RESTRICT d, std::uint32_t n) {
    switch (L.bpp) {
    case 24: {
        std::uint32_t x = 0;
        for (; x + 4 <= n; x += 4, s += 12) {  // four pixels from three words
            const std::uint32_t w0 = load32(s), w1 = load32(s + 4), w2 = load32(s + 8);
            d[x] = kBlack | w0;
            d[x + 1] = kBlack | w0 >> 24 | w1 << 8;
            d[x + 2] = kBlack | w1 >> 16 | w2 << 16;
            d[x + 3] = kBlack | w2 >> 8;
        }
        for (; x < n; ++x, s += 3)
            d[x] = rgb(s[2], s[1], s[0]);
        break;
    }
    case 32:
        if (f.standard32) {
            for (std::uint32_t x = 0; x < n; ++x)
                d[x] = load32(s + 4 * std::size_t{x}) | kBlack;
        } else {
            for (std::uint32_t x = 0; x < n; ++x, s += 4) {
                const std::uint32_t px = rd32(s);
                d[x] = rgb(f.r(px), f.g(px), f.b(px));
            }
        }
        break;
    case 16:
        for (std::uint32_t x = 0; x < n; ++x, s += 2) {
            const std::uint32_t px = rd16(s);
            d[x] = rgb(f.r(px), f.g(px), f.b(px));
        }
        break;
    }
}

Status decodeUncompressed(const Layout& L, Image& out) {
    BitFields f;
    if (L.bpp == 16 || L.bpp == 32) {
        if (!f.r.init(L.masks[0]) || !f.g.init(L.masks[1]) || !f.b.init(L.masks[2]))
            return Status::NotValid;
        f.standard32 = L.bpp == 32 && L.masks[0] == 0xFF0000 && L.masks[1] == 0xFF00 && L.masks[2] == 0xFF;
    }
    const ByteExpansion expansion(L);
    const std::uint64_t stride = (std::uint64_t{L.width} * L.bpp + 31) / 32 * 4;
    out = Image(L.width, L.height);
    for (std::uint32_t r = 0; r < L.height; ++r) {
        std::uint32_t* d = out.row(L.topDown ? r : L.height - 1 - r);
        const std::uint64_t at = std::uint64_t{r} * stride;
        std::uint32_t n = 0;  // whole pixels that the file holds for this row
        if (at < L.available)
            n = static_cast<std::uint32_t>(std::min<std::uint64_t>(L.width, (L.available - at) * 8 / L.bpp));
        if (n) {
            const std::uint8_t* s = L.pixels + at;
            if (L.bpp <= 8)
                rowIndexed(L, expansion, s, d, n);
            else
                rowDirect(L, f, s, d, n);
        }
        std::fill(d + n, d + L.width, kBlack);
    }
    return Status::Ok;
}

// Run-length encoded pictures --------------------------------------------
// Runs and literal groups that pass the right edge are cut off there; a delta
// or line end that passes the top ends the picture; pixels never written are
// black, and so is whatever a short file leaves out. The stream only moves
// forward, so the pixels it skips are filled as it goes: each written once.

// Runs are short (tens of pixels): whole blocks of eight stores, and no tail
// loop where the row has room; what a block writes past the run lies ahead in
// the same row, so later runs or the black fill write it again.
void fillRun(std::uint32_t* BMP_RESTRICT d, std::uint64_t n, std::uint64_t room, std::uint32_t v) {
    std::uint64_t i = 0;
    if ((n + 7) / 8 * 8 <= room) {
        for (; i < n; i += 8)
            for (int k = 0; k < 8; ++k)
                d[i + std::uint64_t(k)] = v;
        return;
    }
    for (; i < n; ++i)
        d[i] = v;
}

class RleCanvas {
public:
    RleCanvas(Image& out, std::uint32_t w, std::uint32_t h) : out_(out), w_(w), h_(h) {}

    // Fills black up to row y (from the bottom), column x.
    void fillTo(std::uint32_t y, std::uint64_t x) {
        const std::uint32_t col = static_cast<std::uint32_t>(std::min<std::uint64_t>(x, w_));
        while (cy_ < y && cy_ < h_) {
            std::uint32_t* d = row(cy_);
            std::fill(d + cx_, d + w_, kBlack);
            ++cy_;
            cx_ = 0;
        }
        if (cy_ == y && cy_ < h_ && cx_ < col) {
            std::uint32_t* d = row(cy_);
            std::fill(d + cx_, d + col, kBlack);
            cx_ = col;
        }
    }
    // The pixels [x, end) of row y, end clipped to the width; nullptr when none show.
    std::uint32_t* span(std::uint32_t y, std::uint64_t x, std::uint64_t& end) {
        end = std::min<std::uint64_t>(end, w_);
        if (x >= end)
            return nullptr;
        fillTo(y, x);
        cx_ = static_cast<std::uint32_t>(end);
        return row(y);
    }
    void finish() { fillTo(h_, 0); }

private:
    std::uint32_t* row(std::uint32_t y) { return out_.row(h_ - 1 - y); }
    Image& out_;
    std::uint32_t w_, h_;
    std::uint32_t cy_ = 0, cx_ = 0;
};

Status decodeRle(const Layout& L, Image& out) {
    out = Image(L.width, L.height);
    RleCanvas canvas(out, L.width, L.height);
    const std::uint8_t* s = L.pixels;
    const std::size_t n = L.available;
    std::size_t i = 0;
    std::uint64_t x = 0;  // wide enough for any number of runs without a line end
    std::uint32_t y = 0;  // rows from the bottom
    const auto& pal = L.palette;

    while (i + 2 <= n && y < L.height) {
        const std::uint32_t count = s[i], code = s[i + 1];
        if (count > 0) {
            std::uint64_t end = x + count;
            if (L.compression == Compression::Rle24) {
                if (i + 4 > n)
                    break;
                if (std::uint32_t* d = canvas.span(y, x, end))
                    fillRun(d + x, end - x, L.width - x, rgb(s[i + 3], s[i + 2], s[i + 1]));
                i += 4;
            } else if (L.compression == Compression::Rle8) {
                if (std::uint32_t* d = canvas.span(y, x, end))
                    fillRun(d + x, end - x, L.width - x, pal[code]);
                i += 2;
            } else {
                const std::uint32_t c[2] = {pal[code >> 4], pal[code & 15]};
                if (std::uint32_t* d = canvas.span(y, x, end))
                    for (std::uint64_t k = x; k < end; ++k)
                        d[k] = c[(k - x) & 1];
                i += 2;
            }
            x += count;
            continue;
        }
        i += 2;
        if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            break;
        } else if (code == 2) {  // delta
            if (i + 2 > n)
                break;
            x += s[i];
            y += s[i + 1];  // cannot wrap: y < height <= 2^26 before it
            i += 2;
        } else {  // a literal group of `code` pixels, padded to 16 bits
            std::size_t bytes;
            if (L.compression == Compression::Rle8)
                bytes = code;
            else if (L.compression == Compression::Rle4)
                bytes = (code + 1) / 2;
            else
                bytes = std::size_t{code} * 3;
            const std::size_t have = std::min(bytes, n - i);
            // The pixels that the file holds: all of them, or those before it ends.
            std::uint64_t whole = L.compression == Compression::Rle8   ? have
                                  : L.compression == Compression::Rle4 ? std::min<std::uint64_t>(code, have * 2)
                                                                       : have / 3;
            std::uint64_t end = x + whole;
            const std::uint8_t* p = s + i;
            if (std::uint32_t* d = canvas.span(y, x, end)) {
                for (std::uint64_t k = 0; x + k < end; ++k) {
                    if (L.compression == Compression::Rle8)
                        d[x + k] = pal[p[k]];
                    else if (L.compression == Compression::Rle4)
                        d[x + k] = pal[k & 1 ? p[k / 2] & 15 : p[k / 2] >> 4];
                    else
                        d[x + k] = rgb(p[3 * k + 2], p[3 * k + 1], p[3 * k]);
                }
            }
            if (have < bytes)
                break;  // the file ends inside the group
            x += code;
            i += bytes + (bytes & 1);
        }
    }
    canvas.finish();
    return Status::Ok;
}

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

}  // namespace

Result decode(const std::uint8_t* data, std::size_t size) {
    Result result;
    if (size == 0)
        return result;  // an empty picture
    Layout L;
    result.status = parse(data, size, L);
    if (result.status != Status::Ok)
        return result;
    if (L.compression == Compression::None || L.compression == Compression::BitFields)
        result.status = decodeUncompressed(L, result.image);
    else
        result.status = decodeRle(L, result.image);
    if (result.status != Status::Ok)
        result.image = Image();
    return result;
}

std::vector<std::uint8_t> encode24(std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels) {
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * height;
    std::vector<std::uint8_t> v;
    v.reserve(54 + dataSize);
    v.push_back('B');
    v.push_back('M');
    put32(v, 54 + dataSize);
    put32(v, 0);
    put32(v, 54);
    put32(v, 40);
    put32(v, width);
    put32(v, height);
    put16(v, 1);
    put16(v, 24);
    put32(v, 0);
    put32(v, dataSize);
    put32(v, 3780);  // 96 dots per inch
    put32(v, 3780);
    put32(v, 0);
    put32(v, 0);
    for (std::uint32_t r = 0; r < height; ++r) {
        const std::uint32_t* src = pixels + std::size_t{height - 1 - r} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            v.push_back(static_cast<std::uint8_t>(src[x]));
            v.push_back(static_cast<std::uint8_t>(src[x] >> 8));
            v.push_back(static_cast<std::uint8_t>(src[x] >> 16));
        }
        for (std::uint32_t p = width * 3; p < stride; ++p)
            v.push_back(0);
    }
    return v;
}

}  // namespace bmp
