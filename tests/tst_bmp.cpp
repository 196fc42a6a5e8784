// The bitmap decoder: generated files that each show one rule, and the
// public BMP Suite against its reference renderings.
#include "TestSupport.h"

#include "platform/Picture.h"

#include <QDirIterator>
#include <QImage>

#include <functional>

using namespace testing;

using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBB, top-down
// Lets a Pixels value travel in a test table's column and come back through QFETCH. It specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Pixels)

namespace {

// Writes the low 16 bits, low byte first, and drops the rest without complaint; le32 builds on it
// with the low half first.
void le16(QByteArray& b, std::uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void le32(QByteArray& b, std::uint32_t v) { le16(b, v & 0xFFFF); le16(b, v >> 16); }

// A bitmap file put together field by field, so that each can be made wrong.
struct File {
    // Decides the layout as well as the value written: 12 gives 16-bit sizes and three-byte
    // palette entries, 40 puts the masks behind the header, and more than 40 puts them inside it.
    std::uint32_t headerSize = 40;
    // Wider and signed, so that a test can set a negative size or one at the edge of 32 bits;
    // bytes() cuts it down to the field's width.
    std::int64_t width = 4, height = 3;
    std::uint32_t planes = 1, bpp = 24, compression = 0;
    // Zero is not the same as -1: it is written as a zero and leaves the decoder to work out the
    // table's size.
    std::int64_t clrUsed = -1;             // -1: the palette's size
    Pixels palette;                        // entries 0xRRGGBB
    std::vector<std::uint32_t> masks;      // after a 40-byte header, in the header when larger
    QByteArray pixels;                     // as stored, rows bottom-up unless height < 0
    QByteArray gap;                        // bytes between the palette and the pixels
    std::int64_t offBits = -1;             // -1: where the pixels start
    char magic[2] = {'B', 'M'};

    // Builds everything between the file header and the pixels first, because the file header in
    // front of it needs that length for the file size and the pixel offset.
    QByteArray bytes() const {
        QByteArray h;
        const bool core = headerSize == 12;
        le32(h, headerSize);
        if (core) {
            le16(h, std::uint32_t(width));
            le16(h, std::uint32_t(height));
            le16(h, planes);
            le16(h, bpp);
        } else {
            le32(h, std::uint32_t(width));
            le32(h, std::uint32_t(height));
            le16(h, planes);
            le16(h, bpp);
            le32(h, compression);
            le32(h, std::uint32_t(pixels.size()));
            le32(h, 2835);
            le32(h, 2835);
            le32(h, std::uint32_t(clrUsed >= 0 ? clrUsed : std::int64_t(palette.size())));
            le32(h, 0);
            // The mask fields begin at byte 40 of a larger header. Masks that are not given are
            // written as zero, which also covers pictures that do not use them.
            if (headerSize > 40)
                for (std::size_t i = 0; i < 4; ++i)
                    le32(h, i < masks.size() ? masks[i] : 0);
        }
        // The last argument makes this cut as well as pad. A 16-byte header keeps the size, width,
        // height, planes and depth, 4+4+4+2+2 bytes, and a 124-byte one is filled up with zeros.
        h = h.leftJustified(int(headerSize), '\0', true);
        if (headerSize == 40)
            for (std::uint32_t m : masks)
                le32(h, m);
        // Entries are stored blue first: 0x102030 becomes 30 20 10, and a zero byte follows except
        // under a core header.
        for (std::uint32_t c : palette) {
            h.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char((c >> 16) & 0xFF));
            if (!core)
                h.append('\0');
        }
        h.append(gap);
        QByteArray f;
        f.append(magic[0]).append(magic[1]);
        // The file header is 14 bytes, so the default 4 x 3 picture with 36 bytes of pixels gives
        // 14 + 40 + 36 = 90.
        le32(f, std::uint32_t(14 + h.size() + pixels.size()));
        le32(f, 0);
        // The length already includes palette and gap, so the default offset points exactly at the
        // first pixel byte.
        le32(f, std::uint32_t(offBits >= 0 ? offBits : 14 + h.size()));
        return f + h + pixels;
    }
};

// The test picture: w x h pixels, each a colour of the palette chosen by its place.
const Pixels kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
                         0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0x808080, 0xC0C0C0};
// The step of 3 from row to row is no multiple of 2, 4 or 16, the colour counts used here, so
// neighbouring rows start with different colours and a row drawn twice shows.
int indexAt(int x, int y, int colours) { return (x + 3 * y) % colours; }

// The expected result, top row first, which is the order in which describe() reads the decoded
// picture.
Pixels picture(int w, int h, int colours) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(kPalette[std::size_t(indexAt(x, y, colours))]);
    return p;
}

// Rows bottom-up, packed most significant bits first, padded to four bytes.
QByteArray indexedRows(int w, int h, int bpp, int colours, bool topDown = false) {
    QByteArray out;
    // Rounds the row's bits up to whole 32-bit units: 5 pixels of 1 bit take 4 bytes, and 5 of 8
    // bits, 40 in all, take 8.
    const int stride = (w * bpp + 31) / 32 * 4;
    for (int r = 0; r < h; ++r) {
        // The first row stored is the bottom one unless the file is top-down. The caller must then
        // also make the height negative, as nothing here ties the two together.
        const int y = topDown ? r : h - 1 - r;
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const int bit = x * bpp;
            // The leftmost pixel goes into the highest bits. With 4 bits, pixel 0 is shifted by 4
            // and pixel 1 by 0; with 1 bit, pixel 3 is shifted by 4.
            row[bit / 8] = char(row[bit / 8] | (indexAt(x, y, colours) << (8 - bpp - bit % 8)));
        }
        out += row;
    }
    return out;
}

// Direct colour rows: each pixel made by `encode` from its 0xRRGGBB colour.
QByteArray directRows(const Pixels& p, int w, int h, int bytesPerPixel, bool topDown,
                      const std::function<std::uint32_t(std::uint32_t)>& encode) {
    QByteArray out;
    // Rounds up to a multiple of four: 5 pixels of 3 bytes are 15, stored as 16.
    const int stride = (w * bytesPerPixel + 3) / 4 * 4;
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = encode(p[std::size_t(y * w + x)]);
            // Low byte first, so 0x112233 is written as 33 22 11, which is blue, green, red.
            for (int b = 0; b < bytesPerPixel; ++b)
                row.append(char((v >> (8 * b)) & 0xFF));
        }
        out += row.leftJustified(stride, '\0');
    }
    return out;
}
// Nothing to convert, since directRows writes the low byte first and blue is the low byte.
std::uint32_t asBgr(std::uint32_t c) { return c; }
// Keeps the top 5, 6 and 5 bits of the channels. 0x84 becomes 16 in red and blue but 33 in green,
// which is why the expected grey comes back uneven.
std::uint32_t as565(std::uint32_t c) { return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31); }
std::uint32_t as555(std::uint32_t c) { return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

Pixels solid(int w, int h, std::uint32_t c) { return Pixels(std::size_t(w) * h, c); }

// Runs the bytes through the same path a card's load takes.
QString decodeMessage(const QByteArray& b, bmp::Image* out = nullptr) {
    // An empty text means success. On a failure the caller's image stays untouched, and an
    // exception that is not a vcl::Exception goes through and fails the test.
    try {
        bmp::Image img = vcl::DecodeBitmapFile(std::vector<std::uint8_t>(b.begin(), b.end()));
        if (out)
            *out = std::move(img);
        return {};
    } catch (const vcl::Exception& e) {
        return QString::fromStdU16String(e.Message());
    }
}

// Compares as many pixels as are expected, so a short list checks just the start of a large
// picture. The picture must have at least that many, hence the size checks come first in
// decodes(). An empty text means no difference.
QString describe(const bmp::Image& img, const Pixels& want, int w) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The expected values have no alpha, so the top byte is masked off; decodes() checks it by
        // itself.
        const std::uint32_t got = img.data()[i] & 0xFFFFFF;
        if (got != want[i])
            return QStringLiteral("pixel %1,%2 is %3, not %4")
                .arg(i % std::size_t(w))
                .arg(i / std::size_t(w))
                .arg(got, 6, 16, QLatin1Char('0'))
                .arg(want[i], 6, 16, QLatin1Char('0'));
    }
    return {};
}

const QString kStream = QStringLiteral("Stream read error");
const QString kInvalid = QStringLiteral("Bitmap image is not valid");
// The limit is 8192 x 8192. The tables below hold a picture of exactly that size, which is built,
// and one a column wider, which is refused.
const QString kLarge = QStringLiteral("Bitmap image is too large (more than 67108864 pixels)");

// ---- the BMP Suite ----------------------------------------------------

QString suite() { return QStringLiteral(MEMORYGAME_BMPSUITE); }

// A file that cannot be opened gives no bytes, just like an empty one. An empty file decodes
// without an error, so a caller that depends on the file must check for this.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// file -> reference renderings, any one of which may match (read once)
const QHash<QString, QStringList>& references() {
    static const QHash<QString, QStringList> refs = [] {
        QHash<QString, QStringList> table;
        const QList<QByteArray> lines = readAll(suite() + QStringLiteral("/index.tsv")).split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> cols = line.split('\t');
            // Skips the heading and anything with fewer than three columns, such as the blank
            // piece after the last line break.
            if (cols.size() < 3 || cols[0] == "file")
                continue;
            QStringList pngs;
            // One cell may name several references, separated by bars. Entries that are not .png
            // are dropped, so a file can end up with an empty list.
            for (const QByteArray& r : cols[2].split('|'))
                if (r.trimmed().endsWith(".png"))
                    pngs << QString::fromUtf8(r.trimmed());
            table.insert(QString::fromUtf8(cols[0]), pngs);
        }
        return table;
    }();
    return refs;
}

// The largest channel difference from the reference, or -1 when the sizes differ.
// Where the reference is transparent its colour is undefined, so it is not compared.
int difference(const bmp::Image& img, const QImage& refIn) {
    const QImage ref = refIn.convertToFormat(QImage::Format_ARGB32);
    // A reference that could not be loaded is a null image of size 0 x 0, so it also ends here as
    // a mismatch and not as a perfect score.
    if (ref.width() != int(img.width()) || ref.height() != int(img.height()))
        return -1;
    int worst = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb want = ref.pixel(x, y);
            if (qAlpha(want) == 0)
                continue;
            const std::uint32_t got = img.pixel(std::uint32_t(x), std::uint32_t(y));
            worst = std::max({worst, std::abs(qRed(want) - int((got >> 16) & 255)),
                              std::abs(qGreen(want) - int((got >> 8) & 255)), std::abs(qBlue(want) - int(got & 255))});
        }
    return worst;
}

// The best match among the acceptable references: the largest difference, or -1.
int bestDifference(const bmp::Image& img, const QStringList& refs) {
    int best = -1;
    for (const QString& r : refs) {
        const int d = difference(img, QImage(suite() + QLatin1Char('/') + r));
        // Skips references of another size and keeps the smallest difference: results of 3, -1 and
        // 0 give 0. The answer stays -1 only if no reference had the right size.
        if (d >= 0 && (best < 0 || d < best))
            best = d;
    }
    return best;
}

}  // namespace

// Qt Test runs each private slot as a test. One whose name ends in _data is not a test but fills
// the table for its namesake, which then runs once per row and reads the columns with QFETCH.
class BmpTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Pixels>("pixels");
        const int w = 5, h = 3;  // odd width: every depth needs row padding

        for (int bpp : {1, 2, 4, 8}) {
            // Eight bits could hold 256 colours, but the palette has 16, so the table is also
            // shorter than the depth allows.
            const int colours = std::min(1 << bpp, 16);
            File f;
            f.width = w;
            f.height = h;
            f.bpp = std::uint32_t(bpp);
            f.palette = Pixels(kPalette.begin(), kPalette.begin() + colours);
            f.pixels = indexedRows(w, h, bpp, colours);
            QTest::addRow("40-byte header, %d bits", bpp) << f.bytes() << w << h << picture(w, h, colours);
            // The same picture under other headers: bytes() lays the file out again each time,
            // with three-byte palette entries for this size and four-byte ones for 16 and 64.
            f.headerSize = 12;
            QTest::addRow("core header, %d bits", bpp) << f.bytes() << w << h << picture(w, h, colours);
            f.headerSize = 16;
            QTest::addRow("OS/2 16-byte header, %d bits", bpp) << f.bytes() << w << h << picture(w, h, colours);
            f.headerSize = 64;
            QTest::addRow("OS/2 64-byte header, %d bits", bpp) << f.bytes() << w << h << picture(w, h, colours);
        }
        const Pixels p = picture(w, h, 16);
        // From 52 bytes on the header has room for masks. They are zero here and must play no
        // part, since the compression field says plain pixels.
        for (std::uint32_t hs : {12u, 40u, 52u, 56u, 108u, 124u}) {
            File f;
            f.headerSize = hs;
            f.width = w;
            f.height = h;
            f.pixels = directRows(p, w, h, 3, false, asBgr);
            QTest::addRow("%u-byte header, 24 bits", hs) << f.bytes() << w << h << p;
        }
        {
            File f;
            f.width = w;
            f.height = h;
            f.bpp = 32;
            // Fills the fourth byte with a value that is neither 0 nor 255, so reading it as alpha
            // or mixing it into a colour would show.
            f.pixels = directRows(p, w, h, 4, false, [](std::uint32_t c) { return c | 0xAB000000u; });
            QTest::newRow("32 bits, the unused byte ignored") << f.bytes() << w << h << p;
            // The negative height and the rows stored top first belong together; changing just one
            // would turn the picture upside down.
            f.height = -h;
            f.pixels = directRows(p, w, h, 4, true, asBgr);
            QTest::newRow("32 bits, top-down") << f.bytes() << w << h << p;
        }
        {
            File f;
            f.width = w;
            f.height = -h;
            f.pixels = directRows(p, w, h, 3, true, asBgr);
            QTest::newRow("24 bits, top-down") << f.bytes() << w << h << p;
        }
        // 16 bits: five bits a channel by default, scaled as round(v * 255 / 31).
        const Pixels coarse = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x848484};
        {
            File f;
            f.width = 6;
            f.height = 1;
            f.bpp = 16;
            // These colours survive the trip through five bits: 0x84 is 132, stored as 16, and 16
            // * 255 / 31 rounds back to 132.
            f.pixels = directRows(coarse, 6, 1, 2, false, as555);
            QTest::newRow("16 bits, default 5-5-5") << f.bytes() << 6 << 1 << coarse;
            f.compression = 3;
            f.masks = {0xF800, 0x07E0, 0x001F};
            // Green now has six bits: 132 is stored as 33, and 33 * 255 / 63 rounds to 134, so the
            // grey comes back as 0x848684.
            f.pixels = directRows(coarse, 6, 1, 2, false, as565);
            QTest::newRow("16 bits, 5-6-5 masks after the header") << f.bytes() << 6 << 1
                                                                   << Pixels{0xFFFFFF, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0x848684};
            // The same masks and pixels, but bytes() now writes the masks into the header instead
            // of behind it, and the result must not change.
            f.headerSize = 56;
            QTest::newRow("16 bits, 5-6-5 masks in a 56-byte header")
                << f.bytes() << 6 << 1 << Pixels{0xFFFFFF, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0x848684};
            // Four bits a channel, with an alpha mask that is not drawn.
            f.headerSize = 124;
            f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
            // Read low byte first, these are 0x0F00 and 0x057F. Four bits scale by 17, so 5, 7 and
            // 15 become 0x55, 0x77 and 0xFF. The second pixel has alpha 0 and is drawn all the
            // same.
            f.pixels = bytes({0x00, 0x0F, 0x7F, 0x05});  // red 15, green 0, blue 0; then 5/7/15, alpha 0
            f.pixels += QByteArray(2, '\0');
            f.width = 2;
            QTest::newRow("16 bits, 4-4-4-4 masks, alpha not drawn") << f.bytes() << 2 << 1 << Pixels{0xFF0000, 0x5577FF};
        }
        {
            File f;  // more than 8 bits a channel: 10-10-10 with 2 bits of alpha
            f.width = 2;
            f.height = 1;
            f.bpp = 32;
            f.compression = 3;
            f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
            QByteArray px;
            // Ten bits are scaled down by rounding: 512 * 255 / 1023 is 127.6, so green becomes
            // 0x80. The top two bits belong to no mask and must be ignored.
            le32(px, 0xC0000000u | 1023u << 20 | 512u << 10 | 0u);
            le32(px, 0u << 20 | 0u << 10 | 1023u);
            f.pixels = px;
            QTest::newRow("32 bits, 10-bit channels") << f.bytes() << 2 << 1 << Pixels{0xFF8000, 0x0000FF};
            // The fourth mask pushes the pixels four bytes further on. The colours stay as before,
            // which shows that it was skipped and not read as a pixel.
            f.compression = 6;  // alpha bit fields: four masks after a 40-byte header
            f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
            QTest::newRow("32 bits, alpha bit fields after the header") << f.bytes() << 2 << 1 << Pixels{0xFF8000, 0x0000FF};
            f.headerSize = 108;
            f.compression = 3;
            f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // R and B swapped
            px.clear();
            // With red in the lowest byte, 0x80332211 reads as red 11, green 22, blue 33. An alpha
            // of 0x80 must not dim it.
            le32(px, 0x80332211);
            le32(px, 0x00000000);
            f.pixels = px;
            QTest::newRow("32 bits, masks in a 108-byte header") << f.bytes() << 2 << 1 << Pixels{0x112233, 0x000000};
        }
        {
            File f;  // a colour table shorter than the depth allows; indices past it are black
            f.width = 4;
            f.height = 1;
            f.bpp = 8;
            f.palette = {0x102030, 0x405060};
            f.pixels = bytes({0, 1, 2, 255});
            QTest::newRow("8 bits, two colours") << f.bytes() << 4 << 1 << Pixels{0x102030, 0x405060, 0, 0};
            // The offset is 14 + 40 + 8 = 62, which leaves room for two entries. Taking zero to
            // mean all 256 would read the pixels as colours.
            f.clrUsed = 0;  // the table's size told by the offset alone
            QTest::newRow("8 bits, table size from the offset") << f.bytes() << 4 << 1 << Pixels{0x102030, 0x405060, 0, 0};
            f.clrUsed = 2;
            f.gap = QByteArray(7, '\x5A');  // honoured: the pixels start where the offset says
            QTest::newRow("offset past a gap") << f.bytes() << 4 << 1 << Pixels{0x102030, 0x405060, 0, 0};
        }
        {
            File f;  // the offset points back into the headers: the pixels follow the palette
            f.width = 1;
            f.height = 1;
            f.pixels = bytes({0x11, 0x22, 0x33, 0});
            // Byte 20 lies within the information header, so the offset is ignored and the pixel
            // is read from byte 54, right behind the headers.
            f.offBits = 20;
            QTest::newRow("offset inside the headers") << f.bytes() << 1 << 1 << Pixels{0x332211};
        }
        {
            File f;  // pixel data cut short: what is there is drawn, the rest is black
            f.width = 2;
            f.height = 3;
            // A row takes 8 bytes, 6 of colour and 2 of padding. The first 8 fill the bottom row;
            // the other 4 give one whole pixel of the middle row and a single byte of the next,
            // which is not enough to draw it.
            f.pixels = bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A});
            QTest::newRow("rows missing, and part of a row")
                << f.bytes() << 2 << 3 << Pixels{0, 0, 0x090807, 0, 0x030201, 0x060504};
            f.pixels.clear();
            QTest::newRow("no pixel data at all") << f.bytes() << 2 << 3 << solid(2, 3, 0);
        }
        // Run-length encoding: runs, literal groups, line ends, deltas, picture end.
        const Pixels pal4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        // Wraps run-length data in a file with four colours. The compression code follows the
        // depth, 1 for 8 bits and 2 for 4 bits. The size field counts the encoded bytes.
        auto rle = [&](std::uint32_t bpp, int width, int height, const QByteArray& data) {
            File f;
            f.width = width;
            f.height = height;
            f.bpp = bpp;
            f.compression = bpp == 8 ? 1 : 2;
            f.palette = pal4;
            f.pixels = data;
            return f.bytes();
        };
        // K stands both for index 0 and for pixels that the data never reaches, as those stay
        // black.
        const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0;
        // Three of colour 1 fill the bottom row but for its last pixel. After the line end comes a
        // group of three literals, 2 3 1, and one zero to make its length even. The top row comes
        // first in the expected list.
        QTest::newRow("RLE8 runs, literal and line ends")
            << rle(8, 4, 2, bytes({3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1})) << 4 << 2 << Pixels{G, B, R, K, R, R, R, K};
        // After one pixel the position is x = 1; the delta moves it 2 right and 1 up, so the next
        // pixel lands at x = 3 of the upper row.
        QTest::newRow("RLE8 delta skips pixels, left black")
            << rle(8, 4, 2, bytes({1, 1, 0, 2, 2, 1, 1, 2, 0, 1})) << 4 << 2 << Pixels{K, K, K, G, R, K, K, K};
        QTest::newRow("RLE8 short runs and a delta in a wide row")
            << rle(8, 12, 1, bytes({3, 1, 0, 2, 2, 0, 2, 2, 0, 0, 0, 1})) << 12 << 1
            << Pixels{R, R, R, K, K, G, G, K, K, K, K, K};
        // The 197 pixels too many must not spill into the next row: the line end after them moves
        // up by one row only, where the single green pixel goes.
        QTest::newRow("RLE8 a run past the right edge is cut off there")
            << rle(8, 3, 2, bytes({200, 1, 0, 0, 1, 2, 0, 1})) << 3 << 2 << Pixels{G, K, K, R, R, R};
        // All five literals and their padding byte have to be consumed even though two are drawn;
        // otherwise the rest would be read as new commands.
        QTest::newRow("RLE8 a literal past the right edge is cut off there")
            << rle(8, 2, 1, bytes({0, 5, 1, 2, 3, 1, 2, 0, 0, 1})) << 2 << 1 << Pixels{R, G};
        // The delta goes nine rows up in a picture of two. The run that follows must be neither
        // written outside the picture nor pulled back into it.
        QTest::newRow("RLE8 a delta past the top ends the picture")
            << rle(8, 2, 2, bytes({2, 1, 0, 2, 0, 9, 2, 2})) << 2 << 2 << Pixels{K, K, R, R};
        QTest::newRow("RLE8 line ends past the top end the picture")
            << rle(8, 1, 1, bytes({1, 3, 0, 0, 0, 0, 0, 0, 1, 2})) << 1 << 1 << Pixels{B};
        QTest::newRow("RLE8 the file ends inside a literal group")
            << rle(8, 4, 1, bytes({0, 4, 1, 2})) << 4 << 1 << Pixels{R, G, K, K};
        QTest::newRow("RLE8 the file ends without a picture end")
            << rle(8, 2, 2, bytes({2, 3})) << 2 << 2 << Pixels{K, K, B, B};
        // The two halves of 0x12 take turns, the high one first, so five pixels read 1 2 1 2 1.
        QTest::newRow("RLE4 runs alternate their two colours")
            << rle(4, 5, 1, bytes({5, 0x12, 0, 1})) << 5 << 1 << Pixels{R, G, R, G, R};
        // Three literals of four bits take one and a half bytes, stored as two: 0x31 and 0x20 give
        // 3, 1, 2 and an unused half. Two is already even, so no padding byte follows.
        QTest::newRow("RLE4 an odd literal group, padded")
            << rle(4, 4, 2, bytes({0, 3, 0x31, 0x20, 0, 0, 4, 0x33, 0, 1})) << 4 << 2 << Pixels{B, B, B, B, B, R, G, K};
        {
            File f;  // OS/2's 24-bit run-length encoding
            f.headerSize = 64;
            f.width = 5;
            f.height = 1;
            // The code's meaning depends on the header: under 64 bytes, 4 is this encoding, while
            // the failure table has the same 4 under a 40-byte header refused as JPEG.
            f.compression = 4;
            // A run carries a whole colour, blue first, and the literal group holds three pixels,
            // 9 bytes, with one more to make the length even.
            f.pixels = bytes({2, 0x30, 0x20, 0x10, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 1});
            QTest::newRow("OS/2 RLE24") << f.bytes() << 5 << 1
                                        << Pixels{0x102030, 0x102030, 0x030201, 0x060504, 0x090807};
        }
        {
            File f;  // the largest picture allowed, with next to no data: built, black
            f.width = 8192;
            f.height = 8192;
            f.bpp = 8;
            f.compression = 1;
            f.palette = {0xFFFFFF};
            // The one run puts two white pixels into the bottom row. The three that are compared
            // begin the top row, which no data reaches, so they are black.
            f.pixels = bytes({2, 0, 0, 1});
            QTest::newRow("8192 x 8192 from a few bytes") << f.bytes() << 8192 << 8192 << Pixels{K, K, K};
        }
    }
    void decodes() {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Pixels, pixels);
        bmp::Image img;
        // Message and size are settled first, because describe() reads the picture at positions
        // that exist only if the size is right.
        QCOMPARE(decodeMessage(file, &img), QString());
        QCOMPARE(int(img.width()), width);
        QCOMPARE(int(img.height()), height);
        // Rows that run off the picture are checked in full, big pictures by their first pixels.
        const QString wrong = describe(img, pixels, width);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The cap keeps the number of comparisons small should a row ever bring a long list of
        // pixels.
        for (std::size_t i = 0; i < std::min<std::size_t>(pixels.size(), 4096); ++i)
            QCOMPARE(img.data()[i] >> 24, 0xFFu);  // always opaque
    }

    // Goes through the file path, where no bytes likewise mean a picture without contents and not
    // a read error.
    void emptyFileIsAnEmptyPicture() {
        bmp::Image img;
        QCOMPARE(decodeMessage(QByteArray(), &img), QString());
        QVERIFY(img.empty());
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // A valid 24-bit file of 90 bytes, three rows of 12 after 54 bytes of headers. The first
        // rows cut it inside its headers, and the later ones spoil one property of it at a time.
        File good;
        good.pixels = QByteArray(12 * 3, '\x40');
        const QByteArray g = good.bytes();
        QTest::newRow("1 byte") << g.left(1) << kStream;
        QTest::newRow("2 bytes: B M") << g.left(2) << kStream;
        QTest::newRow("13 bytes") << g.left(13) << kStream;
        // Also lacks the letters B M, yet the message must be the one about reading: the length is
        // judged before the letters.
        QTest::newRow("13 bytes, not even B M") << QByteArray(13, 'x') << kStream;
        QTest::newRow("14 bytes: the file header only") << g.left(14) << kStream;
        QTest::newRow("ends inside the header size") << g.left(16) << kStream;
        QTest::newRow("ends inside the information header") << g.left(40) << kStream;

        File pal;
        pal.bpp = 8;
        pal.palette = Pixels(16, 0x123456);
        pal.pixels = QByteArray(12, '\0');
        // The table has 16 entries of 4 bytes, so 30 bytes of it end in the middle of an entry.
        // Missing pixels are forgiven, as decodes_data() shows, but a missing palette is not.
        QTest::newRow("ends inside the colour table") << pal.bytes().left(54 + 30) << kStream;
        QTest::newRow("ends inside a core colour table") << [&] {
            File c = pal;
            c.headerSize = 12;
            // The headers take 14 + 12 bytes here and the table 16 x 3 = 48, of which 20 are left.
            return c.bytes().left(26 + 20);
        }() << kStream;
        File masks;
        masks.bpp = 16;
        masks.compression = 3;
        masks.masks = {0xF800, 0x07E0, 0x001F};
        masks.pixels = QByteArray(8 * 3, '\0');
        // Three masks take 12 bytes behind the header; half of them is not enough to go on.
        QTest::newRow("ends inside the colour masks") << masks.bytes().left(54 + 6) << kStream;

        // Works on a copy, so the changes of one row do not carry over into the next. As the rest
        // of the file stays valid, the message can be put down to the change.
        auto with = [&](const std::function<void(File&)>& change) {
            File f = good;
            change(f);
            return f.bytes();
        };
        QTest::newRow("not B M") << with([](File& f) { f.magic[0] = 'M'; f.magic[1] = 'B'; }) << kInvalid;
        QTest::newRow("OS/2 bitmap array") << with([](File& f) { f.magic[1] = 'A'; }) << kInvalid;
        QTest::newRow("text") << QByteArray("Hello, this is no picture at all") << kInvalid;
        QTest::newRow("no planes") << with([](File& f) { f.planes = 0; }) << kInvalid;
        QTest::newRow("two planes") << with([](File& f) { f.planes = 2; }) << kInvalid;
        QTest::newRow("core header, two planes") << with([](File& f) { f.headerSize = 12; f.planes = 2; }) << kInvalid;
        QTest::newRow("unknown header size 8") << with([](File& f) { f.headerSize = 8; }) << kInvalid;
        QTest::newRow("unknown header size 200") << with([](File& f) { f.headerSize = 200; }) << kInvalid;
        QTest::newRow("zero width") << with([](File& f) { f.width = 0; }) << kInvalid;
        // A negative height turns the row order round, but a negative width has no such meaning
        // and is refused.
        QTest::newRow("negative width") << with([](File& f) { f.width = -4; }) << kInvalid;
        QTest::newRow("zero height") << with([](File& f) { f.height = 0; }) << kInvalid;
        QTest::newRow("core header, zero width") << with([](File& f) { f.headerSize = 12; f.width = 0; }) << kInvalid;
        for (int bpp : {0, 3, 5, 12, 48, 64})
            QTest::addRow("%d bits a pixel", bpp) << with([&](File& f) { f.bpp = std::uint32_t(bpp); }) << kInvalid;
        QTest::newRow("unknown compression") << with([](File& f) { f.compression = 9; }) << kInvalid;
        QTest::newRow("embedded JPEG") << with([](File& f) { f.compression = 4; }) << kInvalid;
        QTest::newRow("embedded PNG") << with([](File& f) { f.compression = 5; }) << kInvalid;
        QTest::newRow("RLE8 at 24 bits") << with([](File& f) { f.compression = 1; }) << kInvalid;
        QTest::newRow("RLE4 at 8 bits") << with([](File& f) { f.compression = 2; f.bpp = 8; }) << kInvalid;
        // The masks are proper runs of bits, so it is the depth that is refused: bit fields go
        // with 16 or 32 bits.
        QTest::newRow("bit fields at 24 bits") << with([](File& f) { f.compression = 3; f.masks = {1, 2, 4}; }) << kInvalid;
        // Under the 64-byte header, 3 stands for Huffman coding and not for bit fields, so the
        // header size has to be known before the code is interpreted.
        QTest::newRow("OS/2 Huffman") << with([](File& f) { f.headerSize = 64; f.compression = 3; f.bpp = 1; }) << kInvalid;
        // Run-length data counts its lines upwards from the bottom, so it cannot be combined with
        // a negative height.
        QTest::newRow("top-down RLE8") << with([](File& f) {
            f.bpp = 8;
            f.compression = 1;
            f.height = -3;
        }) << kInvalid;
        QTest::newRow("masks not one run of bits") << with([](File& f) {
            f.bpp = 32;
            f.compression = 3;
            // The first mask has a hole, F0 F0, so its channel has no single shift and width.
            f.masks = {0xF0F000, 0xFF00, 0xFF};
        }) << kInvalid;

        // Ten thousand million pixels do not fit in 32 bits, so the product must be taken in a
        // wider type before it is compared. The file has just 36 bytes of pixels, yet the size is
        // what gets reported.
        QTest::newRow("100000 x 100000") << with([](File& f) { f.width = 100000; f.height = 100000; }) << kLarge;
        // One column too many: 8193 x 8192 is 67117056, which is 8192 pixels over the limit.
        QTest::newRow("8193 x 8192") << with([](File& f) { f.width = 8193; f.height = 8192; }) << kLarge;
        QTest::newRow("largest width and height") << with([](File& f) {
            f.width = 0x7FFFFFFF;
            f.height = -0x7FFFFFFF;
        }) << kLarge;
        // This value has no positive counterpart in 32 bits, so negating it there would overflow;
        // it has to be widened first and then counts as too large.
        QTest::newRow("most negative height") << with([](File& f) { f.height = -0x80000000LL; }) << kLarge;
        // The core header's sizes are unsigned 16-bit numbers. Read as signed, 65535 would be -1
        // and the message would be the one about an invalid picture.
        QTest::newRow("core header, 65535 x 65535") << with([](File& f) {
            f.headerSize = 12;
            f.width = 65535;
            f.height = 65535;
        }) << kLarge;
    }
    void failures() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(decodeMessage(file), message);
        QVERIFY2(clock.elapsed() < 5000, "a failure must come at once");  // a hang, not a timing
    }

    // Every good file of the suite matches its reference rendering. A channel
    // stored with fewer than 8 bits is scaled as round(v * 255 / max), which may
    // differ by one from a renderer that scales otherwise.
    void suiteGood_data() {
        QTest::addColumn<QString>("file");
        if (!QFileInfo::exists(suite() + QStringLiteral("/g")))
            return;
        QDirIterator it(suite() + QStringLiteral("/g"), {QStringLiteral("*.bmp")});
        QStringList files;
        while (it.hasNext())
            files << QStringLiteral("g/") + QFileInfo(it.next()).fileName();
        // A directory is listed in no fixed order, so sorting keeps the rows in the same order on
        // every system.
        files.sort();
        for (const QString& f : files)
            QTest::newRow(qPrintable(f)) << f;
    }
    void suiteGood() {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no BMP Suite here");
        const QByteArray b = readAll(suite() + QLatin1Char('/') + file);
        bmp::Image img;
        QCOMPARE(decodeMessage(b, &img), QString());
        // The key is the path with its folder, such as g/ and the file name, just as the index's
        // first column gives it.
        const QStringList refs = references().value(file);
        QVERIFY2(!refs.isEmpty(), "no reference in the index");
        const int d = bestDifference(img, refs);
        // Just the 16-bit files have channels that need scaling; everything else has to match
        // exactly.
        const int allowed = file.contains(QStringLiteral("rgb16")) ? 1 : 0;
        QVERIFY2(d >= 0 && d <= allowed, qPrintable(QStringLiteral("difference %1").arg(d)));
    }

    // The questionable files: each has its outcome, chosen and documented here.
    //   match    decoded, and equal to one of its references (within 1 for channels of other than 8
    //            bits) wherever that reference is not transparent
    //   decoded  decoded, with no reference to hold it to (alpha, colour profiles, odd masks)
    //   <text>   refused with that message
    void suiteQuestionable_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outcome");
        const QString match = QStringLiteral("match"), decoded = QStringLiteral("decoded");
        const std::pair<const char*, QString> table[] = {
            {"pal1huffmsb.bmp", kInvalid},          // OS/2 Huffman 1D: not read
            {"pal1p1.bmp", match},                  // a one-colour palette
            {"pal2.bmp", match},                    // 2 bits a pixel
            {"pal2color.bmp", match},
            {"pal4rlecut.bmp", match},              // early line and picture ends: black
            {"pal4rletrns.bmp", match},             // skipped pixels: black
            {"pal8offs.bmp", match},                // a gap before the pixels
            {"pal8os2-hs.bmp", match},
            {"pal8os2-sz.bmp", match},
            {"pal8os2sp.bmp", match},               // a short core palette, told by the offset
            {"pal8os2v2-16.bmp", match},
            {"pal8os2v2-40sz.bmp", match},
            {"pal8os2v2-sz.bmp", match},
            {"pal8os2v2.bmp", match},
            {"pal8oversizepal.bmp", match},         // 300 colours: the first 256 count
            {"pal8rlecut.bmp", match},
            {"pal8rletrns.bmp", match},
            {"rgb16-231.bmp", match},
            {"rgb16-3103.bmp", match},
            {"rgb16faketrns.bmp", match},           // the unused bit is not alpha
            {"rgb24jpeg.bmp", kInvalid},            // embedded JPEG: not read
            {"rgb24largepal.bmp", match},
            {"rgb24lprof.bmp", match},              // colour profiles are not applied
            {"rgb24png.bmp", kInvalid},             // embedded PNG: not read
            {"rgb24prof.bmp", match},
            {"rgb24prof2.bmp", decoded},            // a profile that swaps red and green: ignored
            {"rgb24rle24.bmp", match},              // OS/2 RLE24
            {"rgb32-111110.bmp", match},            // 11-bit channels: within 1
            {"rgb32-7187.bmp", match},
            {"rgb32-xbgr.bmp", match},
            {"rgb32fakealpha.bmp", match},          // drawn opaque
            {"rgb32h52.bmp", match},
            {"rgba16-1924.bmp", match},             // alpha not drawn: equal where the reference is opaque
            {"rgba16-4444.bmp", match},
            {"rgba16-5551.bmp", match},
            {"rgba32-1.bmp", match},
            {"rgba32-1010102.bmp", match},
            {"rgba32-2.bmp", match},
            {"rgba32-61754.bmp", match},
            {"rgba32-81284.bmp", match},
            {"rgba32abf.bmp", match},
            {"rgba32h56.bmp", match},
            {"rgba64.bmp", kInvalid},               // 64 bits a pixel: not read
        };
        if (!QFileInfo::exists(suite() + QStringLiteral("/q")))
            return;
        QStringList listed;
        for (const auto& [file, outcome] : table) {
            QTest::newRow(file) << QStringLiteral("q/") + QLatin1String(file) << outcome;
            // Remembers the bare name, which the folder is then checked against.
            listed << QLatin1String(file);
        }
        // Every file of the folder has a row.
        QDirIterator it(suite() + QStringLiteral("/q"), {QStringLiteral("*.bmp")});
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            // A file without a row gets one with an outcome that the test rejects straight away,
            // so a new file cannot go unnoticed.
            if (!listed.contains(name))
                QTest::newRow(qPrintable(name)) << QStringLiteral("q/") + name << QStringLiteral("(no row)");
        }
    }
    void suiteQuestionable() {
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        QVERIFY2(outcome != QStringLiteral("(no row)"), "a file of the suite has no documented outcome");
        bmp::Image img;
        const QString message = decodeMessage(readAll(suite() + QLatin1Char('/') + file), &img);
        if (outcome == QStringLiteral("match") || outcome == QStringLiteral("decoded")) {
            QCOMPARE(message, QString());
            QVERIFY(!img.empty());
            const QStringList refs = references().value(file);
            const int d = bestDifference(img, refs);
            // Works in both directions. A match may be off by 1 at most, while a file listed as
            // merely decoded must not equal a reference exactly, or its entry in the table is too
            // weak.
            if (outcome == QStringLiteral("match"))
                QVERIFY2(d >= 0 && d <= 1, qPrintable(QStringLiteral("difference %1").arg(d)));
            else
                QVERIFY2(d != 0 || refs.isEmpty(), "matches its reference: say so in the table");
            // Prints -1 when there is no reference of the same size, as can happen for a decoded
            // file.
            qInfo("largest difference from the reference: %d", d);
        } else {
            QCOMPARE(message, outcome);
        }
    }

    // The bad files: each refused with one of the decoder's errors or built in
    // part, and never a crash, a hang or an unbounded allocation.
    void suiteBad_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outcome");
        const QString partial = QStringLiteral("picture");
        const std::pair<const char*, QString> table[] = {
            {"badbitcount.bmp", kInvalid},   {"badbitssize.bmp", partial}, {"baddens1.bmp", partial},
            {"baddens2.bmp", partial},       {"badfilesize.bmp", partial}, {"badheadersize.bmp", kInvalid},
            {"badpalettesize.bmp", partial}, {"badplanes.bmp", kInvalid},  {"badrle.bmp", partial},
            {"badrle4.bmp", partial},        {"badrle4bis.bmp", partial},  {"badrle4ter.bmp", partial},
            {"badrlebis.bmp", partial},      {"badrleter.bmp", partial},   {"badwidth.bmp", kInvalid},
            {"pal8badindex.bmp", partial},   {"reallybig.bmp", kLarge},    {"rgb16-880.bmp", partial},
            {"rletopdown.bmp", kInvalid},    {"shortfile.bmp", partial},
        };
        if (!QFileInfo::exists(suite() + QStringLiteral("/b")))
            return;
        for (const auto& [file, outcome] : table)
            QTest::newRow(file) << QStringLiteral("b/") + QLatin1String(file) << outcome;
        // Lies in another folder than the rest, so it is added by itself with its full relative
        // path.
        QTest::newRow("x/ba-bm.bmp") << QStringLiteral("x/ba-bm.bmp") << kInvalid;
    }
    void suiteBad() {
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        const QByteArray b = readAll(suite() + QLatin1Char('/') + file);
        // Without this, a missing file would decode as an empty picture with no message, and the
        // reason for the failure would be hidden.
        QVERIFY(!b.isEmpty());
        bmp::Image img;
        const QString message = decodeMessage(b, &img);
        if (outcome == QStringLiteral("picture")) {
            QCOMPARE(message, QString());
            QVERIFY(!img.empty());
        } else {
            QCOMPARE(message, outcome);
        }
        // Every prefix of the file, too, gives an error or a picture, never a crash.
        for (qsizetype n = 0; n < b.size(); n += std::max<qsizetype>(1, b.size() / 64))
            decodeMessage(b.left(n));
    }

    // Every cut of every suite file is decoded safely (run under the sanitizers in CI).
    void everySuiteFileCutShort() {
        if (!QFileInfo::exists(suite()))
            QSKIP("no BMP Suite here");
        QDirIterator it(suite(), {QStringLiteral("*.bmp")}, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QByteArray b = readAll(it.next());
            // The fixed cuts fall at the borders of the format: nothing, one byte, the end of the
            // file header, the end of the header size field, and the end of a 40-byte header. The
            // others depend on the file's length, and the last lacks a single byte.
            for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(14), qsizetype(18), qsizetype(54),
                                b.size() / 3, b.size() / 2, b.size() - 1})
                if (n >= 0 && n <= b.size()) {
                    const QString m = decodeMessage(b.left(n));
                    // A cut may succeed or fail, but a failure has to give one of the three known
                    // messages.
                    QVERIFY2(m.isEmpty() || m == kStream || m == kInvalid || m == kLarge, qPrintable(m));
                }
            ++files;
        }
        // If the search found hardly any files, the loop would pass without having tested much.
        QVERIFY(files >= 90);
    }

    void encoderRoundTrip() {
        // Seven pixels make 21 bytes a row, so the encoder has to pad each to 24 and the decoder
        // has to skip the padding.
        Pixels p = picture(7, 5, 16);
        // The decoder sets the alpha byte to 255, so the source gets it as well and whole values
        // can be compared, without the mask used in describe().
        for (auto& c : p)
            c |= 0xFF000000u;
        const auto file = bmp::encode24(7, 5, p.data());
        // Calls the decoder directly, which reports a status and throws no vcl::Exception for it,
        // unlike the path through decodeMessage().
        bmp::Result r = bmp::decode(file);
        QCOMPARE(r.status, bmp::Status::Ok);
        for (std::size_t i = 0; i < p.size(); ++i)
            QCOMPARE(r.image.data()[i], p[i]);
    }
};

// Supplies main(), which runs the slots of BmpTest. The class is declared in a source file, so its
// generated moc code has to be included after it or its Qt members would be undefined when
// linking.
QTEST_MAIN(BmpTest)
#include "tst_bmp.moc"
