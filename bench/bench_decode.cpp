// Decodes the same in-memory bitmap files with our decoder, with Qt's QImage
// and (where built with it) stb_image, and prints megapixels a second and the
// ratio of each to ours. Every decoder produces 32-bit pixels.
//   bench_decode [--quick]
#include <bmp.h>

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

#ifdef MEMORYGAME_HAVE_STB
#include <stb/stb_image.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

Bytes header(int w, int h, int bpp, std::uint32_t compression, std::uint32_t colours, std::size_t extra,
             std::size_t dataSize) {
    Bytes b = {'B', 'M'};
    const std::uint32_t off = std::uint32_t(54 + extra);
    put32(b, std::uint32_t(off + dataSize));
    put32(b, 0);
    put32(b, off);
    put32(b, 40);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(h));
    put16(b, 1);
    put16(b, std::uint32_t(bpp));
    put32(b, compression);
    put32(b, std::uint32_t(dataSize));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
    return b;
}

// A picture with some structure: gradients with noise, as a photo-like card.
std::uint32_t colourAt(int x, int y, std::mt19937& rng) {
    return std::uint32_t((x * 255 / 1024 + int(rng() % 16)) & 255) << 16 |
           std::uint32_t((y * 255 / 1024 + int(rng() % 16)) & 255) << 8 | std::uint32_t((x + y) & 255);
}

Bytes make(const std::string& kind, int w, int h) {
    std::mt19937 rng(1);
    Bytes body, palette, out;
    if (kind == "24-bit" || kind == "32-bit bit-field") {
        const int bytes = kind == "24-bit" ? 3 : 4;
        const std::size_t stride = std::size_t(w * bytes + 3) / 4 * 4;
        body.resize(stride * std::size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = colourAt(x, y, rng);
                std::memcpy(&body[std::size_t(y) * stride + std::size_t(x * bytes)], &c, std::size_t(bytes));
            }
        if (bytes == 3)
            out = header(w, h, 24, 0, 0, 0, body.size());
        else {
            out = header(w, h, 32, 3, 0, 12, body.size());
            put32(out, 0xFF0000);
            put32(out, 0x00FF00);
            put32(out, 0x0000FF);
        }
    } else if (kind == "8-bit palette" || kind == "RLE8") {
        for (int i = 0; i < 256; ++i)
            put32(palette, std::uint32_t(i * 0x010203) & 0xFFFFFF);
        if (kind == "8-bit palette") {
            const std::size_t stride = std::size_t(w + 3) / 4 * 4;
            body.resize(stride * std::size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    body[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(colourAt(x, y, rng));
        } else {
            // Runs of 4 to 40 pixels, as in a drawing with flat areas.
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w;) {
                    const int n = std::min(w - x, 4 + int(rng() % 37));
                    body.push_back(std::uint8_t(n));
                    body.push_back(std::uint8_t(rng()));
                    x += n;
                }
                body.push_back(0);
                body.push_back(0);
            }
            body.push_back(0);
            body.push_back(1);
        }
        out = header(w, h, 8, kind == "RLE8" ? 1 : 0, 256, palette.size(), body.size());
        out.insert(out.end(), palette.begin(), palette.end());
    } else {  // 1-bit
        put32(palette, 0x000000);
        put32(palette, 0xFFFFFF);
        const std::size_t stride = std::size_t(w + 31) / 32 * 4;
        body.resize(stride * std::size_t(h));
        for (auto& b : body)
            b = std::uint8_t(rng());
        out = header(w, h, 1, 0, 2, palette.size(), body.size());
        out.insert(out.end(), palette.begin(), palette.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Median seconds a decode takes, over enough runs to fill about `budget` seconds.
double seconds(const std::function<bool()>& decode, double budget) {
    using clock = std::chrono::steady_clock;
    std::vector<double> runs;
    const auto start = clock::now();
    do {
        const auto t0 = clock::now();
        if (!decode())
            return -1;
        runs.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    } while (std::chrono::duration<double>(clock::now() - start).count() < budget || runs.size() < 3);
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);  // let QImage decode the biggest pictures too
    const double budget = quick ? 0.02 : 0.4;
    const char* kinds[] = {"24-bit", "32-bit bit-field", "8-bit palette", "RLE8", "1-bit"};
    const int sizes[][2] = {{121, 127}, {1920, 1080}, {4096, 4096}};
    std::printf("%-17s %-10s %12s %12s %8s %12s %8s\n", "kind", "size", "ours Mpx/s", "QImage Mpx/s", "ours/Qt",
                "stb Mpx/s", "ours/stb");
    for (const char* kind : kinds)
        for (const auto& s : sizes) {
            if (quick && s[0] > 2000)
                continue;
            const Bytes file = make(kind, s[0], s[1]);
            const double mpx = double(s[0]) * s[1] / 1e6;
            const double ours = seconds(
                [&] {
                    const bmp::Result r = bmp::decode(file);
                    return r.status == bmp::Status::Ok && r.image.width() == std::uint32_t(s[0]);
                },
                budget);
            const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
            const double qt = seconds(
                [&] {
                    QImage img = QImage::fromData(data, "BMP").convertToFormat(QImage::Format_RGB32);
                    return img.width() == s[0];
                },
                budget);
            double stb = -1;
#ifdef MEMORYGAME_HAVE_STB
            stb = seconds(
                [&] {
                    int w = 0, h = 0, n = 0;
                    unsigned char* px = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
                    stbi_image_free(px);
                    return px != nullptr && w == s[0];
                },
                budget);
#endif
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", s[0], s[1]);
            auto rate = [&](double t) { return t > 0 ? mpx / t : 0.0; };
            char stbText[32] = "n/a", stbRatio[32] = "n/a";
            if (stb > 0) {
                std::snprintf(stbText, sizeof stbText, "%.0f", rate(stb));
                std::snprintf(stbRatio, sizeof stbRatio, "%.1fx", stb / ours);
            }
            std::printf("%-17s %-10s %12.0f %12.0f %7.1fx %12s %8s\n", kind, size, rate(ours), rate(qt), qt / ours,
                        stbText, stbRatio);
        }

    // The worst that a file can ask for: the largest picture allowed, from a few
    // bytes, so nearly every pixel is filled black.
    std::printf("\nworst cases (largest picture from a tiny file), median of 3\n");
    const struct {
        const char* name;
        int bpp, w, h;
        std::uint32_t compression;
    } worst[] = {{"24-bit 8192x8192, no pixel data", 24, 8192, 8192, 0},
                 {"24-bit 917631x64, no pixel data", 24, 917631, 64, 0},
                 {"RLE8 8192x8192, picture end at once", 8, 8192, 8192, 1},
                 {"1-bit 65536x1024, no pixel data", 1, 65536, 1024, 0}};
    for (const auto& c : worst) {
        Bytes f = header(c.w, c.h, c.bpp, c.compression, c.bpp <= 8 ? 1 : 0, c.bpp <= 8 ? 4 : 0, 2);
        if (c.bpp <= 8)
            put32(f, 0xFFFFFF);
        f.push_back(0);
        f.push_back(1);
        const double t = seconds([&] { return bmp::decode(f).status == bmp::Status::Ok; }, 0);
        std::printf("  %-38s %6zu bytes  %7.1f ms\n", c.name, f.size(), t * 1000);
    }
    return 0;
}
