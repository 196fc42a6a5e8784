// Start-up of the game against a bare Qt window of the same size: each started
// as a process of its own, in turn, until its window's first paint, then ended.
// Prints the medians of the wall time to that point and of the peak memory, and
// the game's ratio to the bare window, pair by pair; offscreen, and in an X
// server when a DISPLAY is given. A third window, bare but for the game's two
// captions in the game's fonts, shows what drawing any text costs.
//   bench_startup [--quick]                    the comparison
//   bench_startup --game | --bare | --text     one start (what the comparison runs)
#include "Unit1.h"
#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Ends the event loop once the watched window has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        return false;
    }
};

// The program's own start-up, as main() runs it.
int startGame() {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(Form1);
    FirstPaint watch;
    vcl::detail::WidgetOf(*Form1)->installEventFilter(&watch);
    vcl::Application->Run();
    return 0;
}

// A plain widget, placed where the game's window goes.
int startBare() {
    int argc = 1;
    char name[] = "bare";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget w;
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    FirstPaint watch;
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}

// A plain widget with the game's two captions in the game's two fonts.
int startText() {
    int argc = 1;
    char name[] = "text";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    class Captions : public QWidget {
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            QFont slab(QStringLiteral("Roboto Slab"));
            slab.setPixelSize(19);
            slab.setBold(true);
            p.setFont(slab);
            p.drawText(QRect(0, 0, width(), 73), Qt::AlignCenter, QStringLiteral("MEMORY GAME - JOGO DA MEMORIA"));
            QFont condensed(QStringLiteral("Roboto Condensed"));
            condensed.setPixelSize(24);
            condensed.setBold(true);
            p.setFont(condensed);
            p.drawText(QRect(552, 210, 105, 49), Qt::AlignCenter, QStringLiteral("New Game"));
        }
    } w;
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    FirstPaint watch;
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}

struct Run {
    double ms;
    long peakKiB;
};

Run spawn(const char* self, const char* mode) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1, usage.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void compare(const char* self, const char* where, const char* baseline, int rounds) {
    std::vector<double> game, bare, ratio, gameMem, bareMem, memRatio;
    spawn(self, "--game");  // warm the caches of both
    spawn(self, baseline);
    for (int i = 0; i < rounds; ++i) {
        const bool gameFirst = i % 2 == 0;
        const Run a = spawn(self, gameFirst ? "--game" : baseline);
        const Run b = spawn(self, gameFirst ? baseline : "--game");
        const Run& g = gameFirst ? a : b;
        const Run& p = gameFirst ? b : a;
        if (g.ms < 0 || p.ms < 0) {
            std::printf("%-10s a start failed\n", where);
            return;
        }
        game.push_back(g.ms);
        bare.push_back(p.ms);
        ratio.push_back(g.ms / p.ms);
        gameMem.push_back(double(g.peakKiB));
        bareMem.push_back(double(p.peakKiB));
        memRatio.push_back(double(g.peakKiB) / double(p.peakKiB));
    }
    std::printf("%-10s %-12s %9.1f %9.1f %7.2fx %10.1f %10.1f %7.2fx\n", where, baseline + 2, median(game), median(bare),
                median(ratio),
                median(gameMem) / 1024, median(bareMem) / 1024, median(memRatio));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--game") == 0)
        return startGame();
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return startBare();
    if (argc == 2 && std::strcmp(argv[1], "--text") == 0)
        return startText();
    const bool quick = argc == 2 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 40;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::printf("start to first paint and exit, game vs a bare Qt window of the same size; medians of %d pairs\n",
                rounds);
    std::printf("%-10s %-12s %9s %9s %8s %10s %10s %8s\n", "platform", "against", "game ms", "its ms", "ratio",
                "game MB", "its MB", "ratio");
    const char* display = getenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    compare(self, "offscreen", "--bare", rounds);
    compare(self, "offscreen", "--text", rounds);
    if (display && *display) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        compare(self, "xcb", "--bare", rounds);
        compare(self, "xcb", "--text", rounds);
    } else {
        std::printf("xcb        (no DISPLAY: run it in an X server too, for example under xvfb-run -a)\n");
    }
    return 0;
}
