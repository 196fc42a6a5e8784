// Start-up of the game against a bare Qt window of the same size: each started
// as a process of its own, in turn, until its window's first paint is done,
// then ended. Prints the medians of the time from the start of the process to
// that point and of the peak memory, and the ratios pair by pair; offscreen,
// and in an X server when a DISPLAY is given. A third window, bare but for the
// game's two captions in the faces the game chose for them, is what any window
// that draws those captions costs: the game against it, and it against the
// bare one. The last figure is what choosing the faces costs inside the game,
// beyond loading the faces drawn.
// Run it on a machine with only one set of fonts, as a player's may be:
//   tests/fontset.sh dejavu build/bin/bench_startup       (the sets: tests/fontset.sh)
//   tests/fontset.sh dejavu xvfb-run -a build/bin/bench_startup   (in X11 too)
//   bench_startup [--quick]                                 the comparison
//   bench_startup --game | --bare | --text FACES | --faces | --choose   one start (what the comparison runs)
#include "Unit1.h"
#include "platform/Fonts.h"
#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QFontDatabase>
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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Tells the process that started this one when the watched window's first
// paint is done, its children's too (on the clock that both read), then ends
// the event loop.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                if (const char* fd = std::getenv("BENCH_PAINT_FD")) {
                    const long long ns =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
                    if (write(std::atoi(fd), &ns, sizeof ns) != sizeof ns)
                        std::perror("bench_startup");
                }
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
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

int argc1 = 1;
char name1[] = "bench";
char* argv1[] = {name1, nullptr};

// A plain widget, placed where the game's window goes.
int startBare() {
    QApplication app(argc1, argv1);
    QWidget w;
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    FirstPaint watch;
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}

// The faces the game draws its two captions in, as one argument:
// family|stretch|pixels|family|stretch|pixels (panel, then button).
int printFaces() {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    Form1->Show();
    for (const vcl::TTextControl* c : {static_cast<vcl::TTextControl*>(Form1->Panel1),
                                       static_cast<vcl::TTextControl*>(Form1->Button1)}) {
        const vcl::detail::DrawnFont& d = c->Drawn();
        std::printf("%s|%d|%d|", vcl::ToUtf8(d.face.family).c_str(), d.face.stretch, d.pixels);
    }
    return 0;
}

// A plain widget with the game's two captions in those faces, as the game
// asks Qt for them (no fallback fonts merged in).
int startText(const char* faces) {
    QApplication app(argc1, argv1);
    const QStringList f = QString::fromUtf8(faces).split(QLatin1Char('|'));
    if (f.size() < 6)
        return 2;
    class Captions : public QWidget {
    public:
        QFont panel, button;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setFont(panel);
            p.drawText(QRect(0, 0, width(), 73), Qt::AlignCenter, QStringLiteral("MEMORY GAME - JOGO DA MEMORIA"));
            p.setFont(button);
            p.drawText(QRect(552, 210, 105, 49), Qt::AlignCenter, QStringLiteral("New Game"));
        }
    } w;
    auto font = [&](int i) {
        QFont q(f[i]);
        q.setStretch(f[i + 1].toInt());
        q.setPixelSize(f[i + 2].toInt());
        q.setBold(true);
        q.setStyleStrategy(QFont::NoFontMerging);
        return q;
    };
    w.panel = font(0);
    w.button = font(3);
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    FirstPaint watch;
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}

// What choosing the three faces and fitting the two captions adds to loading
// the faces drawn, in microseconds: once Qt has loaded what it knows of the
// fonts (as it does for any text), the list of the machine's faces for text,
// then a second window's choice as it is first shown (the faces drawn loaded
// by the first's).
int timeChoice() {
    vcl::Application->Initialize();
    QFontDatabase::families();
    const auto t0 = Clock::now();
    vcl::detail::Fonts().Find(u"Tahoma", vcl::TFont{});
    const auto t1 = Clock::now();
    TForm1 first(nullptr), second(nullptr);
    first.ApplyFonts();
    const auto t2 = Clock::now();
    second.ApplyFonts();
    const auto t3 = Clock::now();
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0 + t3 - t2).count()));
    return 0;
}

struct Run {
    double ms;  // to the first paint; negative when the start failed
    long peakKiB;
};

Run spawn(const char* self, const char* mode, const char* arg = nullptr) {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, 0};
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("BENCH_PAINT_FD", std::to_string(fds[1]).c_str(), 1);
        execl(self, self, mode, arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    long long painted = 0;
    const bool told = read(fds[0], &painted, sizeof painted) == sizeof painted;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(Clock::time_point(std::chrono::nanoseconds(painted)) - t0).count();
    return {told && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1, usage.ru_maxrss};
}

// What a command prints, its first line.
std::string output(const char* self, const char* mode) {
    const std::string command = std::string("'") + self + "' " + mode;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {};
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    std::string s = read ? line : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '|'))
        s.pop_back();
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One window against another, each started as often, in turn.
struct Start {
    const char* mode;
    const char* arg;
    Run operator()(const char* self) const { return spawn(self, mode, arg); }
};

void compare(const char* self, const char* where, Start subject, Start baseline, int rounds) {
    std::vector<double> ms, other, ratio, mem, otherMem, memRatio;
    subject(self);  // warm the caches of both
    baseline(self);
    for (int i = 0; i < rounds; ++i) {
        const bool subjectFirst = i % 2 == 0;
        const Run a = subjectFirst ? subject(self) : baseline(self);
        const Run b = subjectFirst ? baseline(self) : subject(self);
        const Run& g = subjectFirst ? a : b;
        const Run& p = subjectFirst ? b : a;
        if (g.ms < 0 || p.ms < 0) {
            std::printf("%-10s a start failed\n", where);
            return;
        }
        ms.push_back(g.ms);
        other.push_back(p.ms);
        ratio.push_back(g.ms / p.ms);
        mem.push_back(double(g.peakKiB));
        otherMem.push_back(double(p.peakKiB));
        memRatio.push_back(double(g.peakKiB) / double(p.peakKiB));
    }
    std::printf("%-10s %-6s %-6s %9.1f %9.1f %7.2fx %9.1f %9.1f %7.3fx\n", where, subject.mode + 2, baseline.mode + 2,
                median(ms), median(other), median(ratio), median(mem) / 1024, median(otherMem) / 1024,
                median(memRatio));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--game") == 0)
        return startGame();
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return startBare();
    if (argc == 3 && std::strcmp(argv[1], "--text") == 0)
        return startText(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--faces") == 0)
        return printFaces();
    if (argc == 2 && std::strcmp(argv[1], "--choose") == 0)
        return timeChoice();
    const bool quick = argc == 2 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 40;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    const char* display = getenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string faces = output(self, "--faces");
    std::printf("start to first paint: the game, a bare Qt window of the same size, and one with the game's two\n"
                "captions in its faces (%s); medians of %d pairs, and of their ratios\n",
                faces.c_str(), rounds);
    std::printf("%-10s %-6s %-6s %9s %9s %8s %9s %9s %8s\n", "platform", "this", "vs", "this ms", "its ms", "ratio",
                "this MB", "its MB", "ratio");
    const Start game{"--game", nullptr}, bare{"--bare", nullptr}, text{"--text", faces.c_str()};
    auto both = [&](const char* where) {
        compare(self, where, game, bare, rounds);
        compare(self, where, game, text, rounds);
        compare(self, where, text, bare, rounds);  // what drawing any text costs
    };
    both("offscreen");
    if (display && *display) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        both("xcb");
    } else {
        std::printf("xcb        (no DISPLAY: run it in an X server too, for example under xvfb-run -a)\n");
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<double> choosing;
    for (int i = 0; i < (quick ? 3 : 20); ++i)
        choosing.push_back(std::atof(output(self, "--choose").c_str()));
    std::printf("choosing the faces and fitting the captions, beyond loading the faces drawn: %.0f us (median of %zu)\n",
                median(choosing), choosing.size());
    return 0;
}
