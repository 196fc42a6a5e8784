// Draws the game's pictures and its icon, and writes them where the program
// finds them: the seven cards as Windows bitmaps, the icon as PNG files in the
// hicolor sizes and as a Windows icon file.
//   artgen <data folder> <icons folder> <icon file>
#include <bmp.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <vector>

namespace {

constexpr int W = 121, H = 127;

QPainterPath star(QPointF c, double outer, double inner, int points) {
    QPainterPath p;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / points;
        const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? p.moveTo(q) : p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

QPainterPath heart(QRectF r) {
    QPainterPath p;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    p.moveTo(x + w / 2, y + h);
    p.cubicTo(x - w * 0.1, y + h * 0.55, x + w * 0.05, y - h * 0.1, x + w / 2, y + h * 0.25);
    p.cubicTo(x + w * 0.95, y - h * 0.1, x + w * 1.1, y + h * 0.55, x + w / 2, y + h);
    return p;
}

// A card: a coloured field inside a white rim, and a motif whose shape tells it
// apart without its colour.
QImage card(QColor field, const std::function<void(QPainter&)>& motif) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(field);
    p.drawRoundedRect(QRectF(4, 4, W - 8, H - 8), 10, 10);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    motif(p);
    return img;
}

std::vector<QImage> cards() {
    const QPointF c(W / 2.0, H / 2.0);
    std::vector<QImage> out;
    // The back: a lattice of small diamonds on deep blue.
    out.push_back(card(QColor(28, 52, 120), [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        for (int y = 14; y < H - 10; y += 14)
            for (int x = 14 + (y / 14 % 2) * 7; x < W - 10; x += 14) {
                QPainterPath d;
                d.moveTo(x, y - 5);
                d.lineTo(x + 5, y);
                d.lineTo(x, y + 5);
                d.lineTo(x - 5, y);
                d.closeSubpath();
                p.setBrush((x + y) % 28 ? QColor(240, 190, 60) : QColor(120, 170, 240));
                p.drawPath(d);
            }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(240, 190, 60), 3));
        p.drawRoundedRect(QRectF(11, 11, W - 22, H - 22), 6, 6);
    }));
    // 1: a red sun (circle with rays).
    out.push_back(card(QColor(255, 236, 160), [&](QPainter& p) {
        p.setBrush(QColor(225, 40, 30));
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            p.drawLine(c + QPointF(30 * std::cos(a), 30 * std::sin(a)), c + QPointF(46 * std::cos(a), 46 * std::sin(a)));
        }
        p.drawEllipse(c, 24, 24);
    }));
    // 2: a gold five-pointed star on blue.
    out.push_back(card(QColor(70, 130, 230), [&](QPainter& p) {
        p.setBrush(QColor(255, 210, 30));
        p.drawPath(star(c + QPointF(0, 4), 48, 20, 5));
    }));
    // 3: a green fir tree (stacked triangles).
    out.push_back(card(QColor(215, 245, 205), [&](QPainter& p) {
        p.setBrush(QColor(120, 70, 30));
        p.drawRect(QRectF(c.x() - 7, c.y() + 30, 14, 18));
        p.setBrush(QColor(30, 150, 60));
        for (int i = 0; i < 3; ++i) {
            QPainterPath t;
            const double top = c.y() - 48 + i * 22, half = 22 + i * 9;
            t.moveTo(c.x(), top);
            t.lineTo(c.x() + half, top + 36);
            t.lineTo(c.x() - half, top + 36);
            t.closeSubpath();
            p.drawPath(t);
        }
    }));
    // 4: a magenta heart on pink.
    out.push_back(card(QColor(255, 205, 225), [&](QPainter& p) {
        p.setBrush(QColor(215, 20, 120));
        p.drawPath(heart(QRectF(c.x() - 44, c.y() - 36, 88, 78)));
    }));
    // 5: a yellow crescent moon on night blue, with two small stars.
    out.push_back(card(QColor(20, 24, 70), [&](QPainter& p) {
        QPainterPath moon;
        moon.addEllipse(c + QPointF(-6, 0), 40, 40);
        QPainterPath bite;
        bite.addEllipse(c + QPointF(14, -10), 34, 34);
        p.setBrush(QColor(250, 230, 80));
        p.drawPath(moon.subtracted(bite));
        p.setPen(Qt::NoPen);
        p.drawPath(star(c + QPointF(30, 26), 9, 4, 4));
        p.drawPath(star(c + QPointF(36, -34), 7, 3, 4));
    }));
    // 6: an orange lightning bolt on teal.
    out.push_back(card(QColor(40, 170, 170), [&](QPainter& p) {
        QPainterPath bolt;
        bolt.moveTo(c + QPointF(10, -52));
        bolt.lineTo(c + QPointF(-28, 6));
        bolt.lineTo(c + QPointF(-2, 6));
        bolt.lineTo(c + QPointF(-14, 52));
        bolt.lineTo(c + QPointF(30, -10));
        bolt.lineTo(c + QPointF(4, -10));
        bolt.closeSubpath();
        p.setBrush(QColor(255, 140, 20));
        p.drawPath(bolt);
    }));
    return out;
}

// The icon: two cards, the back and the star, fanned out.
QImage icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const double pen = size <= 24 ? 64.0 / size : 1.5;
    auto face = [&](double angle, double dx, QColor fill, bool withStar) {
        p.save();
        p.translate(32 + dx, 34);
        p.rotate(angle);
        p.setPen(QPen(QColor(40, 40, 50), pen));
        p.setBrush(QColor(250, 250, 245));
        p.drawRoundedRect(QRectF(-16, -22, 32, 44), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(-13, -19, 26, 38), 3, 3);
        if (withStar) {
            p.setBrush(QColor(255, 210, 30));
            p.drawPath(star(QPointF(0, 1), 11, 4.6, 5));
        }
        p.restore();
    };
    face(-14, -9, QColor(28, 52, 120), false);
    face(12, 9, QColor(70, 130, 230), true);
    return img;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v) { put16(b, int(v & 0xFFFF)); put16(b, int(v >> 16)); }

// A Windows icon file: one 32-bit image (with its AND mask) for each size.
QByteArray iconFile(const std::vector<QImage>& images) {
    std::vector<QByteArray> dibs;
    for (const QImage& src : images) {
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        const int n = img.width();
        QByteArray d;
        put32(d, 40);
        put32(d, quint32(n));
        put32(d, quint32(2 * n));  // colour rows and mask rows
        put16(d, 1);
        put16(d, 32);
        for (int i = 0; i < 6; ++i)
            put32(d, 0);
        for (int y = n - 1; y >= 0; --y)
            d.append(reinterpret_cast<const char*>(img.constScanLine(y)), n * 4);
        const int maskStride = ((n + 31) / 32) * 4;
        for (int y = n - 1; y >= 0; --y) {
            QByteArray row(maskStride, 0);
            for (int x = 0; x < n; ++x)
                if (qAlpha(img.pixel(x, y)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            d.append(row);
        }
        dibs.push_back(d);
    }
    QByteArray f;
    put16(f, 0);
    put16(f, 1);
    put16(f, int(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].width();
        f.append(char(n >= 256 ? 0 : n)).append(char(n >= 256 ? 0 : n)).append(char(0)).append(char(0));
        put16(f, 1);
        put16(f, 32);
        put32(f, quint32(dibs[i].size()));
        put32(f, offset);
        offset += quint32(dibs[i].size());
    }
    for (const QByteArray& d : dibs)
        f.append(d);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: artgen <data folder> <icons folder> <icon file>\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QString icons = QString::fromLocal8Bit(argv[2]);
    const QString ico = QString::fromLocal8Bit(argv[3]);

    const std::vector<QImage> pictures = cards();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QImage& img = pictures[i];
        std::vector<std::uint32_t> px(std::size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px[std::size_t(y) * W + x] = img.pixel(x, y);
        const auto file = bmp::encode24(W, H, px.data());
        const QString name = i == 0 ? QStringLiteral("imagem.bmp") : QStringLiteral("images (%1).bmp").arg(i);
        if (!writeFile(data + QStringLiteral("/drive_c/imagens/") + name,
                       QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())))) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    std::vector<QImage> sizes;
    for (int n : {16, 24, 32, 48, 256}) {
        sizes.push_back(icon(n));
        const QString png = icons + QStringLiteral("/%1x%1/apps/memorygame.png").arg(n);
        QDir().mkpath(QFileInfo(png).absolutePath());
        if (!sizes.back().save(png, "PNG")) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    if (!writeFile(ico, iconFile(sizes))) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(ico));
        return 1;
    }
    return 0;
}
