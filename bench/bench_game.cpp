// The real window loading real picture files of each size: a deal (twelve
// loads of the back picture and the repaint), a click to its face painted, and
// the process's peak memory. Each size runs in a process of its own, so that
// its peak is its own; the files are written before it starts.
//   bench_game [--quick]
#include "Unit1.h"
#include "platform/TestHooks.h"
#include "platform/qt/Widgets.h"

#include <bmpfile.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// `rle` is tested first in writePicture, so `sparse` matters only to uncompressed pictures.
struct Case {
    const char* name;
    int width, height;
    bool rle, sparse;
};
// The smallest picture has to stay first: main takes the first case that runs as the base of its
// "x small" and "vs small" columns. It is also narrow enough to run under --quick.
const Case kCases[] = {
    {"121 x 127, 24 bits", 121, 127, false, false},
    {"1024 x 1024, 24 bits", 1024, 1024, false, false},
    {"4096 x 4096, 24 bits", 4096, 4096, false, false},
    {"30000 x 30000, 24 bits, sparse", 30000, 30000, false, true},
    {"4096 x 4096, RLE8", 4096, 4096, true, false},
};

// Writes a picture of the case's size in flat colour bands; a sparse file holds
// only the rows a card shows.
bool writePicture(const QString& path, const Case& c, std::uint32_t colour) {
    bmpfile::File f;
    f.width = c.width;
    f.height = c.height;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (c.rle) {
        f.bpp = 8;
        f.compression = 1;
        f.palette = {0, colour, colour ^ 0xFFFFFF};
        // The index stays within 0 to 2, one for each of the three palette entries.
        f.pixels = bmpfile::rle8Rows(c.width, c.height, [](int x, int y) { return unsigned((x / 40 + y / 30) % 3); }, 0);
        const bmpfile::Bytes b = f.bytes();
        return out.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) == qint64(b.size());
    }
    const std::uint64_t stride = bmpfile::stride(std::uint64_t(c.width), 24);
    // Only the size of the pixel data is given here, so the headers can be made without holding
    // the pixels in memory. The sum needs 64 bits: 30000 pixels make 90000 bytes a row, and 30000
    // rows make 2,700,000,000 bytes.
    f.pixelBytes = stride * std::uint64_t(c.height);
    const bmpfile::Bytes head = f.headers();
    out.write(reinterpret_cast<const char*>(head.data()), qint64(head.size()));
    // Gives the file its full length before any row is written. Rows that the loop below skips
    // read back as zeros, and take no disk space where the file system supports holes.
    if (!out.resize(qint64(head.size() + f.pixelBytes)))
        return false;
    QByteArray row(qsizetype(stride), '\0');
    for (int x = 0; x < c.width; ++x) {
        // Bands are 16 pixels wide, and one row serves the whole picture. The bytes go in as blue,
        // green, red, the order of a 24-bit bitmap.
        const std::uint32_t v = (x / 16) % 2 ? colour : colour ^ 0x303030;
        row[3 * x] = char(v);
        row[3 * x + 1] = char(v >> 8);
        row[3 * x + 2] = char(v >> 16);
    }
    // For the sparse case this is 30000 - 127 = 29873, so 127 rows are written, about 11 MB of the
    // 2.7 GB.
    const int first = c.sparse ? c.height - 127 : 0;  // bottom-up: the shown rows come last
    for (int r = first; r < c.height; ++r) {
        out.seek(qint64(head.size() + std::uint64_t(r) * stride));
        out.write(row);
    }
    return true;
}

// Takes a copy, so the caller's order is kept. It needs at least one value; with an even count it
// gives the upper of the middle two, such as element 100 of 200.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// VmHWM is the kernel's high-water mark of resident memory, so it never falls during a run. The
// line's label is cut off and the number before "kB" is kept; -1 means that it could not be read.
long peakKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Sends both events straight to the widget at about the middle of a 121 x 127 card. sendEvent
// returns after the handlers have run, so the click's own work is done on return and only the
// repaint may still be pending.
void click(QWidget* w) {
    const QPointF at(60, 63);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        // The filter sees the event before the widget does, so the flag goes up just before the
        // painting. Returning false lets the painting go on, and it is over when processEvents
        // returns.
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// One size, in this process: prints the deal's and the reveal's medians in
// microseconds and the peak memory in KiB.
int runCase(int argc, char** argv, const QString& folder, int runs) {
    // Qt reads this when the application object is made, so it has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcl::detail::SetDriveRoots({folder.toStdString()});
    vcl::Application->Initialize();
    TForm1 form(nullptr);
    form.Show();
    app.processEvents();
    // An untimed deal first, so that one-time costs stay out of the medians.
    form.Button1Click(&form);
    app.processEvents();
    const long before = peakKiB();

    std::vector<double> deals, reveals;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        form.Button1Click(&form);
        app.processEvents();  // the repaint
        deals.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    QWidget* card = vcl::detail::WidgetOf(*form.Image7);
    PaintWatch watch;
    card->installEventFilter(&watch);
    for (int i = 0; i < runs; ++i) {
        ClickCount = 0;  // always a first pick
        watch.painted = false;
        const auto t0 = Clock::now();
        click(card);
        // Ends only once the card gets a paint event, so every click must cause a repaint.
        while (!watch.painted)
            app.processEvents();
        reveals.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // main splits this line at its spaces and expects exactly four fields, so nothing else may go
    // to standard output in this mode.
    std::printf("%.1f %.1f %ld %ld\n", median(deals), median(reveals), before, peakKiB());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 5 : 200;
    // Comes before the QCoreApplication below, because runCase makes its own QApplication and a
    // process may have only one.
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    QCoreApplication app(argc, argv);
    std::printf("a deal: twelve loads of the back picture of that size and the repaint; a reveal: a click to its face\n"
                "painted; medians over %d runs, each size in a process of its own; memory is that process's peak\n",
                runs);
    std::printf("%-32s %10s %8s %12s %10s %14s\n", "pictures", "deal (us)", "x small", "reveal (us)", "peak (MB)",
                "vs small (MB)");
    double smallDeal = 0;
    long smallPeak = 0;
    for (const Case& c : kCases) {
        if (quick && c.width > 2000 && !c.sparse)
            continue;
        // Made anew for each case and removed with its files at the end of the pass, after the
        // child has ended.
        QTemporaryDir dir;
        const QString imagens = dir.path() + QStringLiteral("/drive_c/imagens/");
        QDir().mkpath(imagens);
        bool ok = writePicture(imagens + QStringLiteral("imagem.bmp"), c, 0x2040A0);
        for (int v = 1; v <= 6 && ok; ++v)
            ok = writePicture(imagens + QStringLiteral("images (%1).bmp").arg(v), c, 0x201000u * std::uint32_t(v));
        if (!ok) {
            std::printf("%-32s cannot write the pictures\n", c.name);
            return 1;
        }
        QProcess child;
        // The child's errors go to the terminal, apart from the standard output that is parsed
        // below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), dir.path(), QString::number(runs)});
        child.waitForFinished(600000);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        // A child that never started leaves empty output, which splits into one field and so fails
        // the size test.
        if (child.exitCode() != 0 || f.size() != 4) {
            std::printf("%-32s failed\n", c.name);
            return 1;
        }
        const double deal = f[0].toDouble(), reveal = f[1].toDouble();
        const long peak = f[3].toLong();
        if (smallDeal == 0) {
            smallDeal = deal;
            smallPeak = peak;
        }
        std::printf("%-32s %10.1f %7.2fx %12.1f %10.1f %+14.1f\n", c.name, deal, deal / smallDeal, reveal, peak / 1024.0,
                    (peak - smallPeak) / 1024.0);
    }
    return 0;
}
