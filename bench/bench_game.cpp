// The real window with the bundled picture files: the time from a card's click
// to its face being painted, and of a whole deal (twelve loads), as medians,
// beside the time to read and decode the same picture alone.
//   bench_game [--quick]
#include "Unit1.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "platform/QtBridge.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double medianMicros(int runs, const std::function<void()>& once) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        once();
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void click(QWidget* w) {
    const QPointF at(60, 63);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 20 : 500;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcl::Application->Initialize();
    TForm1 form(nullptr);
    form.Show();
    app.processEvents();
    form.Button1Click(&form);
    app.processEvents();

    QWidget* card = vcl::detail::WidgetOf(*form.Image7);
    PaintWatch watch;
    card->installEventFilter(&watch);
    const double reveal = medianMicros(runs, [&] {
        ClickCount = 0;  // always a first pick
        watch.painted = false;
        click(card);
        while (!watch.painted)
            app.processEvents();
    });
    const double dealTime = medianMicros(runs, [&] {
        form.Button1Click(&form);
        app.processEvents();
    });
    const vcl::String face = FaceFiles[form.Image7->Tag];
    vcl::TPicture picture;
    const double load = medianMicros(runs, [&] { picture.LoadFromFile(face); });
    const std::vector<std::uint8_t> bytes = vcl::ReadFileForPicture(face, vcl::TPicture::kMaxFileBytes);
    const double decode = medianMicros(runs, [&] { (void)bmp::decode(bytes); });

    std::printf("medians over %d runs, %zu-byte 121x127 picture files\n", runs, bytes.size());
    std::printf("  click to face painted     %8.1f us\n", reveal);
    std::printf("  whole deal (12 loads)     %8.1f us\n", dealTime);
    std::printf("  one load: open+read+decode %7.1f us\n", load);
    std::printf("  one decode from memory    %8.1f us\n", decode);

    // The most memory one file can cost: the largest picture allowed, with
    // more pixel data than the 160 MiB that is read of a file.
    if (!quick) {
        QTemporaryDir dir;
        vcl::SetDriveRoot(dir.path().toStdString());
        const std::uint32_t w = 8192, h = 8192;
        std::vector<std::uint8_t> head = bmp::encode24(1, 1, std::vector<std::uint32_t>(1, 0).data());
        head.resize(54);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                head[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        put32(18, w);
        put32(22, h);
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c/imagens"));
        QFile f(dir.path() + QStringLiteral("/drive_c/imagens/huge.bmp"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(reinterpret_cast<const char*>(head.data()), qint64(head.size()));
            f.resize(qint64(54) + qint64(w) * 3 * h);
            f.close();
            struct rusage before {};
            getrusage(RUSAGE_SELF, &before);
            const auto t0 = Clock::now();
            form.Image1->Picture->LoadFromFile(u"C:\\imagens\\huge.bmp");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            struct rusage after {};
            getrusage(RUSAGE_SELF, &after);
            std::printf("  %ux%u 24-bit file (%lld MiB): loaded into a card in %.0f ms; peak memory %ld MiB "
                        "(%ld MiB before)\n",
                        w, h, (54LL + 3LL * w * h) >> 20, ms, after.ru_maxrss >> 10, before.ru_maxrss >> 10);
        }
        vcl::SetDriveRoot("");
    }
    return 0;
}
