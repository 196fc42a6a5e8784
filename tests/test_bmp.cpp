// The bitmap decoder: generated files that each show one rule, the corner
// that a clipped decode keeps and reads, files that change while they are
// read, and the public BMP Suite against its reference renderings.
#include "TestMain.h"

#include <bmp.h>
#include <bmpfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
// GCC 14 takes a transparency key that stb reads only where it has set it
// for one that may be unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb_image.h>
#pragma GCC diagnostic pop

using bmpfile::bytes;
using bmpfile::File;
using Bytes = bmpfile::Bytes;
using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBB, top-down

namespace {

const Pixels kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
                         0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0x808080, 0xC0C0C0};
unsigned indexAt(int x, int y, int colours) { return unsigned((x + 3 * y) % colours); }

// The test picture: w x h pixels, each a colour of the palette chosen by its place.
Pixels picture(int w, int h, int colours) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(kPalette[indexAt(x, y, colours)]);
    return p;
}
Bytes indexedRows(int w, int h, unsigned bpp, int colours, bool topDown = false) {
    return bmpfile::indexedRows(w, h, bpp, [&](int x, int y) { return indexAt(x, y, colours); }, topDown);
}
Bytes directRows(const Pixels& p, int w, int h, int bytesPerPixel, bool topDown,
                 const std::function<std::uint32_t(std::uint32_t)>& encode) {
    return bmpfile::directRows(w, h, bytesPerPixel, [&](int x, int y) { return encode(p[std::size_t(y * w + x)]); },
                               topDown);
}
std::uint32_t asBgr(std::uint32_t c) { return c; }
std::uint32_t as565(std::uint32_t c) { return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31); }
std::uint32_t as555(std::uint32_t c) { return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }
Pixels solid(int w, int h, std::uint32_t c) { return Pixels(std::size_t(w) * h, c); }

std::string hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06x", v);
    return b;
}

// The first stored pixel that differs from `want` (w wide), or "".
std::string mismatch(const bmp::Image& img, const Pixels& want, int w) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto x = std::uint32_t(i % std::size_t(w)), y = std::uint32_t(i / std::size_t(w));
        if (x >= img.storedWidth() || y >= img.storedHeight())
            continue;
        const std::uint32_t got = img.pixel(x, y);
        if (got >> 24 != 0xFF)
            return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is not opaque";
        if ((got & 0xFFFFFF) != want[i])
            return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(got & 0xFFFFFF) + ", not " +
                   hex(want[i]);
    }
    return {};
}

bmp::Result decodeBytes(const Bytes& b, bmp::Clip clip = {}) { return bmp::decode(b.data(), b.size(), clip); }

// A file made of its headers and then `size` bytes of pixel data, of which only
// what is asked for is ever made: a picture far larger than memory. Counts what
// is read.
class SparseFile final : public bmp::Source {
public:
    SparseFile(Bytes head, std::uint64_t pixelBytes, std::function<std::uint8_t(std::uint64_t)> byteAt)
        : head_(std::move(head)), size_(head_.size() + pixelBytes), byteAt_(std::move(byteAt)) {}
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        ++reads;
        largestRead = std::max(largestRead, n);
        if (offset >= size_)
            return 0;
        const std::size_t got = std::size_t(std::min<std::uint64_t>(n, size_ - offset));
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint64_t at = offset + i;
            dst[i] = at < head_.size() ? head_[std::size_t(at)] : byteAt_(at - head_.size());
        }
        bytesRead += got;
        return got;
    }
    std::uint64_t bytesRead = 0;
    std::size_t reads = 0, largestRead = 0;

private:
    Bytes head_;
    std::uint64_t size_;
    std::function<std::uint8_t(std::uint64_t)> byteAt_;
};

// A file in memory read through positioned reads only, which may grow or
// shrink between reads.
class ChangingFile final : public bmp::Source {
public:
    explicit ChangingFile(Bytes b) : bytes_(std::move(b)) {}
    std::function<void(Bytes&)> beforeRead;
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        if (beforeRead)
            beforeRead(bytes_);
        if (offset >= bytes_.size())
            return 0;
        const std::size_t got = std::size_t(std::min<std::uint64_t>(n, bytes_.size() - offset));
        std::memcpy(dst, bytes_.data() + offset, got);
        return got;
    }

private:
    Bytes bytes_;
};

struct Row {
    std::string name;
    Bytes file;
    int width, height;
    Pixels pixels;
};

std::vector<Row> decodableFiles() {
    std::vector<Row> rows;
    auto add = [&](std::string name, Bytes file, int w, int h, Pixels p) {
        rows.push_back({std::move(name), std::move(file), w, h, std::move(p)});
    };
    const int w = 5, h = 3;  // odd width: every depth needs row padding

    for (unsigned bpp : {1u, 2u, 4u, 8u}) {
        const int colours = std::min(1 << bpp, 16);
        File f;
        f.width = w;
        f.height = h;
        f.bpp = bpp;
        f.palette = Pixels(kPalette.begin(), kPalette.begin() + colours);
        f.pixels = indexedRows(w, h, bpp, colours);
        const std::string b = std::to_string(bpp) + " bits";
        add("40-byte header, " + b, f.bytes(), w, h, picture(w, h, colours));
        f.headerSize = 12;
        add("core header, " + b, f.bytes(), w, h, picture(w, h, colours));
        f.headerSize = 16;
        add("OS/2 16-byte header, " + b, f.bytes(), w, h, picture(w, h, colours));
        f.headerSize = 64;
        add("OS/2 64-byte header, " + b, f.bytes(), w, h, picture(w, h, colours));
        f.headerSize = 40;
        f.height = -h;
        f.pixels = indexedRows(w, h, bpp, colours, true);
        add("top-down, " + b, f.bytes(), w, h, picture(w, h, colours));
    }
    {
        // Wide enough for the long loops of every depth, with a tail.
        const int ww = 37;
        for (unsigned bpp : {1u, 2u, 4u, 8u}) {
            const int colours = std::min(1 << bpp, 16);
            File f;
            f.width = ww;
            f.height = 2;
            f.bpp = bpp;
            f.palette = Pixels(kPalette.begin(), kPalette.begin() + colours);
            f.pixels = indexedRows(ww, 2, bpp, colours);
            add("37 wide, " + std::to_string(bpp) + " bits", f.bytes(), ww, 2, picture(ww, 2, colours));
        }
    }
    const Pixels p = picture(w, h, 16);
    for (std::uint32_t hs : {12u, 40u, 52u, 56u, 108u, 124u}) {
        File f;
        f.headerSize = hs;
        f.width = w;
        f.height = h;
        f.pixels = directRows(p, w, h, 3, false, asBgr);
        add(std::to_string(hs) + "-byte header, 24 bits", f.bytes(), w, h, p);
    }
    {
        File f;
        f.width = w;
        f.height = h;
        f.bpp = 32;
        f.pixels = directRows(p, w, h, 4, false, [](std::uint32_t c) { return c | 0xAB000000u; });
        add("32 bits, the unused byte ignored", f.bytes(), w, h, p);
        f.height = -h;
        f.pixels = directRows(p, w, h, 4, true, asBgr);
        add("32 bits, top-down", f.bytes(), w, h, p);
    }
    {
        File f;
        f.width = w;
        f.height = -h;
        f.pixels = directRows(p, w, h, 3, true, asBgr);
        add("24 bits, top-down", f.bytes(), w, h, p);
    }
    // 16 bits: five bits a channel by default, scaled as round(v * 255 / 31).
    const Pixels coarse = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x848484};
    {
        File f;
        f.width = 6;
        f.height = 1;
        f.bpp = 16;
        f.pixels = directRows(coarse, 6, 1, 2, false, as555);
        add("16 bits, default 5-5-5", f.bytes(), 6, 1, coarse);
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.pixels = directRows(coarse, 6, 1, 2, false, as565);
        const Pixels fine = {0xFFFFFF, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0x848684};
        add("16 bits, 5-6-5 masks after the header", f.bytes(), 6, 1, fine);
        f.headerSize = 56;
        add("16 bits, 5-6-5 masks in a 56-byte header", f.bytes(), 6, 1, fine);
        // Four bits a channel, with an alpha mask that is not drawn.
        f.headerSize = 124;
        f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
        f.pixels = bytes({0x00, 0x0F, 0x7F, 0x05, 0, 0});  // red 15; then 5/7/15 with alpha 0
        f.width = 2;
        add("16 bits, 4-4-4-4 masks, alpha not drawn", f.bytes(), 2, 1, {0xFF0000, 0x5577FF});
    }
    {
        File f;  // more than 8 bits a channel: 10-10-10 with 2 bits of alpha
        f.width = 2;
        f.height = 1;
        f.bpp = 32;
        f.compression = 3;
        f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        Bytes px;
        bmpfile::put32(px, 0xC0000000u | 1023u << 20 | 512u << 10 | 0u);
        bmpfile::put32(px, 1023u);
        f.pixels = px;
        add("32 bits, 10-bit channels", f.bytes(), 2, 1, {0xFF8000, 0x0000FF});
        f.compression = 6;  // alpha bit fields: four masks after a 40-byte header
        f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
        add("32 bits, alpha bit fields after the header", f.bytes(), 2, 1, {0xFF8000, 0x0000FF});
        f.headerSize = 108;
        f.compression = 3;
        f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // red and blue swapped
        px.clear();
        bmpfile::put32(px, 0x80332211);
        bmpfile::put32(px, 0);
        f.pixels = px;
        add("32 bits, masks in a 108-byte header", f.bytes(), 2, 1, {0x112233, 0x000000});
    }
    {
        File f;  // a colour table shorter than the depth allows; indices past it are black
        f.width = 4;
        f.height = 1;
        f.bpp = 8;
        f.palette = {0x102030, 0x405060};
        f.pixels = bytes({0, 1, 2, 255});
        add("8 bits, two colours", f.bytes(), 4, 1, {0x102030, 0x405060, 0, 0});
        f.clrUsed = 0;  // the table's size told by the offset alone
        add("8 bits, table size from the offset", f.bytes(), 4, 1, {0x102030, 0x405060, 0, 0});
        f.clrUsed = 2;
        f.gap = Bytes(7, 0x5A);  // honoured: the pixels start where the offset says
        add("offset past a gap", f.bytes(), 4, 1, {0x102030, 0x405060, 0, 0});
    }
    {
        File f;  // the offset points back into the headers: the pixels follow the palette
        f.width = 1;
        f.height = 1;
        f.pixels = bytes({0x11, 0x22, 0x33, 0});
        f.offBits = 20;
        add("offset inside the headers", f.bytes(), 1, 1, {0x332211});
    }
    {
        File f;  // pixel data cut short: what is there is drawn, the rest is black
        f.width = 2;
        f.height = 3;
        f.pixels = bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A});
        add("rows missing, and part of a row", f.bytes(), 2, 3, {0, 0, 0x090807, 0, 0x030201, 0x060504});
        f.pixels.clear();
        add("no pixel data at all", f.bytes(), 2, 3, solid(2, 3, 0));
    }
    // Run-length encoding: runs, literal groups, line ends, deltas, picture end.
    const Pixels pal4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    auto rle = [&](std::uint32_t bpp, int width, int height, const Bytes& data) {
        File f;
        f.width = width;
        f.height = height;
        f.bpp = bpp;
        f.compression = bpp == 8 ? 1 : 2;
        f.palette = pal4;
        f.pixels = data;
        return f.bytes();
    };
    const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0;
    add("RLE8 runs, literal and line ends", rle(8, 4, 2, bytes({3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1})), 4, 2,
        {G, B, R, K, R, R, R, K});
    add("RLE8 delta skips pixels, left black", rle(8, 4, 2, bytes({1, 1, 0, 2, 2, 1, 1, 2, 0, 1})), 4, 2,
        {K, K, K, G, R, K, K, K});
    add("RLE8 short runs and a delta in a wide row", rle(8, 12, 1, bytes({3, 1, 0, 2, 2, 0, 2, 2, 0, 0, 0, 1})), 12,
        1, {R, R, R, K, K, G, G, K, K, K, K, K});
    add("RLE8 a run past the right edge is cut off there", rle(8, 3, 2, bytes({200, 1, 0, 0, 1, 2, 0, 1})), 3, 2,
        {G, K, K, R, R, R});
    add("RLE8 a literal past the right edge is cut off there", rle(8, 2, 1, bytes({0, 5, 1, 2, 3, 1, 2, 0, 0, 1})),
        2, 1, {R, G});
    add("RLE8 a delta past the top ends the picture", rle(8, 2, 2, bytes({2, 1, 0, 2, 0, 9, 2, 2})), 2, 2,
        {K, K, R, R});
    add("RLE8 line ends past the top end the picture", rle(8, 1, 1, bytes({1, 3, 0, 0, 0, 0, 0, 0, 1, 2})), 1, 1,
        {B});
    add("RLE8 the file ends inside a literal group", rle(8, 4, 1, bytes({0, 4, 1, 2})), 4, 1, {R, G, K, K});
    add("RLE8 the file ends without a picture end", rle(8, 2, 2, bytes({2, 3})), 2, 2, {K, K, B, B});
    add("RLE8 nothing after the picture's end is drawn", rle(8, 4, 2, bytes({2, 1, 0, 1, 4, 2})), 4, 2,
        {K, K, K, K, R, R, K, K});
    add("RLE4 runs alternate their two colours", rle(4, 5, 1, bytes({5, 0x12, 0, 1})), 5, 1, {R, G, R, G, R});
    add("RLE4 an odd literal group, padded", rle(4, 4, 2, bytes({0, 3, 0x31, 0x20, 0, 0, 4, 0x33, 0, 1})), 4, 2,
        {B, B, B, B, B, R, G, K});
    {
        File f;  // OS/2's 24-bit run-length encoding
        f.headerSize = 64;
        f.width = 5;
        f.height = 1;
        f.compression = 4;
        f.pixels = bytes({2, 0x30, 0x20, 0x10, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 1});
        add("OS/2 RLE24", f.bytes(), 5, 1, {0x102030, 0x102030, 0x030201, 0x060504, 0x090807});
    }
    {
        // An encoder's output: runs, literal groups, deltas over index 0 and line ends.
        const int rw = 40, rh = 6;
        auto index = [](int x, int y) { return unsigned(x < 10 ? (x + y) % 4 : x < 20 ? 2 : x < 30 ? 0 : 1 + x % 3); };
        File f;
        f.width = rw;
        f.height = rh;
        f.bpp = 8;
        f.compression = 1;
        f.palette = pal4;
        f.pixels = bmpfile::rle8Rows(rw, rh, index, 0);
        Pixels want;
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                want.push_back(pal4[index(x, y)]);
        add("RLE8 as an encoder writes it", f.bytes(), rw, rh, want);
    }
    return rows;
}

}  // namespace

TEST_CASE("every kind of file decodes to its pixels") {
    for (const Row& row : decodableFiles()) {
        INFO(std::string(row.name));
        const bmp::Result r = decodeBytes(row.file);
        REQUIRE(r.status == bmp::Status::Ok);
        CHECK(int(r.image.width()) == row.width);
        CHECK(int(r.image.height()) == row.height);
        CHECK(int(r.image.storedWidth()) == row.width);
        CHECK(int(r.image.storedHeight()) == row.height);
        CHECK(mismatch(r.image, row.pixels, row.width) == "");
    }
}

// A clipped decode keeps the top-left corner: the same pixels as the whole
// picture there, and the declared size.
TEST_CASE("a clipped decode keeps the whole picture's corner") {
    for (const Row& row : decodableFiles()) {
        for (bmp::Clip clip : {bmp::Clip{1, 1}, bmp::Clip{3, 2}, bmp::Clip{2, 100}, bmp::Clip{100, 1}, bmp::Clip{0, 0}}) {
            INFO(row.name << ", clip " << clip.width << " x " << clip.height);
            const bmp::Result r = decodeBytes(row.file, clip);
            REQUIRE(r.status == bmp::Status::Ok);
            CHECK(int(r.image.width()) == row.width);
            CHECK(int(r.image.height()) == row.height);
            CHECK(r.image.storedWidth() == std::min<std::uint32_t>(clip.width, std::uint32_t(row.width)));
            CHECK(r.image.storedHeight() == std::min<std::uint32_t>(clip.height, std::uint32_t(row.height)));
            CHECK(mismatch(r.image, row.pixels, row.width) == "");
        }
    }
}

TEST_CASE("an empty file is an empty picture") {
    const bmp::Result r = decodeBytes({});
    CHECK(r.status == bmp::Status::Ok);
    CHECK(r.image.empty());
}

TEST_CASE("files that are refused") {
    using bmp::Reason;
    using bmp::Status;
    File good;
    good.pixels = Bytes(12 * 3, 0x40);
    const Bytes g = good.bytes();
    auto left = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)); };
    auto with = [&](const std::function<void(File&)>& change) {
        File f = good;
        change(f);
        return f.bytes();
    };
    File pal;
    pal.bpp = 8;
    pal.palette = Pixels(16, 0x123456);
    pal.pixels = Bytes(12, 0);
    File core = pal;
    core.headerSize = 12;
    File masks;
    masks.bpp = 16;
    masks.compression = 3;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    masks.pixels = Bytes(8 * 3, 0);
    const std::string text = "Hello, this is no picture at all";

    const struct {
        const char* name;
        Bytes file;
        Status status;
        Reason reason;
    } rows[] = {
        {"1 byte", left(g, 1), Status::StreamRead, Reason::ShortFileHeader},
        {"2 bytes: B M", left(g, 2), Status::StreamRead, Reason::ShortFileHeader},
        {"13 bytes", left(g, 13), Status::StreamRead, Reason::ShortFileHeader},
        {"13 bytes, not even B M", Bytes(13, 'x'), Status::StreamRead, Reason::ShortFileHeader},
        {"14 bytes: the file header only", left(g, 14), Status::StreamRead, Reason::ShortInfoHeader},
        {"ends inside the header size", left(g, 16), Status::StreamRead, Reason::ShortInfoHeader},
        {"ends inside the information header", left(g, 40), Status::StreamRead, Reason::ShortInfoHeader},
        {"ends inside the colour table", left(pal.bytes(), 54 + 30), Status::StreamRead, Reason::ShortPalette},
        {"ends inside a core colour table", left(core.bytes(), 26 + 20), Status::StreamRead, Reason::ShortPalette},
        {"ends inside the colour masks", left(masks.bytes(), 54 + 6), Status::StreamRead, Reason::ShortMasks},
        {"not B M", with([](File& f) { f.magic[0] = 'M'; f.magic[1] = 'B'; }), Status::NotValid, Reason::Signature},
        {"OS/2 bitmap array", with([](File& f) { f.magic[1] = 'A'; }), Status::NotValid, Reason::Signature},
        {"text", Bytes(text.begin(), text.end()), Status::NotValid, Reason::Signature},
        {"no planes", with([](File& f) { f.planes = 0; }), Status::NotValid, Reason::Planes},
        {"two planes", with([](File& f) { f.planes = 2; }), Status::NotValid, Reason::Planes},
        {"core header, two planes", with([](File& f) { f.headerSize = 12; f.planes = 2; }), Status::NotValid, Reason::Planes},
        {"unknown header size 8", with([](File& f) { f.headerSize = 8; }), Status::NotValid, Reason::HeaderSize},
        {"unknown header size 200", with([](File& f) { f.headerSize = 200; }), Status::NotValid, Reason::HeaderSize},
        {"zero width", with([](File& f) { f.width = 0; }), Status::NotValid, Reason::Size},
        {"negative width", with([](File& f) { f.width = -4; }), Status::NotValid, Reason::Size},
        {"zero height", with([](File& f) { f.height = 0; }), Status::NotValid, Reason::Size},
        {"core header, zero width", with([](File& f) { f.headerSize = 12; f.width = 0; }), Status::NotValid, Reason::Size},
        {"0 bits a pixel", with([](File& f) { f.bpp = 0; }), Status::NotValid, Reason::BitCount},
        {"3 bits a pixel", with([](File& f) { f.bpp = 3; }), Status::NotValid, Reason::BitCount},
        {"12 bits a pixel", with([](File& f) { f.bpp = 12; }), Status::NotValid, Reason::BitCount},
        {"48 bits a pixel", with([](File& f) { f.bpp = 48; }), Status::NotValid, Reason::BitCount},
        {"64 bits a pixel", with([](File& f) { f.bpp = 64; }), Status::NotValid, Reason::BitCount},
        {"unknown compression", with([](File& f) { f.compression = 9; }), Status::NotValid, Reason::Compression},
        {"embedded JPEG", with([](File& f) { f.compression = 4; }), Status::NotValid, Reason::Compression},
        {"embedded PNG", with([](File& f) { f.compression = 5; }), Status::NotValid, Reason::Compression},
        {"RLE8 at 24 bits", with([](File& f) { f.compression = 1; }), Status::NotValid, Reason::CompressionDepth},
        {"RLE4 at 8 bits", with([](File& f) { f.compression = 2; f.bpp = 8; }), Status::NotValid, Reason::CompressionDepth},
        {"bit fields at 24 bits", with([](File& f) { f.compression = 3; f.masks = {1, 2, 4}; }), Status::NotValid, Reason::CompressionDepth},
        {"OS/2 Huffman", with([](File& f) { f.headerSize = 64; f.compression = 3; f.bpp = 1; }), Status::NotValid, Reason::Compression},
        {"top-down RLE8", with([](File& f) { f.bpp = 8; f.compression = 1; f.height = -3; }), Status::NotValid, Reason::TopDownCompressed},
        {"alpha bit fields in an OS/2 header",
         with([](File& f) { f.headerSize = 64; f.bpp = 32; f.compression = 6; }), Status::NotValid, Reason::Compression},
        {"masks inside a 56-byte header, not one run of bits",
         with([](File& f) { f.headerSize = 56; f.bpp = 32; f.compression = 3; f.masks = {0xFF0000, 0xF0F0, 0xFF}; }),
         Status::NotValid, Reason::Masks},
        {"masks not one run of bits",
         with([](File& f) { f.bpp = 32; f.compression = 3; f.masks = {0xF0F000, 0xFF00, 0xFF}; }), Status::NotValid, Reason::Masks},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.name));
        for (const bmp::Clip clip : {bmp::Clip{}, bmp::Clip{121, 127}}) {
            const bmp::Result r = decodeBytes(row.file, clip);
            CHECK(r.status == row.status);
            CHECK(int(r.reason) == int(row.reason));
        }
    }
}

// Any size a header can state loads: what the file does not hold is black, and
// a card's corner costs what it shows.
TEST_CASE("pictures of any size load, their missing pixels black") {
    const struct {
        const char* name;
        std::int64_t width, height;
        std::uint32_t headerSize, bpp, compression;
    } rows[] = {
        {"100000 x 100000", 100000, 100000, 40, 24, 0},
        {"8193 x 8192", 8193, 8192, 40, 24, 0},
        {"largest width and height, top-down", 0x7FFFFFFF, -0x7FFFFFFF, 40, 32, 0},
        {"largest width and height, bottom-up", 0x7FFFFFFF, 0x7FFFFFFF, 40, 32, 0},
        {"most negative height", 1, -0x80000000LL, 40, 24, 0},
        {"core header, 65535 x 65535", 65535, 65535, 12, 8, 0},
        {"RLE8, 10000 x 10000", 10000, 10000, 40, 8, 1},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.name));
        File f;
        f.headerSize = row.headerSize;
        f.width = row.width;
        f.height = row.height;
        f.bpp = row.bpp;
        f.compression = row.compression;
        if (row.bpp <= 8)
            f.palette = {0xFFFFFF};
        if (row.compression)
            f.pixels = bytes({2, 0, 0, 1});  // two pixels at the bottom, then the end
        const bmp::Result r = decodeBytes(f.bytes(), {121, 127});
        REQUIRE(r.status == bmp::Status::Ok);
        CHECK(std::int64_t(r.image.width()) == row.width);
        CHECK(std::int64_t(r.image.height()) == (row.height < 0 ? -row.height : row.height));
        const std::uint32_t sw = r.image.storedWidth(), sh = r.image.storedHeight();
        CHECK(sw == std::min<std::uint32_t>(121, std::uint32_t(row.width)));
        CHECK(sh == std::min<std::uint64_t>(127, std::uint64_t(row.height < 0 ? -row.height : row.height)));
        bool black = true;
        for (std::uint32_t y = 0; y < sh; ++y)
            for (std::uint32_t x = 0; x < sw; ++x)
                black = black && r.image.pixel(x, y) == 0xFF000000u;
        CHECK(black);
    }
}

// Only the kept rows and bytes are read: a bottom-up picture's last rows, a
// top-down picture's first, whatever the file's size.
TEST_CASE("a clipped decode reads only the kept corner") {
    const struct {
        const char* name;
        std::int64_t width, height;
        unsigned bpp;
    } rows[] = {
        {"30000 x 30000, 24 bits, bottom-up", 30000, 30000, 24},
        {"30000 x 30000, 24 bits, top-down", 30000, -30000, 24},
        {"5000 x 5000, 8 bits, bottom-up", 5000, 5000, 8},
        {"200000 x 3000, 1 bit, top-down", 200000, -3000, 1},
    };
    for (const auto& row : rows) {
        INFO(std::string(row.name));
        File f;
        f.width = row.width;
        f.height = row.height;
        f.bpp = row.bpp;
        if (row.bpp <= 8)
            f.palette = Pixels(kPalette.begin(), kPalette.begin() + (1 << std::min(row.bpp, 4u)));
        const std::uint64_t rows = std::uint64_t(row.height < 0 ? -row.height : row.height);
        const std::uint64_t stride = bmpfile::stride(std::uint64_t(row.width), row.bpp);
        f.pixelBytes = stride * rows;
        const Bytes head = f.headers();
        // Each row of the file filled with its own number, so a misplaced read shows.
        SparseFile file(head, f.pixelBytes, [&](std::uint64_t at) { return std::uint8_t(at / stride); });
        const bmp::Result r = bmp::decode(file, {121, 127});
        REQUIRE(r.status == bmp::Status::Ok);
        CHECK(r.image.storedWidth() == 121);
        CHECK(r.image.storedHeight() == 127);
        const std::uint64_t rowBytes = (121 * row.bpp + 7) / 8;
        MESSAGE(std::string(row.name) << ": " << file.bytesRead << " bytes in " << file.reads << " reads");
        // Whatever the file's size: the headers' first read, and each kept row
        // with at most 8 KiB between rows that are read together.
        CHECK(file.bytesRead <= 64 * 1024 + 127 * (rowBytes + 8192));
        // The top row on screen comes from the file's first row (top-down) or its last.
        const std::uint8_t topRow = std::uint8_t(row.height < 0 ? 0 : rows - 1);
        const std::uint32_t top = r.image.pixel(0, 0) & 0xFFFFFF;
        if (row.bpp == 24)
            CHECK(top == (std::uint32_t(topRow) * 0x010101u));
        else if (row.bpp == 8)
            CHECK(top == (topRow < 16 ? kPalette[topRow] : 0u));
    }
}

TEST_CASE("a run-length picture is streamed through a small buffer") {
    // 4096 x 4096 of runs: parsed to its end, only the top corner kept.
    const int w = 4096, h = 4096;
    File f;
    f.width = w;
    f.height = h;
    f.bpp = 8;
    f.compression = 1;
    f.palette = Pixels(kPalette.begin(), kPalette.end());
    f.pixels = bmpfile::rle8Rows(w, h, [](int x, int y) { return unsigned((x / 7 + y) % 16); });
    const Bytes whole = f.bytes();
    const Bytes head = f.headers();
    SparseFile file(head, f.pixels.size(), [&](std::uint64_t at) { return f.pixels[std::size_t(at)]; });
    const bmp::Result r = bmp::decode(file, {121, 127});
    REQUIRE(r.status == bmp::Status::Ok);
    CHECK(file.largestRead <= 64 * 1024);
    Pixels want;
    for (int y = 0; y < 127; ++y)
        for (int x = 0; x < 121; ++x)
            want.push_back(kPalette[unsigned((x / 7 + y) % 16)]);
    CHECK(mismatch(r.image, want, 121) == "");
    const bmp::Result inMemory = decodeBytes(whole, {121, 127});
    REQUIRE(inMemory.status == bmp::Status::Ok);
    CHECK(mismatch(inMemory.image, want, 121) == "");
}

// A file that grows or shrinks while it is read: what was read is what there is.
TEST_CASE("a file that changes while it is read") {
    const Bytes rgb = bmpfile::rgb24(300, 300, [](int x, int y) { return std::uint32_t(x * 7 + y * 13); });
    File rle;
    rle.width = 300;
    rle.height = 300;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = Pixels(kPalette.begin(), kPalette.end());
    rle.pixels = bmpfile::rle8Rows(300, 300, [](int x, int y) { return unsigned((x / 5 + y / 3) % 16); });
    for (const Bytes& original : {rgb, rle.bytes()}) {
        for (int change = 0; change < 4; ++change) {
            INFO("change " << change);
            ChangingFile file(original);
            int reads = 0;
            file.beforeRead = [&](Bytes& b) {
                ++reads;
                if (reads < 2)
                    return;
                if (change == 0)
                    b.resize(b.size() / 2);  // cut after the headers were read
                else if (change == 1)  // grown, up to a bound that a decoder reading on forever stops at
                    b.resize(std::min<std::size_t>(b.size() * 3, 64 << 20), 0xEE);
                else if (change == 2)
                    b.resize(std::min<std::size_t>(b.size(), 30));  // cut inside the headers
                else
                    b.clear();
            };
            const bmp::Result r = bmp::decode(file, {121, 127});
            CHECK((r.status == bmp::Status::Ok || r.status == bmp::Status::StreamRead));
            if (r.status == bmp::Status::Ok) {
                CHECK(r.image.storedWidth() == 121);
                CHECK(r.image.storedHeight() == 127);
            }
        }
    }
}

// ---- the BMP Suite --------------------------------------------------------

namespace {

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
Bytes readBytes(const std::string& path) {
    const std::string s = readText(path);
    return Bytes(s.begin(), s.end());
}

// file -> reference renderings, any one of which may match (read once)
const std::map<std::string, std::vector<std::string>>& references() {
    static const std::map<std::string, std::vector<std::string>> refs = [] {
        std::map<std::string, std::vector<std::string>> table;
        std::istringstream lines(readText(testing::bmpSuite() + "/index.tsv"));
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> cols;
            std::string col;
            std::istringstream cells(line);
            while (std::getline(cells, col, '\t'))
                cols.push_back(col);
            if (cols.size() < 3 || cols[0] == "file")
                continue;
            std::vector<std::string> pngs;
            std::istringstream alternatives(cols[2]);
            std::string r;
            while (std::getline(alternatives, r, '|')) {
                r.erase(0, r.find_first_not_of(' '));
                r.erase(r.find_last_not_of(' ') + 1);
                if (r.size() > 4 && r.compare(r.size() - 4, 4, ".png") == 0)
                    pngs.push_back(r);
            }
            table[cols[0]] = pngs;
        }
        return table;
    }();
    return refs;
}

// The largest channel difference from a reference rendering, or -1 when the
// sizes differ. Where the reference is transparent its colour is undefined, so
// it is not compared.
int difference(const bmp::Image& img, const std::string& png) {
    int w = 0, h = 0, n = 0;
    const Bytes file = readBytes(testing::bmpSuite() + "/" + png);
    std::unique_ptr<stbi_uc, void (*)(void*)> ref(
        stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4), stbi_image_free);
    if (!ref || w != int(img.width()) || h != int(img.height()))
        return -1;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* want = ref.get() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            if (want[3] == 0)
                continue;
            const std::uint32_t got = img.pixel(std::uint32_t(x), std::uint32_t(y));
            worst = std::max({worst, std::abs(want[0] - int((got >> 16) & 255)), std::abs(want[1] - int((got >> 8) & 255)),
                              std::abs(want[2] - int(got & 255))});
        }
    return worst;
}

int bestDifference(const bmp::Image& img, const std::string& file) {
    int best = -1;
    const auto it = references().find(file);
    if (it == references().end())
        return -1;
    for (const std::string& r : it->second) {
        const int d = difference(img, r);
        if (d >= 0 && (best < 0 || d < best))
            best = d;
    }
    return best;
}

std::vector<std::string> suiteFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(testing::bmpSuite() + "/" + folder))
        if (e.path().extension() == ".bmp")
            files.push_back(folder + "/" + e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

bmp::Result decodeSuiteFile(const std::string& file, bmp::Clip clip = {}) {
    const Bytes b = readBytes(testing::bmpSuite() + "/" + file);
    return decodeBytes(b, clip);
}

}  // namespace

// Every good file of the suite matches its reference rendering. A channel
// stored with fewer than 8 bits is scaled as round(v * 255 / max), which may
// differ by one from a renderer that scales otherwise.
TEST_CASE("the suite's good files match their references" * testing::needsSuite()) {
    const std::vector<std::string> files = suiteFiles("g");
    CHECK(files.size() >= 20);
    for (const std::string& file : files) {
        INFO(file);
        const bmp::Result r = decodeSuiteFile(file);
        REQUIRE(r.status == bmp::Status::Ok);
        const int d = bestDifference(r.image, file);
        const int allowed = file.find("rgb16") != std::string::npos ? 1 : 0;
        CHECK(d >= 0);
        CHECK(d <= allowed);
    }
}

// The questionable files: each has its outcome, chosen and documented here.
//   match    decoded, and equal to one of its references (within 1 for channels of other than 8
//            bits) wherever that reference is not transparent
//   decoded  decoded, with no reference to hold it to (alpha, colour profiles, odd masks)
//   refused  not a picture this decoder reads
TEST_CASE("the suite's questionable files have their documented outcomes" * testing::needsSuite()) {
    enum Outcome { match, decoded, refused };
    const std::map<std::string, Outcome> table = {
        {"pal1huffmsb.bmp", refused},  // OS/2 Huffman 1D: not read
        {"pal1p1.bmp", match},         // a one-colour palette
        {"pal2.bmp", match},           // 2 bits a pixel
        {"pal2color.bmp", match},
        {"pal4rlecut.bmp", match},     // early line and picture ends: black
        {"pal4rletrns.bmp", match},    // skipped pixels: black
        {"pal8offs.bmp", match},       // a gap before the pixels
        {"pal8os2-hs.bmp", match},
        {"pal8os2-sz.bmp", match},
        {"pal8os2sp.bmp", match},      // a short core palette, told by the offset
        {"pal8os2v2-16.bmp", match},
        {"pal8os2v2-40sz.bmp", match},
        {"pal8os2v2-sz.bmp", match},
        {"pal8os2v2.bmp", match},
        {"pal8oversizepal.bmp", match},  // 300 colours: the first 256 count
        {"pal8rlecut.bmp", match},
        {"pal8rletrns.bmp", match},
        {"rgb16-231.bmp", match},
        {"rgb16-3103.bmp", match},
        {"rgb16faketrns.bmp", match},  // the unused bit is not alpha
        {"rgb24jpeg.bmp", refused},    // embedded JPEG: not read
        {"rgb24largepal.bmp", match},
        {"rgb24lprof.bmp", match},     // colour profiles are not applied
        {"rgb24png.bmp", refused},     // embedded PNG: not read
        {"rgb24prof.bmp", match},
        {"rgb24prof2.bmp", decoded},   // a profile that swaps red and green: ignored
        {"rgb24rle24.bmp", match},     // OS/2 RLE24
        {"rgb32-111110.bmp", match},   // 11-bit channels: within 1
        {"rgb32-7187.bmp", match},
        {"rgb32-xbgr.bmp", match},
        {"rgb32fakealpha.bmp", match},  // drawn opaque
        {"rgb32h52.bmp", match},
        {"rgba16-1924.bmp", match},     // alpha not drawn: equal where the reference is opaque
        {"rgba16-4444.bmp", match},
        {"rgba16-5551.bmp", match},
        {"rgba32-1.bmp", match},
        {"rgba32-1010102.bmp", match},
        {"rgba32-2.bmp", match},
        {"rgba32-61754.bmp", match},
        {"rgba32-81284.bmp", match},
        {"rgba32abf.bmp", match},
        {"rgba32h56.bmp", match},
        {"rgba64.bmp", refused},        // 64 bits a pixel: not read
    };
    for (const std::string& file : suiteFiles("q")) {
        INFO(file);
        const auto row = table.find(file.substr(2));
        REQUIRE_MESSAGE(row != table.end(), "a file of the suite has no documented outcome");
        const bmp::Result r = decodeSuiteFile(file);
        if (row->second == refused) {
            CHECK(r.status == bmp::Status::NotValid);
            continue;
        }
        REQUIRE(r.status == bmp::Status::Ok);
        CHECK(!r.image.empty());
        const int d = bestDifference(r.image, file);
        if (row->second == match) {
            CHECK(d >= 0);
            CHECK(d <= 1);
        } else {
            CHECK_MESSAGE(d != 0, "matches its reference: say so in the table");
        }
    }
}

// The bad files: each refused or built in part, never a crash, a hang or an
// unbounded allocation; every prefix of them too.
TEST_CASE("the suite's bad files are refused or built in part" * testing::needsSuite()) {
    const bmp::Status no = bmp::Status::NotValid;
    const std::map<std::string, int> table = {  // -1: built in part; otherwise the status
        {"b/badbitcount.bmp", int(no)},  {"b/badbitssize.bmp", -1}, {"b/baddens1.bmp", -1},
        {"b/baddens2.bmp", -1},          {"b/badfilesize.bmp", -1}, {"b/badheadersize.bmp", int(no)},
        {"b/badpalettesize.bmp", -1},    {"b/badplanes.bmp", int(no)}, {"b/badrle.bmp", -1},
        {"b/badrle4.bmp", -1},           {"b/badrle4bis.bmp", -1},  {"b/badrle4ter.bmp", -1},
        {"b/badrlebis.bmp", -1},         {"b/badrleter.bmp", -1},   {"b/badwidth.bmp", int(no)},
        {"b/pal8badindex.bmp", -1},      {"b/reallybig.bmp", -1},   {"b/rgb16-880.bmp", -1},
        {"b/rletopdown.bmp", int(no)},   {"b/shortfile.bmp", -1},   {"x/ba-bm.bmp", int(no)},
    };
    for (const auto& [file, outcome] : table) {
        INFO(file);
        const Bytes b = readBytes(testing::bmpSuite() + "/" + file);
        REQUIRE(!b.empty());
        // reallybig.bmp declares 3 billion pixels: decoded as a card shows it.
        const bmp::Result r = decodeBytes(b, {121, 127});
        if (outcome < 0) {
            CHECK(r.status == bmp::Status::Ok);
            CHECK(!r.image.empty());
        } else {
            CHECK(int(r.status) == outcome);
        }
        for (std::size_t n = 0; n < b.size(); n += std::max<std::size_t>(1, b.size() / 64))
            (void)decodeBytes(Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)), {121, 127});
    }
}

// Every cut of every suite file decodes safely, whole and clipped (the
// sanitizer build runs this too).
TEST_CASE("every suite file cut short" * testing::needsSuite()) {
    int files = 0;
    for (const char* folder : {"g", "q", "b", "x"}) {
        for (const std::string& file : suiteFiles(folder)) {
            const Bytes b = readBytes(testing::bmpSuite() + "/" + file);
            const bool huge = file == "b/reallybig.bmp";
            for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(14), std::size_t(18), std::size_t(54),
                                  b.size() / 3, b.size() / 2, b.size() - 1}) {
                if (n > b.size())
                    continue;
                const Bytes cut(b.begin(), b.begin() + std::ptrdiff_t(n));
                const bmp::Result clipped = decodeBytes(cut, {16, 16});
                if (!huge) {
                    const bmp::Result whole = decodeBytes(cut);
                    INFO(file << " cut to " << n);
                    CHECK(whole.status == clipped.status);
                }
            }
            ++files;
        }
    }
    CHECK(files >= 90);
}
