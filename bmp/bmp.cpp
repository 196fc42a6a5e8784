#include "bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace bmp {

std::size_t MemorySource::read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset >= size_)
        return 0;
    const std::size_t got = std::min<std::uint64_t>(n, size_ - offset);
    std::memcpy(dst, data_ + offset, got);
    return got;
}

void Image::Free::operator()(std::uint32_t* p) const { std::free(p); }

Image::Image(std::uint32_t width, std::uint32_t height, std::uint32_t storedWidth, std::uint32_t storedHeight)
    : width_(width), height_(height), storedWidth_(storedWidth), storedHeight_(storedHeight) {
    const std::uint64_t count = std::uint64_t{storedWidth} * storedHeight;
    if (count > std::numeric_limits<std::size_t>::max() / 4)
        throw std::bad_alloc();
    // malloc rather than new[]: the pixels are written before they are read,
    // so nothing is initialised twice.
    void* p = std::malloc(count ? static_cast<std::size_t>(count) * 4 : 4);
    if (!p)
        throw std::bad_alloc();
    pixels_.reset(static_cast<std::uint32_t*>(p));
}

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
// Offsets past this lie past the end of any file.
constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 62;

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t rd32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kBlack | r << 16 | g << 8 | b; }

// Four little-endian bytes; one load on little-endian hosts.
std::uint32_t load32(const std::uint8_t* p) {
    if constexpr (std::endian::native != std::endian::little)
        return rd32(p);
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Random access to the file: bytes in place when it lies in memory, otherwise
// through one buffer that is refilled as the reads move on.
class Window {
public:
    explicit Window(Source& s) : src_(s), mem_(s.data()), memSize_(mem_ ? s.size() : 0) {}
    bool inMemory() const { return mem_ != nullptr; }

    // The bytes [off, off + n): a pointer to them and how many of them the file
    // holds. `ahead` asks for more to be read at once, for the reads to come.
    const std::uint8_t* at(std::uint64_t off, std::size_t n, std::size_t& got, std::size_t ahead = 0) {
        got = 0;
        if (off >= kMaxOffset)
            return nullptr;
        if (mem_) {
            if (off >= memSize_)
                return nullptr;
            got = static_cast<std::size_t>(std::min<std::uint64_t>(n, memSize_ - off));
            return mem_ + off;
        }
        if (off >= bufOff_ && off - bufOff_ + n <= bufLen_) {
            got = n;
            return buf_.data() + (off - bufOff_);
        }
        const std::size_t want = std::max(n, ahead);
        if (buf_.size() < want)
            buf_.resize(want);
        bufOff_ = off;
        bufLen_ = src_.read(off, buf_.data(), want);
        got = std::min(n, bufLen_);
        return buf_.data();
    }

private:
    Source& src_;
    const std::uint8_t* mem_;
    std::uint64_t memSize_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t bufOff_ = 0;
    std::size_t bufLen_ = 0;
};

// A forward-only stream over the file from an offset, for run-length data.
class Stream {
public:
    Stream(Source& s, std::uint64_t start) : src_(s), pos_(start) {
        if (const std::uint8_t* m = s.data()) {
            whole_ = true;
            if (start < s.size()) {
                p_ = m + start;
                end_ = m + s.size();
            }
        }
    }
    // At least n bytes ahead (n is small), unless the file ends first.
    bool ensure(std::size_t n) { return available() >= n || refill(n); }
    std::size_t available() const { return std::size_t(end_ - p_); }
    const std::uint8_t* ptr() const { return p_; }
    void advance(std::size_t n) {
        p_ += n;
        pos_ += n;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    // Keeps the bytes not yet used at the front, then reads on behind them.
    bool refill(std::size_t n) {
        if (whole_ || ended_)
            return false;
        const std::size_t keep = available();
        if (buf_.empty())
            buf_.resize(kChunk);
        if (keep)
            std::memmove(buf_.data(), p_, keep);
        const std::uint64_t at = pos_ + keep;
        const std::size_t got = at < kMaxOffset ? src_.read(at, buf_.data() + keep, kChunk - keep) : 0;
        p_ = buf_.data();
        end_ = p_ + keep + got;
        ended_ = got == 0;
        return available() >= n;
    }

    Source& src_;
    std::uint64_t pos_;  // the file offset of p_
    std::vector<std::uint8_t> buf_;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool whole_ = false;  // the file lies in memory: nothing to read
    bool ended_ = false;
};

enum class Compression { None, Rle8, Rle4, Rle24, BitFields };

// One colour channel of a bit-field pixel, scaled to 8 bits by rounding
// value * 255 / max.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::vector<std::uint8_t> lut;  // for channels of up to 16 bits

    // A mask of one run of bits (the headers refuse any other).
    void init(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        if (std::popcount(v) <= 16) {
            lut.resize(std::size_t{v} + 1);
            for (std::uint32_t i = 0; i <= v; ++i)
                lut[i] = static_cast<std::uint8_t>((std::uint64_t{i} * 255 + v / 2) / v);
        }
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
    std::uint64_t pixels = 0;  // file offset of the pixel data
};

// Little-endian fields of a run of bytes read from the file: every field is
// checked against what the file held there.
class Fields {
public:
    Fields(const std::uint8_t* p, std::size_t size) : p_(p), size_(size) {}
    bool has(std::size_t n) const { return size_ >= n; }
    std::uint16_t u16(std::size_t at) const { return at + 2 <= size_ ? rd16(p_ + at) : 0; }
    std::uint32_t u32(std::size_t at) const { return at + 4 <= size_ ? rd32(p_ + at) : 0; }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    const std::uint8_t* bytes() const { return p_; }

private:
    const std::uint8_t* p_;
    std::size_t size_;
};

// The headers, part by part. Each part reads what it needs through the window
// and says why it refuses the file, if it does.
class Headers {
public:
    Headers(Window& file, Layout& L) : file_(file), L_(L) {}
    Reason reason = Reason::None;

    Status parse() {
        Status s = fileHeader();
        if (s == Status::Ok)
            s = infoHeader();
        if (s == Status::Ok)
            s = compression();
        if (s == Status::Ok)
            s = masks();
        if (s == Status::Ok)
            s = palette();
        if (s == Status::Ok)  // the offset is honoured, gaps included, unless it points back into the headers
            L_.pixels = offBits_ >= pos_ ? offBits_ : pos_;
        return s;
    }

private:
    Status refuse(Status s, Reason r) {
        reason = r;
        return s;
    }
    Fields read(std::uint64_t off, std::size_t n, std::size_t ahead = 0) {
        std::size_t got = 0;
        const std::uint8_t* p = file_.at(off, n, got, ahead);
        return Fields(p, got);
    }

    // 14 bytes: the signature, and where the pixels start.
    Status fileHeader() {
        const Fields f = read(0, 14, 64 * 1024);  // most files keep headers and palette in their first kilobytes
        if (!f.has(14))
            return refuse(Status::StreamRead, Reason::ShortFileHeader);
        if (f.bytes()[0] != 'B' || f.bytes()[1] != 'M')
            return refuse(Status::NotValid, Reason::Signature);
        offBits_ = f.u32(10);
        return Status::Ok;
    }

    // The information header: OS/2 1.x (12 bytes), Windows (40, 52, 56, 108 or
    // 124 bytes) or OS/2 2.x (16 to 64 bytes).
    Status infoHeader() {
        const Fields sizeField = read(14, 4);
        if (!sizeField.has(4))
            return refuse(Status::StreamRead, Reason::ShortInfoHeader);
        hs_ = sizeField.u32(0);
        core_ = hs_ == 12;
        windows_ = hs_ == 40 || hs_ == 52 || hs_ == 56 || hs_ == 108 || hs_ == 124;
        os2v2_ = !windows_ && hs_ >= 16 && hs_ <= 64;
        if (!core_ && !windows_ && !os2v2_)
            return refuse(Status::NotValid, Reason::HeaderSize);
        const Fields h = read(14, hs_);
        if (!h.has(hs_))
            return refuse(Status::StreamRead, Reason::ShortInfoHeader);
        std::int64_t width, height;
        unsigned planes;
        if (core_) {
            width = h.u16(4);
            height = h.u16(6);
            planes = h.u16(8);
            bpp_ = h.u16(10);
        } else {
            width = h.i32(4);
            height = h.i32(8);
            planes = h.u16(12);
            bpp_ = h.u16(14);
            if (hs_ >= 20)
                compression_ = h.u32(16);
            if (hs_ >= 36)
                clrUsed_ = h.u32(32);
            if (hs_ >= 52)  // masks inside a larger header
                for (int i = 0; i < 3; ++i)
                    headerMasks_[i] = h.u32(40 + 4 * std::size_t(i));
        }
        if (planes != 1)
            return refuse(Status::NotValid, Reason::Planes);
        if (width <= 0 || height == 0)
            return refuse(Status::NotValid, Reason::Size);
        L_.topDown = height < 0;
        if (L_.topDown)
            height = -height;  // at most 2^31: fits the unsigned field
        if (bpp_ != 1 && bpp_ != 2 && bpp_ != 4 && bpp_ != 8 && bpp_ != 16 && bpp_ != 24 && bpp_ != 32)
            return refuse(Status::NotValid, Reason::BitCount);
        L_.width = static_cast<std::uint32_t>(width);
        L_.height = static_cast<std::uint32_t>(height);
        L_.bpp = static_cast<int>(bpp_);
        pos_ = 14 + std::uint64_t{hs_};
        return Status::Ok;
    }

    // What the compression field names, and whether it fits the depth.
    Status compression() {
        switch (compression_) {
        case 0: L_.compression = Compression::None; break;
        case 1: L_.compression = Compression::Rle8; break;
        case 2: L_.compression = Compression::Rle4; break;
        case 3:
            if (os2v2_)
                return refuse(Status::NotValid, Reason::Compression);  // OS/2 Huffman 1D
            L_.compression = Compression::BitFields;
            maskBytes_ = hs_ == 40 ? 12 : 0;
            break;
        case 4:
            if (!os2v2_)
                return refuse(Status::NotValid, Reason::Compression);  // embedded JPEG
            L_.compression = Compression::Rle24;
            break;
        case 6:  // bit fields with an alpha mask, which is not drawn
            if (!windows_)
                return refuse(Status::NotValid, Reason::Compression);
            L_.compression = Compression::BitFields;
            maskBytes_ = hs_ == 40 ? 16 : 0;
            break;
        default: return refuse(Status::NotValid, Reason::Compression);  // embedded PNG, CMYK and the like
        }
        const bool fits = L_.compression == Compression::Rle8        ? bpp_ == 8
                          : L_.compression == Compression::Rle4      ? bpp_ == 4
                          : L_.compression == Compression::Rle24     ? bpp_ == 24
                          : L_.compression == Compression::BitFields ? bpp_ == 16 || bpp_ == 32
                                                                     : true;
        if (!fits)
            return refuse(Status::NotValid, Reason::CompressionDepth);
        if (L_.topDown && L_.compression != Compression::None && L_.compression != Compression::BitFields)
            return refuse(Status::NotValid, Reason::TopDownCompressed);  // compressed pictures are always bottom-up
        return Status::Ok;
    }

    // The colour masks of 16 and 32 bits a pixel: given by the file for bit
    // fields (after a 40-byte header, or inside a larger one), else the usual ones.
    Status masks() {
        if (L_.compression == Compression::BitFields) {
            if (maskBytes_) {
                const Fields m = read(pos_, maskBytes_);
                if (!m.has(maskBytes_))
                    return refuse(Status::StreamRead, Reason::ShortMasks);
                for (int i = 0; i < 3; ++i)
                    L_.masks[i] = m.u32(4 * std::size_t(i));
                pos_ += maskBytes_;
            } else {
                for (int i = 0; i < 3; ++i)
                    L_.masks[i] = headerMasks_[i];
            }
        } else if (bpp_ == 16) {
            L_.masks[0] = 0x7C00;
            L_.masks[1] = 0x03E0;
            L_.masks[2] = 0x001F;
        } else if (bpp_ == 32) {
            L_.masks[0] = 0xFF0000;
            L_.masks[1] = 0xFF00;
            L_.masks[2] = 0xFF;
        }
        if (bpp_ == 16)
            for (auto& m : L_.masks)
                m &= 0xFFFF;
        for (std::uint32_t m : L_.masks)
            if (m != 0 && ((m >> std::countr_zero(m)) & ((m >> std::countr_zero(m)) + 1)) != 0)
                return refuse(Status::NotValid, Reason::Masks);  // not one run of bits
        return Status::Ok;
    }

    // The colour table of 1 to 8 bits a pixel: as many entries as the depth
    // allows, fewer where the header says so or the pixels start sooner.
    Status palette() {
        L_.palette.fill(kBlack);  // indices past the table are black
        if (bpp_ > 8)
            return Status::Ok;
        const unsigned entry = core_ ? 3 : 4;
        std::uint64_t count = 1u << bpp_;
        if (clrUsed_ != 0)
            count = std::min<std::uint64_t>(count, clrUsed_);
        if (offBits_ > pos_)
            count = std::min<std::uint64_t>(count, (offBits_ - pos_) / entry);
        const std::size_t bytes = static_cast<std::size_t>(count * entry);
        const Fields t = read(pos_, bytes);
        if (!t.has(bytes))
            return refuse(Status::StreamRead, Reason::ShortPalette);
        const std::uint8_t* e = t.bytes();
        for (std::uint64_t i = 0; i < count; ++i, e += entry)
            L_.palette[i] = rgb(e[2], e[1], e[0]);
        pos_ += bytes;
        return Status::Ok;
    }

    Window& file_;
    Layout& L_;
    std::uint32_t offBits_ = 0, hs_ = 0, compression_ = 0, clrUsed_ = 0, maskBytes_ = 0;
    std::uint32_t headerMasks_[3] = {0, 0, 0};
    unsigned bpp_ = 0;
    bool core_ = false, windows_ = false, os2v2_ = false;
    std::uint64_t pos_ = 0;  // where the headers' next part begins
};

// Uncompressed rows ------------------------------------------------------

// The row functions read the file and write the picture: never the same memory.
#if defined(__GNUC__) || defined(_MSC_VER)
#define BMP_RESTRICT __restrict
#else
#define BMP_RESTRICT
#endif

// For 1, 2 and 4 bits a pixel: the pixels of every possible byte, so that a
// byte becomes its 8, 4 or 2 pixels with one fixed-size copy.
template <int Bpp>
struct Expansion {
    static constexpr int kPerByte = 8 / Bpp;
    std::array<std::uint32_t, 256 * kPerByte> pixels;

    explicit Expansion(const std::array<std::uint32_t, 256>& palette) {
        constexpr unsigned mask = (1u << Bpp) - 1;
        for (unsigned b = 0; b < 256; ++b)
            for (int i = 0; i < kPerByte; ++i)
                pixels[b * kPerByte + unsigned(i)] = palette[(b >> (8 - Bpp * (i + 1))) & mask];
    }
    void row(const std::uint8_t* BMP_RESTRICT s, std::uint32_t* BMP_RESTRICT d, std::uint32_t n) const {
        std::uint32_t x = 0;
        for (; x + kPerByte <= n; x += kPerByte, ++s)
            std::memcpy(d + x, &pixels[std::size_t{*s} * kPerByte], kPerByte * 4);
        for (int i = 0; x < n; ++x, ++i)
            d[x] = pixels[std::size_t{*s} * kPerByte + unsigned(i)];
    }
};

// A plain loop: compilers turn it into scalar lookups with wide stores, faster
// than any unrolling by hand.
void row8(const std::uint32_t* BMP_RESTRICT pal, const std::uint8_t* BMP_RESTRICT s, std::uint32_t* BMP_RESTRICT d,
          std::uint32_t n) {
    for (std::uint32_t x = 0; x < n; ++x)
        d[x] = pal[s[x]];
}

void row24(const std::uint8_t* BMP_RESTRICT s, std::uint32_t* BMP_RESTRICT d, std::uint32_t n) {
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
}

struct BitFields {
    Channel r, g, b;
    bool standard32 = false;  // 8-8-8 at the usual places: a copy
};

void rowDirect(int bpp, const BitFields& f, const std::uint8_t* BMP_RESTRICT s, std::uint32_t* BMP_RESTRICT d,
               std::uint32_t n) {
    if (bpp == 32) {
        if (f.standard32) {
            for (std::uint32_t x = 0; x < n; ++x)
                d[x] = load32(s + 4 * std::size_t{x}) | kBlack;
        } else {
            for (std::uint32_t x = 0; x < n; ++x, s += 4) {
                const std::uint32_t px = rd32(s);
                d[x] = rgb(f.r(px), f.g(px), f.b(px));
            }
        }
        return;
    }
    for (std::uint32_t x = 0; x < n; ++x, s += 2) {  // 16 bits
        const std::uint32_t px = rd16(s);
        d[x] = rgb(f.r(px), f.g(px), f.b(px));
    }
}

void decodeUncompressed(Window& file, const Layout& L, Image& out) {
    BitFields f;
    if (L.bpp == 16 || L.bpp == 32) {
        f.r.init(L.masks[0]);
        f.g.init(L.masks[1]);
        f.b.init(L.masks[2]);
        f.standard32 = L.bpp == 32 && L.masks[0] == 0xFF0000 && L.masks[1] == 0xFF00 && L.masks[2] == 0xFF;
    }
    std::unique_ptr<Expansion<1>> e1;
    std::unique_ptr<Expansion<2>> e2;
    std::unique_ptr<Expansion<4>> e4;
    if (L.bpp == 1)
        e1 = std::make_unique<Expansion<1>>(L.palette);
    else if (L.bpp == 2)
        e2 = std::make_unique<Expansion<2>>(L.palette);
    else if (L.bpp == 4)
        e4 = std::make_unique<Expansion<4>>(L.palette);

    const std::uint32_t sw = out.storedWidth(), sh = out.storedHeight();
    const std::uint64_t stride = (std::uint64_t{L.width} * unsigned(L.bpp) + 31) / 32 * 4;
    const std::size_t need = static_cast<std::size_t>((std::uint64_t{sw} * unsigned(L.bpp) + 7) / 8);
    // Rows that lie close together are read in one go; far apart, one by one
    // (here a read costs about as much as copying 8 KiB more).
    const bool together = stride <= need + 8192;
    const std::uint64_t firstRow = L.topDown ? 0 : L.height - sh;
    // The kept rows are the first of a top-down picture, the last of a bottom-up
    // one. They are read in file order, so that reads ahead serve the next rows;
    // from memory, in the picture's order, so that the writes run forward.
    const bool fileOrder = !file.inMemory() && !L.topDown;
    for (std::uint32_t i = 0; i < sh; ++i) {
        const std::uint32_t k = fileOrder || L.topDown ? i : sh - 1 - i;  // the row's place among the kept, in the file
        const std::uint64_t fileRow = firstRow + k;
        std::uint32_t* d = out.row(L.topDown ? k : sh - 1 - k);
        std::uint32_t n = 0;  // whole pixels that the file holds for this row
        if (fileRow <= (kMaxOffset - L.pixels) / stride) {
            const std::uint64_t off = L.pixels + fileRow * stride;
            const std::size_t ahead =
                together ? static_cast<std::size_t>(std::min<std::uint64_t>((sh - i - 1) * stride + need, 256 * 1024))
                         : 0;
            std::size_t got = 0;
            const std::uint8_t* s = file.at(off, need, got, ahead);
            n = static_cast<std::uint32_t>(std::min<std::uint64_t>(sw, std::uint64_t{got} * 8 / unsigned(L.bpp)));
            if (n) {
                switch (L.bpp) {
                case 1: e1->row(s, d, n); break;
                case 2: e2->row(s, d, n); break;
                case 4: e4->row(s, d, n); break;
                case 8: row8(L.palette.data(), s, d, n); break;
                case 24: row24(s, d, n); break;
                default: rowDirect(L.bpp, f, s, d, n); break;
                }
            }
        }
        std::fill(d + n, d + sw, kBlack);
    }
}

// Run-length encoded pictures --------------------------------------------
// Runs and literal groups that pass the right edge are cut off there; a delta
// or line end that passes the top ends the picture; pixels never written are
// black, and so is whatever a short file leaves out. The whole stream is
// parsed, but only the kept corner is stored. The stream only moves forward,
// so the pixels it skips are filled as it goes: each written once.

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

// The kept corner of a picture written bottom-up; rows are counted from the
// bottom of the whole picture.
class RleCanvas {
public:
    RleCanvas(Image& out, std::uint32_t height)
        : out_(out), w_(out.storedWidth()), h_(height), y0_(height - out.storedHeight()), cy_(y0_) {}

    // Fills black up to row y, column x.
    void fillTo(std::uint64_t y, std::uint64_t x) {
        while (cy_ < y && cy_ < h_) {
            std::uint32_t* d = row(cy_);
            std::fill(d + cx_, d + w_, kBlack);
            ++cy_;
            cx_ = 0;
        }
        const std::uint32_t col = static_cast<std::uint32_t>(std::min<std::uint64_t>(x, w_));
        if (cy_ == y && cy_ < h_ && cx_ < col) {
            std::uint32_t* d = row(cy_);
            std::fill(d + cx_, d + col, kBlack);
            cx_ = col;
        }
    }
    // Row y's pixels [x, end), end cut to the kept width; nullptr when none is kept.
    std::uint32_t* span(std::uint64_t y, std::uint64_t x, std::uint64_t& end) {
        end = std::min<std::uint64_t>(end, w_);
        if (y < y0_ || x >= end)
            return nullptr;
        fillTo(y, x);
        cx_ = static_cast<std::uint32_t>(end);
        return row(static_cast<std::uint32_t>(y));
    }
    void finish() { fillTo(h_, 0); }
    std::uint32_t width() const { return w_; }

private:
    std::uint32_t* row(std::uint32_t y) { return out_.row(h_ - 1 - y); }
    Image& out_;
    std::uint32_t w_, h_, y0_;
    std::uint32_t cy_, cx_ = 0;
};

// The bytes of a literal group of n pixels, and with its padding to 16 bits.
std::size_t literalBytes(Compression c, std::uint32_t n) {
    return c == Compression::Rle8 ? n : c == Compression::Rle4 ? (n + 1) / 2 : std::size_t{n} * 3;
}

// Rows below the kept corner: followed code by code, nothing stored. False
// where the picture ends before row `until`.
bool skipRows(Stream& s, Compression c, std::uint64_t& x, std::uint64_t& y, std::uint64_t until) {
    const std::size_t run = c == Compression::Rle24 ? 4 : 2;
    while (y < until) {
        if (!s.ensure(run) && !s.ensure(2))
            return false;
        const std::uint8_t* p = s.ptr();
        if (p[0]) {
            if (s.available() < run)
                return false;
            x += p[0];
            s.advance(run);
            continue;
        }
        const std::uint32_t code = p[1];
        s.advance(2);
        if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return false;
        } else if (code == 2) {
            if (!s.ensure(2))
                return false;
            x += s.ptr()[0];
            y += s.ptr()[1];
            s.advance(2);
        } else {
            const std::size_t bytes = literalBytes(c, code), padded = bytes + (bytes & 1);
            if (!s.ensure(bytes))
                return false;
            x += code;
            s.advance(std::min(padded, s.available()));
        }
    }
    return true;
}

void decodeRle(Source& src, const Layout& L, Image& out) {
    RleCanvas canvas(out, L.height);
    Stream s(src, L.pixels);
    std::uint64_t x = 0;  // wide enough for any number of runs without a line end
    std::uint64_t y = 0;  // rows from the bottom
    const auto& pal = L.palette;
    const std::uint64_t room = canvas.width();
    if (!skipRows(s, L.compression, x, y, L.height - out.storedHeight())) {
        canvas.finish();
        return;
    }

    while (y < L.height && s.ensure(2)) {
        const std::uint8_t* p = s.ptr();
        const std::uint32_t count = p[0], code = p[1];
        if (count > 0) {
            std::uint64_t end = x + count;
            if (L.compression == Compression::Rle24) {
                if (!s.ensure(4))
                    break;
                p = s.ptr();
                if (std::uint32_t* d = canvas.span(y, x, end))
                    fillRun(d + x, end - x, room - x, rgb(p[3], p[2], p[1]));
                s.advance(4);
            } else if (L.compression == Compression::Rle8) {
                if (std::uint32_t* d = canvas.span(y, x, end))
                    fillRun(d + x, end - x, room - x, pal[code]);
                s.advance(2);
            } else {
                const std::uint32_t c[2] = {pal[code >> 4], pal[code & 15]};
                if (std::uint32_t* d = canvas.span(y, x, end))
                    for (std::uint64_t k = x; k < end; ++k)
                        d[k] = c[(k - x) & 1];
                s.advance(2);
            }
            x += count;
            continue;
        }
        s.advance(2);
        if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            break;
        } else if (code == 2) {  // delta
            if (!s.ensure(2))
                break;
            x += s.ptr()[0];
            y += s.ptr()[1];
            s.advance(2);
        } else {  // a literal group of `code` pixels, padded to 16 bits
            const std::size_t bytes = literalBytes(L.compression, code);
            const std::size_t padded = bytes + (bytes & 1);
            s.ensure(padded);
            const std::size_t have = std::min(bytes, s.available());
            // The pixels that the file holds: all of them, or those before it ends.
            const std::uint64_t whole = L.compression == Compression::Rle8   ? have
                                        : L.compression == Compression::Rle4 ? std::min<std::uint64_t>(code, have * 2)
                                                                             : have / 3;
            std::uint64_t end = x + whole;
            const std::uint8_t* q = s.ptr();
            if (std::uint32_t* d = canvas.span(y, x, end)) {
                for (std::uint64_t k = 0; x + k < end; ++k) {
                    if (L.compression == Compression::Rle8)
                        d[x + k] = pal[q[k]];
                    else if (L.compression == Compression::Rle4)
                        d[x + k] = pal[k & 1 ? q[k / 2] & 15 : q[k / 2] >> 4];
                    else
                        d[x + k] = rgb(q[3 * k + 2], q[3 * k + 1], q[3 * k]);
                }
            }
            if (have < bytes)
                break;  // the file ends inside the group
            x += code;
            s.advance(std::min(padded, s.available()));
        }
    }
    canvas.finish();
}

}  // namespace

Result decode(Source& file, Clip keep) {
    Result result;
    Window window(file);
    std::size_t got = 0;
    window.at(0, 1, got, 64 * 1024);
    if (got == 0)
        return result;  // an empty picture
    Layout L;
    Headers headers(window, L);
    result.status = headers.parse();
    result.reason = headers.reason;
    if (result.status != Status::Ok)
        return result;
    Image image(L.width, L.height, std::min(keep.width, L.width), std::min(keep.height, L.height));
    if (L.compression == Compression::None || L.compression == Compression::BitFields)
        decodeUncompressed(window, L, image);
    else
        decodeRle(file, L, image);
    result.image = std::move(image);
    return result;
}

Result decode(const std::uint8_t* data, std::size_t size, Clip keep) {
    MemorySource source(data, size);
    return decode(source, keep);
}

}  // namespace bmp
