// Draws the game's pictures and its icon, and writes them where the build
// wants them: the seven cards as Windows bitmaps, the icon as PNG files in the
// hicolor sizes, as a Windows icon file, and as pixels compiled into the
// program for its window.
//   artgen <data folder> <icons folder> <icon file> <window icon source>
// Plain C++ with zlib, so that it also builds for the host of a cross build.
#include <bmpfile.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The size of a card in pixels. Both the card canvases and the bitmap writer in main use it, and
// argb does not check its coordinates, so the two must go on agreeing.
constexpr int W = 121, H = 127;

struct Point {
    double x, y;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// Channels run from 0 to 1 and are not multiplied by alpha; only Canvas stores them premultiplied.
// Without a fourth value a colour is opaque.
struct Colour {
    double r, g, b, a = 1;
};
Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Whether a point of the plane is inside a shape.
using Shape = std::function<bool(Point)>;

// A picture of premultiplied colours, painted shape by shape with 4 x 4
// samples a pixel.
class Canvas {
public:
    Canvas(int w, int h, Colour fill) : w_(w), h_(h), px_(std::size_t(w) * h, premultiply(fill)) {}

    // Maps the canvas's pixels to the shapes' plane.
    std::function<Point(Point)> toPlane = [](Point p) { return p; };

    // Works backwards: every pixel asks the shape about its samples, so a shape needs no bounding
    // box, but each call costs 16 tests for every pixel of the canvas. Later shapes cover earlier
    // ones, so the order of calls is the stacking order.
    void paint(const Shape& shape, Colour c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int inside = 0;
                // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel each way, evenly
                // about its middle, and go through toPlane before the shape sees them.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        inside += shape(toPlane({x + (sx + 0.5) / 4, y + (sy + 0.5) / 4}));
                if (!inside)
                    continue;
                // Coverage acts as extra transparency: an opaque colour that holds 8 of the 16
                // samples gets k = 0.5, which softens the edges.
                const double k = c.a * inside / 16.0;
                auto& d = px_[std::size_t(y) * w_ + x];
                // The "over" rule for premultiplied colours; multiplying c by k premultiplies it
                // on the way in. Opaque red over half of a transparent pixel stores 0.5, 0, 0,
                // 0.5, and argb turns that back into 0x80FF0000.
                d = {d[0] * (1 - k) + c.r * k, d[1] * (1 - k) + c.g * k, d[2] * (1 - k) + c.b * k, d[3] * (1 - k) + k};
            }
    }

    // 0xAARRGGBB, not premultiplied.
    std::uint32_t argb(int x, int y) const {
        const auto& p = px_[std::size_t(y) * w_ + x];
        const double a = p[3];
        // Divides the alpha out again. A wholly transparent pixel has nothing to divide by and
        // gives 0, and the clamp keeps rounding errors from running over into the neighbouring
        // channel.
        auto channel = [&](double v) { return std::uint32_t(std::lround(std::clamp(a > 0 ? v / a : 0.0, 0.0, 1.0) * 255)); };
        return std::uint32_t(std::lround(a * 255)) << 24 | channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
    }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    static std::array<double, 4> premultiply(Colour c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }
    int w_, h_;
    std::vector<std::array<double, 4>> px_;
};

// ---- shapes ---------------------------------------------------------------

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    // t is where p falls along the segment, held to its ends. From (0,0) to (10,0), the point
    // (13,4) gives t = 1.3, held to 1, and so the distance 5 from the end. A segment without
    // length counts as the point a.
    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Shape polygon(std::vector<Point> pts) {
    // Counts the edges that cross the level of p to its right, upward and downward ones with
    // opposite signs; a total other than zero is inside. Points may therefore run either way
    // round, and the last joins the first by itself.
    return [pts = std::move(pts)](Point p) {
        int winding = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Point a = pts[i], b = pts[(i + 1) % pts.size()];
            const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // One end of the edge is compared with <= and the other with >, so a corner shared by
            // two edges is not counted twice and a level edge is not counted at all. Making both
            // comparisons alike would leave streaks at the height of corners.
            if (a.y <= p.y && b.y > p.y && cross > 0)
                ++winding;
            else if (a.y > p.y && b.y <= p.y && cross < 0)
                --winding;
        }
        return winding != 0;
    };
}

// The outline of a closed polygon, `width` wide.
Shape outline(std::vector<Point> pts, double width) {
    // The stroke straddles the edge, half its width on either side, and its corners come out round
    // because it is measured as a distance from the segments.
    return [pts = std::move(pts), half = width / 2](Point p) {
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (segmentDistance(p, pts[i], pts[(i + 1) % pts.size()]) <= half)
                return true;
        return false;
    };
}

Shape line(Point a, Point b, double width) {
    return [=](Point p) { return segmentDistance(p, a, b) <= width / 2; };
}

Shape disc(Point c, double r) {
    return [=](Point p) { return std::hypot(p.x - c.x, p.y - c.y) <= r; };
}
Shape ring(Point c, double r, double width) {
    return [=](Point p) { return std::abs(std::hypot(p.x - c.x, p.y - c.y) - r) <= width / 2; };
}

// The signed distance from a rounded rectangle's edge (negative inside).
double roundedDistance(Point p, double x, double y, double w, double h, double r) {
    const double cx = x + w / 2, cy = y + h / 2;
    // Folds the plane into one quarter about the middle and measures from the centre of the
    // corner's circle. For the card's field (4, 4, 113, 119, radius 10) the point (4, 63.5) gives
    // qx = 10 and qy = -49.5, hence 10 - 10 = 0, just on the edge. The radius must not exceed half
    // the shorter side.
    const double qx = std::abs(p.x - cx) - (w / 2 - r), qy = std::abs(p.y - cy) - (h / 2 - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}
Shape roundedRect(double x, double y, double w, double h, double r) {
    return [=](Point p) { return roundedDistance(p, x, y, w, h, r) <= 0; };
}
Shape roundedFrame(double x, double y, double w, double h, double r, double width) {
    return [=](Point p) { return std::abs(roundedDistance(p, x, y, w, h, r)) <= width / 2; };
}

std::vector<Point> starPoints(Point c, double outer, double inner, int points) {
    std::vector<Point> v;
    // Outer and inner corners take turns, beginning with an outer one at the top, since y grows
    // downwards and -kPi / 2 points up. Five points make ten corners, 36 degrees apart.
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -kPi / 2 + i * kPi / points;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

std::vector<Point> heartPoints(double x, double y, double w, double h) {
    auto cubic = [](Point p0, Point p1, Point p2, Point p3, std::vector<Point>& out) {
        // Stops at t = 31/32: the end point is left to the next curve, which starts there, or to
        // the polygon's own closing edge, so no corner appears twice.
        for (int i = 0; i < 32; ++i) {
            const double t = i / 32.0, u = 1 - t;
            out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
    };
    std::vector<Point> v;
    // The left half, from the tip at the bottom up to the notch; the next call mirrors it back
    // down to the tip. Some control points lie outside the box to pull the curve outwards, yet the
    // curve itself stays inside it.
    cubic({x + w / 2, y + h}, {x - w * 0.1, y + h * 0.55}, {x + w * 0.05, y - h * 0.1}, {x + w / 2, y + h * 0.25}, v);
    cubic({x + w / 2, y + h * 0.25}, {x + w * 0.95, y - h * 0.1}, {x + w * 1.1, y + h * 0.55}, {x + w / 2, y + h}, v);
    return v;
}

// ---- the pictures -----------------------------------------------------------

const Colour kInk = rgb(40, 40, 40);
constexpr double kPen = 3;

void filled(Canvas& c, const std::vector<Point>& pts, Colour fill) {
    // The fill goes first, because the inner half of the outline lies on top of it.
    c.paint(polygon(pts), fill);
    c.paint(outline(pts, kPen), kInk);
}

// A card: a coloured field inside a white rim, and a motif whose shape tells it
// apart without its colour.
Canvas card(Colour field, const std::function<void(Canvas&)>& motif) {
    // The opaque ground covers the whole canvas, so every card pixel keeps full alpha and main can
    // drop that byte. The motif is painted last, in pixel coordinates, and nothing clips it to the
    // field.
    Canvas c(W, H, rgb(250, 250, 245));
    c.paint(roundedRect(4, 4, W - 8, H - 8, 10), field);
    c.paint(roundedFrame(4, 4, W - 8, H - 8, 10, 2), rgb(60, 60, 70));
    motif(c);
    return c;
}

std::vector<Canvas> cards() {
    const Point m{W / 2.0, H / 2.0};
    std::vector<Canvas> out;
    // The back: a lattice of small diamonds on deep blue inside a gold frame.
    out.push_back(card(rgb(28, 52, 120), [&](Canvas& c) {
        // Rows 14 pixels apart, with every other row shifted by 7. In the shifted rows x + y is
        // never a multiple of 28, so they are all gold; in the others gold and light blue
        // alternate: at y = 28, x = 14 gives 42 (gold) and x = 28 gives 56 (blue).
        for (int y = 14; y < H - 10; y += 14)
            for (int x = 14 + (y / 14 % 2) * 7; x < W - 10; x += 14)
                c.paint(polygon({{double(x), y - 5.0}, {x + 5.0, double(y)}, {double(x), y + 5.0}, {x - 5.0, double(y)}}),
                        (x + y) % 28 ? rgb(240, 190, 60) : rgb(120, 170, 240));
        // Painted after the lattice, so that it covers the diamonds that reach under it.
        c.paint(roundedFrame(11, 11, W - 22, H - 22, 6, 3), rgb(240, 190, 60));
    }));
    // 1: a red sun (a disc with rays).
    out.push_back(card(rgb(255, 236, 160), [&](Canvas& c) {
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6;
            c.paint(line(m + Point{30 * std::cos(a), 30 * std::sin(a)}, m + Point{46 * std::cos(a), 46 * std::sin(a)}, kPen),
                    kInk);
        }
        c.paint(disc(m, 24), rgb(225, 40, 30));
        c.paint(ring(m, 24, kPen), kInk);
    }));
    // 2: a gold five-pointed star on blue.
    out.push_back(card(rgb(70, 130, 230), [&](Canvas& c) { filled(c, starPoints(m + Point{0, 4}, 48, 20, 5), rgb(255, 210, 30)); }));
    // 3: a green fir tree (stacked triangles on a trunk).
    out.push_back(card(rgb(215, 245, 205), [&](Canvas& c) {
        // The trunk comes first and the tiers follow from the top down. Each tier is 36 high but
        // starts only 22 below the last, so it covers the foot of the one above; the lowest ends
        // at m.y + 32 and hides the top of the trunk.
        filled(c, {{m.x - 7, m.y + 30}, {m.x + 7, m.y + 30}, {m.x + 7, m.y + 48}, {m.x - 7, m.y + 48}}, rgb(120, 70, 30));
        for (int i = 0; i < 3; ++i) {
            const double top = m.y - 48 + i * 22, half = 22 + i * 9;
            filled(c, {{m.x, top}, {m.x + half, top + 36}, {m.x - half, top + 36}}, rgb(30, 150, 60));
        }
    }));
    // 4: a magenta heart on pink.
    out.push_back(card(rgb(255, 205, 225), [&](Canvas& c) { filled(c, heartPoints(m.x - 44, m.y - 36, 88, 78), rgb(215, 20, 120)); }));
    // 5: a yellow crescent moon on night blue, with two small stars.
    out.push_back(card(rgb(20, 24, 70), [&](Canvas& c) {
        const Point moon = m + Point{-6, 0}, bite = m + Point{14, -10};
        const double rm = 40, rb = 34;
        auto d = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
        // The crescent is what the second circle leaves of the first. The centres are about 22.4
        // apart, so the bite reaches past the moon's edge (22.4 + 34 > 40) and opens it on that
        // side.
        c.paint([&](Point p) { return d(p, moon) <= rm && d(p, bite) > rb; }, rgb(250, 230, 80));
        c.paint([&](Point p) {
            // The ink follows the moon's arc outside the bite and the bite's arc inside the moon.
            // Each arc runs on by half a pen, so that the two meet at the horns without a gap.
            return (std::abs(d(p, moon) - rm) <= kPen / 2 && d(p, bite) >= rb - kPen / 2) ||
                   (std::abs(d(p, bite) - rb) <= kPen / 2 && d(p, moon) <= rm + kPen / 2);
        }, kInk);
        c.paint(polygon(starPoints(m + Point{30, 26}, 9, 4, 4)), rgb(250, 230, 80));
        c.paint(polygon(starPoints(m + Point{36, -34}, 7, 3, 4)), rgb(250, 230, 80));
    }));
    // 6: an orange lightning bolt on teal.
    out.push_back(card(rgb(40, 170, 170), [&](Canvas& c) {
        filled(c, {m + Point{10, -52}, m + Point{-28, 6}, m + Point{-2, 6}, m + Point{-14, 52}, m + Point{30, -10},
                   m + Point{4, -10}},
               rgb(255, 140, 20));
    }));
    return out;
}

// The icon: two cards, the back and the star, fanned out; drawn on a 64-unit square.
Canvas icon(int size) {
    Canvas c(size, size, {0, 0, 0, 0});
    // In units of the 64-unit square. Up to 24 pixels the pen is exactly one pixel wide (4 units
    // at size 16); above that it grows with the icon, to 6 pixels at size 256.
    const double pen = size <= 24 ? 64.0 / size : 1.5;
    auto face = [&](double degrees, double dx, Colour fill, bool withStar) {
        const double a = degrees * kPi / 180, cs = std::cos(a), sn = std::sin(a);
        // pixel -> 64-unit square -> the card's own frame, turned about its middle
        c.toPlane = [=](Point p) {
            const double ux = p.x * 64.0 / size - (32 + dx), uy = p.y * 64.0 / size - 34;
            return Point{ux * cs + uy * sn, -ux * sn + uy * cs};
        };
        c.paint(roundedRect(-16, -22, 32, 44, 4), rgb(250, 250, 245));
        c.paint(roundedFrame(-16, -22, 32, 44, 4, pen), rgb(40, 40, 50));
        c.paint(roundedRect(-13, -19, 26, 38, 3), fill);
        if (withStar)
            c.paint(polygon(starPoints({0, 1}, 11, 4.6, 5)), rgb(255, 210, 30));
    };
    face(-14, -9, rgb(28, 52, 120), false);
    face(12, 9, rgb(70, 130, 230), true);
    return c;
}

// ---- files ------------------------------------------------------------------

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // An error here is not reported by itself: the folder may be there already, or the path may
    // name none. If the folder is really missing, opening the file fails and the result is false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

void be32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(std::uint8_t(v >> s));
}

// PNG wants its colours not premultiplied, which is how argb gives them; only the byte order
// changes, from ARGB to R, G, B, A.
std::vector<std::uint8_t> png(const Canvas& c) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < c.height(); ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < c.width(); ++x) {
            const std::uint32_t p = c.argb(x, y);
            raw.insert(raw.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)});
        }
    }
    // compressBound gives the largest size the result can have. compress2 then puts the real size
    // into packedSize, and the buffer is cut to it.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    packed.resize(packedSize);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(out, std::uint32_t(data.size()));
        // Taken after the length, because the checksum covers the type and the data but not the
        // length: for IHDR the length says 13 and the sum runs over 17 bytes.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, std::uint32_t(c.width()));
    be32(ihdr, std::uint32_t(c.height()));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

// A Windows icon file: one 32-bit image (with its AND mask) for each size.
std::vector<std::uint8_t> iconFile(const std::vector<Canvas>& images) {
    using bmpfile::put16;
    using bmpfile::put32;
    // The images are built before the directory, which has to give the size and the place of each.
    std::vector<std::vector<std::uint8_t>> dibs;
    for (const Canvas& img : images) {
        const int n = img.width();
        std::vector<std::uint8_t> d;
        put32(d, 40);
        put32(d, std::uint32_t(n));
        put32(d, std::uint32_t(2 * n));  // colour rows and mask rows
        put16(d, 1);
        put16(d, 32);
        for (int i = 0; i < 6; ++i)
            put32(d, 0);
        // Rows go from the bottom up, as in a Windows bitmap; the mask below must follow the same
        // order.
        for (int y = n - 1; y >= 0; --y)
            for (int x = 0; x < n; ++x)
                put32(d, img.argb(x, y));
        // Mask rows hold one bit a pixel and are filled up to whole groups of 4 bytes: 4 bytes for
        // 16 pixels, 8 for 48.
        const int maskStride = ((n + 31) / 32) * 4;
        for (int y = n - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(std::size_t(maskStride), 0);
            // A set bit marks a wholly transparent pixel, the leftmost pixel in the highest bit: x
            // = 10 sets 0x20 in byte 1.
            for (int x = 0; x < n; ++x)
                if ((img.argb(x, y) >> 24) == 0)
                    row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            d.insert(d.end(), row.begin(), row.end());
        }
        dibs.push_back(std::move(d));
    }
    std::vector<std::uint8_t> f;
    put16(f, 0);
    put16(f, 1);
    put16(f, std::uint32_t(images.size()));
    // The images begin after the 6-byte header and 16 bytes for each entry, at 86 for five images.
    // The 16-pixel image takes 40 + 1024 + 64 = 1128 bytes, so the second begins at 1214.
    std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].width();
        // A size has only one byte here, and the format reads 0 as 256.
        f.insert(f.end(), {std::uint8_t(n >= 256 ? 0 : n), std::uint8_t(n >= 256 ? 0 : n), 0, 0});
        put16(f, 1);
        put16(f, 32);
        put32(f, std::uint32_t(dibs[i].size()));
        put32(f, offset);
        offset += std::uint32_t(dibs[i].size());
    }
    for (const auto& d : dibs)
        f.insert(f.end(), d.begin(), d.end());
    return f;
}

// The window's icon, compiled into the program: no file to find and no image
// format to load when it starts.
std::string iconSource(const std::vector<Canvas>& images) {
    // The constants are written with extern because a const at namespace level is otherwise
    // private to its source file. The pixel arrays stay static, as they are reached through the
    // table of pointers, which must come after them.
    std::string s = "// Drawn by artgen: the window's icon, 0xAARRGGBB pixels.\n#include <cstdint>\n\n"
                    "namespace vcl::detail {\n\nextern const int kWindowIconCount = " +
                    std::to_string(images.size()) + ";\nextern const int kWindowIconSizes[] = {";
    for (const Canvas& c : images)
        s += std::to_string(c.width()) + ", ";
    s += "};\n";
    for (std::size_t i = 0; i < images.size(); ++i) {
        s += "static const std::uint32_t icon" + std::to_string(i) + "[] = {";
        char buf[16];
        for (int y = 0; y < images[i].height(); ++y) {
            s += "\n   ";
            for (int x = 0; x < images[i].width(); ++x) {
                // Each pixel takes 12 characters and the closing null, which fits the 16 of buf.
                std::snprintf(buf, sizeof buf, " 0x%08x,", images[i].argb(x, y));
                s += buf;
            }
        }
        s += "\n};\n";
    }
    s += "extern const std::uint32_t* const kWindowIcons[] = {";
    for (std::size_t i = 0; i < images.size(); ++i)
        s += "icon" + std::to_string(i) + ", ";
    s += "};\n\n}  // namespace vcl::detail\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: artgen <data folder> <icons folder> <icon file> <window icon source>\n");
        return 2;
    }
    const std::string data = argv[1], icons = argv[2], ico = argv[3], source = argv[4];

    const std::vector<Canvas> pictures = cards();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Canvas& c = pictures[i];
        // The number in a card's file name is its place in the list from cards(), with the back at
        // 0, so the order there must not change.
        const auto file = bmpfile::rgb24(W, H, [&](int x, int y) { return c.argb(x, y) & 0xFFFFFF; });
        const std::string name = i == 0 ? "imagem.bmp" : "images (" + std::to_string(i) + ").bmp";
        if (!writeFile(data + "/drive_c/imagens/" + name, file)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    // Every size is drawn afresh instead of scaled down, so the pen suits each one.
    for (int n : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string file = icons + "/" + std::to_string(n) + "x" + std::to_string(n) +
                                 "/apps/io.github.memorygame.memorygame.png";
        if (!writeFile(file, png(icon(n)))) {
            std::fprintf(stderr, "artgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    std::vector<Canvas> windows;
    for (int n : {16, 24, 32, 48, 256})
        windows.push_back(icon(n));
    if (!writeFile(ico, iconFile(windows))) {
        std::fprintf(stderr, "artgen: cannot write %s\n", ico.c_str());
        return 1;
    }
    // The source file gets 64 pixels in place of 256: at 12 characters a pixel, the large image
    // alone would add some 786,000 characters. The icon file has to be written before this swap.
    windows.pop_back();
    windows.push_back(icon(64));
    const std::string text = iconSource(windows);
    if (!writeFile(source, std::vector<std::uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "artgen: cannot write %s\n", source.c_str());
        return 1;
    }
    return 0;
}
