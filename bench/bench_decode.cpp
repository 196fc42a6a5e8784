// Decodes the same in-memory bitmap files, whole, with our decoder, with Qt's
// QImage (converted to ARGB32, as ours gives) and with stb_image (compiled here
// from its header with our flags), and prints megapixels a second. Before any
// timing, every decoder's pixels are compared with QImage's. The three are timed
// in turn, round after round in one process, and each ratio is the median of
// the rounds' own ratios, so that a machine's drift moves all of them alike.
//   bench_decode [--quick]
#include <bmp.h>
#include <bmpfile.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

using Bytes = bmpfile::Bytes;
using Clock = std::chrono::steady_clock;

// A picture like a card or a photo: gradients with a little noise.
std::uint32_t photo(int x, int y, int w, int h, std::mt19937& rng) {
    return std::uint32_t((x * 255 / w + int(rng() % 16)) & 255) << 16 |
           std::uint32_t((y * 255 / h + int(rng() % 16)) & 255) << 8 | std::uint32_t((x + y) & 255);
}

// A drawing: flat areas with edges, some dithered stretches (literal groups),
// and background left out (deltas), as a paint program's RLE8 output.
unsigned drawing(int x, int y) {
    const int cell = (x / 23 + y / 17) % 7;
    if (cell == 0)
        return 0;  // background: skipped with deltas
    if (cell == 3)
        return unsigned((x * 7 + y * 13) % 5 + 40);  // dithered: literal groups
    return unsigned(cell * 30 + (x / 97) % 3);
}

std::vector<std::uint32_t> greyPalette(int n) {
    std::vector<std::uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(std::uint32_t(i * 0x010203) & 0xFFFFFF);
    p[0] = 0;  // black: what a skipped pixel shows
    return p;
}

Bytes make(const std::string& kind, int w, int h) {
    std::mt19937 rng(1);
    bmpfile::File f;
    f.width = w;
    f.height = h;
    if (kind == "24-bit") {
        f.pixels = bmpfile::directRows(w, h, 3, [&](int x, int y) { return photo(x, y, w, h, rng); });
    } else if (kind == "32-bit, alpha mask") {
        f.headerSize = 124;
        f.bpp = 32;
        f.compression = 3;
        f.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
        f.pixels = bmpfile::directRows(w, h, 4, [&](int x, int y) { return 0xFF000000u | photo(x, y, w, h, rng); });
    } else if (kind == "8-bit palette") {
        f.bpp = 8;
        f.palette = greyPalette(256);
        f.pixels = bmpfile::indexedRows(w, h, 8, [&](int x, int y) { return photo(x, y, w, h, rng) & 255; });
    } else if (kind == "4-bit palette") {
        f.bpp = 4;
        f.palette = greyPalette(16);
        f.pixels = bmpfile::indexedRows(w, h, 4, [&](int x, int y) { return unsigned(x / 3 + y / 5) % 16; });
    } else if (kind == "1-bit") {
        f.bpp = 1;
        f.palette = {0x000000, 0xFFFFFF};
        f.pixels = bmpfile::indexedRows(w, h, 1, [&](int, int) { return unsigned(rng() & 1); });
    } else {  // RLE8
        f.bpp = 8;
        f.compression = 1;
        f.palette = greyPalette(256);
        f.pixels = bmpfile::rle8Rows(w, h, drawing, 0);
    }
    return f.bytes();
}

QImage viaQt(const Bytes& file) {
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    return QImage::fromData(data, "BMP").convertToFormat(QImage::Format_ARGB32);
}

// The first pixel where two decoders differ in colour, or "". Pixels that the
// file leaves out (a delta skips them) are each decoder's own choice.
std::string compare(const char* who, const std::uint32_t* px, int w, int h, const QImage& ref,
                    const std::function<bool(int, int)>& defined) {
    if (ref.width() != w || ref.height() != h)
        return std::string(who) + ": size differs";
    for (int y = 0; y < h; ++y) {
        const auto* r = reinterpret_cast<const std::uint32_t*>(ref.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (defined(x, y) && (px[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) != (r[x] & 0xFFFFFF)) {
                char b[128];
                std::snprintf(b, sizeof b, "%s: pixel %d,%d is %06x, QImage has %06x", who, x, y,
                              px[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF, r[x] & 0xFFFFFF);
                return b;
            }
    }
    return {};
}

double secondsOf(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // Every decoder's output memory is reused from round to round: the first
    // touch of fresh memory costs some machines more than a decode's whole work.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);  // let QImage decode the biggest pictures too
    const char* kinds[] = {"24-bit", "32-bit, alpha mask", "8-bit palette", "4-bit palette", "1-bit", "RLE8"};
    const int sizes[][2] = {{121, 127}, {1920, 1080}, {4096, 4096}};
    std::printf("whole-picture decodes from memory; Mpx/s are medians of interleaved rounds, ratios the medians of "
                "each round's ratio\n");
    std::printf("%-19s %-10s %11s %11s %11s %8s %8s\n", "kind", "size", "ours Mpx/s", "QImage", "stb_image", "ours/Qt",
                "ours/stb");
    int failures = 0;
    for (const char* kind : kinds)
        for (const auto& s : sizes) {
            if (quick && s[0] > 2000)
                continue;
            const int w = s[0], h = s[1];
            const Bytes file = make(kind, w, h);
            const bool rle = std::strcmp(kind, "RLE8") == 0;
            const bool stbReads = !rle;  // stb_image reads no run-length data
            const auto defined = [rle](int x, int y) { return !rle || drawing(x, y) != 0; };

            // Everyone's pixels against QImage's, before any timing.
            const QImage ref = viaQt(file);
            const bmp::Result ours = bmp::decode(file.data(), file.size());
            std::string wrong = ours.status != bmp::Status::Ok ? "ours: not decoded"
                                                               : compare("ours", ours.image.data(), w, h, ref, defined);
            if (wrong.empty() && stbReads) {
                int sw = 0, sh = 0, n = 0;
                stbi_uc* px = stbi_load_from_memory(file.data(), int(file.size()), &sw, &sh, &n, 4);
                std::vector<std::uint32_t> argb(std::size_t(sw) * std::size_t(sh));
                for (std::size_t i = 0; px && i < argb.size(); ++i)
                    argb[i] = std::uint32_t(px[4 * i]) << 16 | std::uint32_t(px[4 * i + 1]) << 8 | px[4 * i + 2];
                wrong = px ? compare("stb_image", argb.data(), sw, sh, ref, defined) : "stb_image: not decoded";
                stbi_image_free(px);
            }
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", w, h);
            if (!wrong.empty()) {
                std::printf("%-19s %-10s pixels differ, not timed: %s\n", kind, size, wrong.c_str());
                ++failures;
                continue;
            }

            const double mpx = double(w) * h / 1e6;
            const int rounds = quick ? 3 : std::max(7, int(60 / mpx));
            std::vector<double> tOurs, tQt, tStb, qtRatio, stbRatio;
            for (int r = 0; r < rounds; ++r) {
                // Turn about: each round starts with another decoder.
                double a = 0, b = 0, c = 0;
                auto runOurs = [&] { a = secondsOf([&] { (void)bmp::decode(file.data(), file.size()); }); };
                auto runQt = [&] { b = secondsOf([&] { (void)viaQt(file); }); };
                auto runStb = [&] {
                    if (stbReads)
                        c = secondsOf([&] {
                            int x, y, n;
                            stbi_image_free(stbi_load_from_memory(file.data(), int(file.size()), &x, &y, &n, 4));
                        });
                };
                if (r % 3 == 0) { runOurs(); runQt(); runStb(); }
                else if (r % 3 == 1) { runQt(); runStb(); runOurs(); }
                else { runStb(); runOurs(); runQt(); }
                tOurs.push_back(a);
                tQt.push_back(b);
                qtRatio.push_back(b / a);
                if (stbReads) {
                    tStb.push_back(c);
                    stbRatio.push_back(c / a);
                }
            }
            char stbRate[32] = "n/a", stbText[32] = "n/a";
            if (stbReads) {
                std::snprintf(stbRate, sizeof stbRate, "%.0f", mpx / median(tStb));
                std::snprintf(stbText, sizeof stbText, "%.1fx", median(stbRatio));
            }
            std::printf("%-19s %-10s %11.0f %11.0f %11s %7.1fx %8s\n", kind, size, mpx / median(tOurs),
                        mpx / median(tQt), stbRate, median(qtRatio), stbText);
        }

    // What a card costs of the largest pictures a header can state: only its
    // corner is decoded.
    std::printf("\nclipped to a card (121 x 127), from memory, median of 5\n");
    const struct {
        const char* name;
        unsigned bpp;
        std::int64_t w, h;
        std::uint32_t compression;
    } huge[] = {{"24-bit 2147483647 x 2147483647, no pixel data", 24, 0x7FFFFFFF, 0x7FFFFFFF, 0},
                {"RLE8 65535 x 65535, 256 rows of runs to parse", 8, 65535, 65535, 1},
                {"1-bit 2147483647 x 1, no pixel data", 1, 0x7FFFFFFF, 1, 0}};
    for (const auto& c : huge) {
        bmpfile::File f;
        f.width = c.w;
        f.height = c.h;
        f.bpp = c.bpp;
        f.compression = c.compression;
        if (c.bpp <= 8)
            f.palette = {0xFFFFFF};
        if (c.compression)
            f.pixels = bmpfile::rle8Rows(int(c.w), 256, [](int x, int) { return unsigned(x / 300 % 2); });
        const Bytes b = f.bytes();
        std::vector<double> t;
        for (int i = 0; i < 5; ++i)
            t.push_back(secondsOf([&] { (void)bmp::decode(b.data(), b.size(), {121, 127}); }));
        std::printf("  %-48s %9zu bytes  %9.3f ms\n", c.name, b.size(), median(t) * 1000);
    }
    return failures ? 1 : 0;
}
