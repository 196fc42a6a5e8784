// Writes the fuzzer's seeds: one small file of each kind the decoder reads,
// and a few that it must refuse or build in part.
//   make_seeds <folder>
#include <bmpfile.h>

#include <cstdio>
#include <fstream>
#include <string>

using bmpfile::Bytes;
using bmpfile::File;

namespace {

// A slanted pattern; the caller reduces it to the depth's range.
unsigned index(int x, int y) { return unsigned(x * 3 + y * 5); }

// Spreads the entries over the colours by keeping the low 24 bits of a product: entry 0 is black,
// entry 5 is 0x128D19B cut to 0x28D19B.
std::vector<std::uint32_t> palette(unsigned n) {
    std::vector<std::uint32_t> p;
    for (unsigned i = 0; i < n; ++i)
        p.push_back((i * 0x3B5D1Fu) & 0xFFFFFF);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    int written = 0;
    auto write = [&](const std::string& name, const Bytes& b) {
        std::ofstream f(dir + "/" + name + ".bmp", std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        // Adds one only while the stream is good, so a folder that does not exist ends in a count
        // of 0.
        written += bool(f);
    };
    const int w = 13, h = 7;
    for (unsigned bpp : {1u, 2u, 4u, 8u}) {
        for (std::uint32_t hs : {12u, 16u, 40u, 64u, 124u}) {
            File f;
            f.headerSize = hs;
            f.width = w;
            // The sign must agree with the topDown argument below, or the picture would be stored
            // upside down.
            f.height = hs == 40 ? -h : h;
            f.bpp = bpp;
            f.palette = palette(1u << bpp);
            f.pixels = bmpfile::indexedRows(w, h, bpp, [&](int x, int y) { return index(x, y) % (1u << bpp); }, hs == 40);
            write("pal" + std::to_string(bpp) + "-h" + std::to_string(hs), f.bytes());
        }
    }
    for (unsigned bpp : {16u, 24u, 32u}) {
        File f;
        f.width = w;
        f.height = h;
        f.bpp = bpp;
        // Each byte climbs at its own rate without carrying into the next: the largest sum, 12 + 6
        // = 18, gives 0x12365A7E.
        f.pixels = bmpfile::directRows(w, h, int(bpp / 8), [](int x, int y) { return 0x01030507u * unsigned(x + y); });
        write("rgb" + std::to_string(bpp), f.bytes());
        if (bpp != 24) {
            f.compression = 3;
            f.masks = bpp == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}
                                : std::vector<std::uint32_t>{0x3FF00000, 0x000FFC00, 0x000003FF};
            write("bitfields" + std::to_string(bpp), f.bytes());
            // With 108 bytes the masks move from behind the header into it, and a fourth, for
            // alpha, joins them.
            f.headerSize = 108;
            f.compression = 6;
            f.masks.push_back(bpp == 16 ? 0 : 0xC0000000);
            write("alphafields" + std::to_string(bpp), f.bytes());
        }
    }
    {
        File f;
        f.width = 40;
        f.height = 9;
        f.bpp = 8;
        f.compression = 1;
        f.palette = palette(16);
        // The top row becomes a literal group of 10, a delta over 15 zeros and a run of 15 fives.
        f.pixels = bmpfile::rle8Rows(40, 9, [](int x, int y) { return unsigned(x < 10 ? (x + y) % 4 : x < 25 ? 0 : 5); }, 0);
        write("rle8", f.bytes());
        f.bpp = 4;
        f.compression = 2;
        // Six pixels alternating 1 and 2, a literal group of five with its padding byte, a delta
        // of 3 and 1, eight pixels alternating A and B, a line end and the picture end.
        f.pixels = bmpfile::bytes({6, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 3, 1, 8, 0xAB, 0, 0, 0, 1});
        write("rle4", f.bytes());
        f.headerSize = 64;
        f.bpp = 24;
        f.compression = 4;
        f.palette.clear();
        f.pixels = bmpfile::bytes({3, 9, 8, 7, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 1});
        write("rle24", f.bytes());
    }
    {
        File f;  // declared far larger than the file
        f.width = 30000;
        f.height = 30000;
        f.pixels = Bytes(64, 0x7F);
        write("huge-declared", f.bytes());
        // Top-down, the few bytes present belong to the top row, not the bottom one.
        f.height = -30000;
        f.bpp = 8;
        f.palette = palette(256);
        write("huge-topdown", f.bytes());
        // Positive again, because run-length data may not be stored top-down.
        f.height = 20000;
        f.compression = 1;
        // The data stops inside a literal group: 0, 9 announces nine indices and two bytes follow.
        f.pixels = bmpfile::bytes({200, 3, 0, 2, 100, 100, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 9, 0, 1});
        write("huge-rle8", f.bytes());
    }
    {
        File f;  // a gap before the pixels, and an offset into the headers
        f.width = 5;
        f.height = 2;
        f.bpp = 8;
        f.palette = palette(4);
        f.gap = Bytes(9, 0x55);
        // Two rows of five pixels, each padded to eight bytes.
        f.pixels = Bytes(16, 2);
        write("gap", f.bytes());
        f.gap.clear();
        // Byte 20 lies within the information header, which spans bytes 14 to 53.
        f.offBits = 20;
        write("offset-inside", f.bytes());
        const Bytes full = f.bytes();
        // The palette takes bytes 54 to 69, so 60 bytes end midway through its second entry.
        write("cut-in-palette", Bytes(full.begin(), full.begin() + 60));
    }
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
