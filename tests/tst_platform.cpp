// The Linux back end of the platform layer: the title, the error box and the
// message box, the timer, the seed, what the toolkit says at start-up, picture
// paths, file reading and loading pictures into a picture control.
#define QT_MESSAGELOGCONTEXT  // where a message was said, in every build
#include "GameSupport.h"

#include "platform/Dialogs.h"
#include "platform/Random.h"
#include "platform/qt/Drives.h"
#include "platform/qt/Startup.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing;
using namespace vcl;

namespace {

// A bare form with one push button and one picture control.
struct Bench {
    // The form is declared first because members are initialised in declaration order and both
    // controls take its address. Bench never deletes the two controls itself.
    TForm form{nullptr};
    TButton* button = new TButton(&form);
    TImage* image = new TImage(&form);
    Bench() {
        button->SetBounds(10, 10, 80, 30);
        // The picture control covers x 10 to 130 and y 50 to 176 of the form. Tests depend on
        // these numbers: a window click at (60, 100) lands at (50, 50) inside the control, and
        // (120, 126) is its last pixel.
        image->SetBounds(10, 50, 121, 127);
        form.Show();
    }
};

// Turns the outcome of one open into text, so that a child process can hand it to its parent as
// plain output. Only EFOpenError is caught; an exception of another type escapes to the caller.
// The literal "(no failure)" is compared by specialFilesAreNeverOpened, so both places must change
// together.
QString openFailure(const String& path) {
    try {
        OpenPictureFile(path);
    } catch (const EFOpenError& e) {
        return QString::fromStdU16String(e.Message());
    }
    return QStringLiteral("(no failure)");
}

// The messages of the start-up tests, as they reach the handler that was there
// before the watch; all others go on to that one.
struct Heard {
    QtMsgType type;
    QString text;
    // Byte arrays rather than the context's raw pointers, so a record holds its own copy of the
    // text and stays valid after the handler returns.
    QByteArray category, file;
    int line;
};
// Guards heard, because the handler runs on whichever thread says the message.
std::mutex heardLock;
std::vector<Heard> heard;
QtMessageHandler beforeWatch = nullptr;
// Marks the messages these tests say themselves. The handler cuts it off before storing, so
// "start-up test 2 17" is kept as "2 17".
const QString heardMark = QStringLiteral("start-up test ");

// Sorts messages by their prefix: a marked one is recorded, and one without the mark goes to the
// earlier handler unchanged, so the test framework's own output still appears.
void hear(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(heardMark)) {
        beforeWatch(type, context, text);
        return;
    }
    const std::lock_guard<std::mutex> lock(heardLock);
    heard.push_back({type, text.mid(heardMark.size()), context.category, context.file, context.line});
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// adding messages.
std::vector<Heard> heardSoFar() {
    const std::lock_guard<std::mutex> lock(heardLock);
    return heard;
}

// Installs hear for the length of a scope and puts the earlier handler back at its end, also when
// a failed check returns early. Declare it before the StartWatch: the watch then finds hear as the
// handler to pass messages on to, and is destroyed before hear is taken away.
struct Hearing {
    Hearing() {
        heard.clear();
        beforeWatch = qInstallMessageHandler(hear);
    }
    ~Hearing() { qInstallMessageHandler(beforeWatch); }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
};

// A category with a name of its own lets startMessagesHeldThenPassedOn check that the category
// outlives the holding; a plain qInfo would carry Qt's default one.
Q_LOGGING_CATEGORY(startupTest, "memorygame.test.startup")

// The size of a file as read through positioned reads.
std::uint64_t readSize(const String& path) {
    // Reads at a growing offset until a read returns 0. A picture of 46,282 bytes fits into the
    // first read of up to 65,536, and the next one, at offset 46,282, ends the loop.
    const auto file = OpenPictureFile(path);
    std::vector<std::uint8_t> buf(1 << 16);
    std::uint64_t total = 0;
    while (std::size_t n = file->read(total, buf.data(), buf.size()))
        total += n;
    return total;
}

}  // namespace

// QTest::qExec runs each private slot as a test. A slot whose name ends in _data fills the table
// for the slot of the same name, which then runs once per row and fetches the columns by name.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, when main has already built the QApplication.
    void initTestCase() { Application->Initialize(); }
    // Runs after each test and each data row, also after a failed one. A failed check returns from
    // its test at once, so the forced timer failure is switched off here and not at the end of
    // aTimerThatCannotStart.
    void cleanup() { detail::SetTimerStartsFail(false); }

    // ---- title -----------------------------------------------------------
    void titleOfThisProgram() {
        QCOMPARE(QString::fromStdU16String(Application->Title()), QStringLiteral("tst_platform"));
    }

    // ---- error box -------------------------------------------------------
    // A failure escaping a handler ends there and shows the error box; the loop goes on.
    void failuresInHandlersShowTheErrorBox() {
        Bench b;
        int calls = 0;
        // The first click raises a VCL exception, the second a standard one, and the third returns
        // normally. Both kinds have to be caught on the way out of the handler.
        b.button->OnClick = [&](TObject*) {
            ++calls;
            if (calls == 1)
                throw EFOpenError(u"Cannot open file \"C:\\x.bmp\". No such file or directory");
            if (calls == 2)
                throw std::runtime_error("plain failure");
        };
        // Must exist before the clicks: each box opens inside the click that caused it, and the
        // click does not return until the box is closed.
        BoxCloser boxes;
        QTest::mouseClick(detail::WidgetOf(*b.button), Qt::LeftButton);
        QTest::mouseClick(detail::WidgetOf(*b.button), Qt::LeftButton);
        QTest::mouseClick(detail::WidgetOf(*b.button), Qt::LeftButton);
        QCOMPARE(calls, 3);
        // Three calls but two boxes: the third click still reached the handler after two failures
        // and raised no box of its own.
        QCOMPARE(boxes.seen.size(), std::size_t(2));
        const BoxSeen& box = boxes.seen[0];
        // The box shows the message with a full stop added: the text thrown ends in "directory",
        // the text shown in "directory.".
        QCOMPARE(box.text, QStringLiteral("Cannot open file \"C:\\x.bmp\". No such file or directory."));
        QCOMPARE(box.title, QString::fromStdU16String(Application->Title()));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(boxes.seen[1].text, QStringLiteral("plain failure."));
    }

    void messageBox() {
        BoxCloser boxes;
        ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        const BoxSeen& box = boxes.seen[0];
        QCOMPARE(box.text, QStringLiteral("PARAB\u00C9NS, vc venceu!!!!"));
        QCOMPARE(box.title, QStringLiteral("tst_platform"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY2(box.centred, qPrintable(QStringLiteral("%1,%2").arg(box.frame.center().x()).arg(box.frame.center().y())));
    }

    // While a box is open, clicks do not reach the window behind it.
    void boxesBlockTheWindow() {
        Bench b;
        int clicks = 0;
        b.image->OnClick = [&](TObject*) { ++clicks; };
        // The click is sent to the window, not to the widget, so it passes through Qt's window
        // event handling, where a modal box blocks input. A click sent straight to a widget skips
        // that step and would count even behind a box.
        QWindow* window = detail::WidgetOf(b.form)->windowHandle();
        BoxCloser boxes([&](QMessageBox*) {
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 100));
            // Lets the event loop run while the box is still open, so a click that was merely
            // queued would be delivered and counted now.
            QTest::qWait(20);
        });
        ShowMessage(u"x");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(clicks, 0);
        // The same click at the same point now counts, which proves that the position hits the
        // picture and that the zero above came from the box.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 100));
        QCOMPARE(clicks, 1);
    }

    // ---- timer -----------------------------------------------------------
    void timerTicksOneIntervalAfterEnabling() {
        TTimer t(nullptr);
        QCOMPARE(detail::TimerOf(t)->timerType(), Qt::PreciseTimer);
        QElapsedTimer clock;
        // Minus one means no tick yet, as an elapsed time is 0 or more.
        qint64 at = -1;
        t.OnTimer = [&](TObject* s) {
            QCOMPARE(s, static_cast<TObject*>(&t));
            at = clock.elapsed();
            // The handler turns its own timer off, so one tick is measured and no later one
            // overwrites the time.
            t.Enabled = false;
        };
        t.Interval = 300;
        // The clock starts before the timer, so the measured time can be longer than the wait but
        // not shorter. The bound of 299 for an interval of 300 leaves room for rounding to whole
        // milliseconds.
        clock.start();
        t.Enabled = true;
        QTRY_VERIFY_WITH_TIMEOUT(at >= 0, 3000);
        qInfo("tick after %lld ms", at);
        QVERIFY(at >= 299);  // a precise timer is never early
    }

    void enablingARunningTimerNeitherRestartsNorExtends() {
        TTimer t(nullptr);
        int ticks = 0;
        t.OnTimer = [&](TObject*) { ++ticks; };
        t.Interval = 400;
        // The counter is compared with its value at this point because earlier tests in the same
        // process have started timers too.
        const int starts = detail::TimerStarts();
        t.Enabled = true;
        QCOMPARE(detail::TimerStarts(), starts + 1);
        // With less than 300 of the 400 ms left, a restart would show, since the remaining time
        // would jump back towards 400. Without this wait the comparison with left could not tell
        // the two cases apart.
        QTRY_VERIFY(detail::TimerOf(t)->remainingTime() < 300);  // some of the wait has gone by
        const int left = detail::TimerOf(t)->remainingTime();
        t.Enabled = true;  // already on: changes nothing
        t.Interval = 400;  // the same value: changes nothing either
        QCOMPARE(detail::TimerStarts(), starts + 1);
        QVERIFY(detail::TimerOf(t)->remainingTime() <= left);  // the wait goes on as it was
        QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, 3000);
        t.Interval = 300;  // another interval starts it anew
        QCOMPARE(detail::TimerStarts(), starts + 2);
        t.Enabled = false;
        // Turning off a timer that is already off must be harmless too.
        t.Enabled = false;
        const int seen = ticks;
        // Longer than the interval of 300, so a timer still running would tick at least once in
        // this time.
        QTest::qWait(500);
        QCOMPARE(ticks, seen);  // disabled: no more ticks
    }

    void ticksWhileAModalBoxIsOpen() {
        TTimer t(nullptr);
        int ticks = 0;
        t.Interval = 50;
        t.OnTimer = [&](TObject*) { ++ticks; };
        // The callback keeps the box open and runs the event loop until two ticks have come or
        // three seconds are over. The ticks therefore have to arrive while ShowMessage has not yet
        // returned.
        BoxCloser boxes([&](QMessageBox*) { (void)QTest::qWaitFor([&] { return ticks >= 2; }, 3000); });
        t.Enabled = true;
        ShowMessage(u"waiting");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QVERIFY(ticks >= 2);
    }

    void aTimerThatCannotStart() {
        TTimer t(nullptr);
        t.OnTimer = [](TObject*) {};
        // Makes the next start fail on demand, as running the system out of timers would not be
        // practical.
        detail::SetTimerStartsFail(true);
        try {
            t.Enabled = true;
            QFAIL("no failure raised");
        } catch (const EOutOfResources& e) {
            QCOMPARE(QString::fromStdU16String(e.Message()), QStringLiteral("Not enough timers available"));
        }
        // After the exception the property must read false again, or the program would take a dead
        // timer for a running one.
        QVERIFY(!t.Enabled);
        QVERIFY(!detail::TimerOf(t)->isActive());
    }

    // ---- random ----------------------------------------------------------
    // Each run seeds itself from the clock once, at start-up.
    void twoRunsDrawDifferently() {
        // The seed is set once per process, so two runs need two processes. Each child is this
        // same program with PRINT_FIRST_DRAWS set, which makes main print eight draws and leave
        // without running tests.
        auto firstDraws = [] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PRINT_FIRST_DRAWS"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {});
            p.waitForFinished(10000);
            return p.readAllStandardOutput().trimmed();
        };
        const QByteArray a = firstDraws(), b = firstDraws();
        // Checked apart from the comparison: if the child did not start, both results would be
        // empty and equal, and the message would wrongly point to the seed.
        QVERIFY(!a.isEmpty());
        QVERIFY2(a != b, a.constData());
    }

    // ---- start-up messages -----------------------------------------------
    // Held while the watch lives, then passed on as said: kind, category, place.
    void startMessagesHeldThenPassedOn() {
        const Hearing hearing;
        // An optional, so that the watch can be ended in the middle of the test with reset() while
        // the message handler stays in place.
        std::optional<detail::StartWatch> watch(std::in_place);
        // Holds the line number of the qCWarning just below, so these two lines must stay next to
        // each other, with qCInfo directly after them.
        const int line = __LINE__ + 1;
        qCWarning(startupTest, "start-up test one");
        qCInfo(startupTest, "start-up test two");
        // Nothing may come through while the watch lives, though both messages have been said.
        QVERIFY(heardSoFar().empty());
        watch.reset();
        const std::vector<Heard> h = heardSoFar();
        QCOMPARE(h.size(), 2u);
        QCOMPARE(h[0].text, QStringLiteral("one"));
        QCOMPARE(h[0].type, QtWarningMsg);
        QCOMPARE(h[0].category, QByteArray("memorygame.test.startup"));
        QVERIFY2(h[0].file.endsWith("tst_platform.cpp"), h[0].file.constData());
        QCOMPARE(h[0].line, line);
        QCOMPARE(h[1].text, QStringLiteral("two"));
        QCOMPARE(h[1].type, QtInfoMsg);
        QCOMPARE(h[1].line, line + 1);
        qInfo("start-up test three");  // passed on at once from now on
        QCOMPARE(heardSoFar().size(), 3u);
    }

    // What a thread says at the instant the held messages are passed on is
    // neither lost nor passed on before what it said earlier.
    void startMessagesFromOtherThreads() {
        const Hearing hearing;
        constexpr int speakers = 4;
        // Whether a message falls into the moment of passing on depends on thread timing, so the
        // round is repeated with a new watch and new threads.
        for (int round = 0; round < 20; ++round) {
            {
                const std::lock_guard<std::mutex> lock(heardLock);
                heard.clear();
            }
            std::optional<detail::StartWatch> watch(std::in_place);
            // For each thread, the count of messages whose qInfo call has returned. It is stored
            // after the call, so once the threads are joined, said[t] == 3 means that exactly 0, 1
            // and 2 were said.
            std::atomic<int> said[speakers] = {};
            std::atomic<bool> stop = false;
            std::vector<std::thread> threads;
            for (int t = 0; t < speakers; ++t)
                threads.emplace_back([&, t] {
                    for (int k = 0; !stop; ++k) {
                        qInfo("start-up test %d %d", t, k);
                        said[t] = k + 1;
                    }
                });
            // Until every thread has said this many, within a bound.
            auto untilSaid = [&](const int (&least)[speakers]) {
                // One clock for all threads together: the bound is 20 seconds for the whole wait,
                // not for each thread. False means that the time ran out.
                QElapsedTimer clock;
                clock.start();
                for (int t = 0; t < speakers; ++t)
                    while (said[t] < least[t] && clock.elapsed() < 20000)
                        std::this_thread::yield();
                return clock.elapsed() < 20000;
            };
            int least[speakers] = {50, 50, 50, 50};
            // Kept in a variable instead of checked here, because a failed QVERIFY returns at
            // once, and destroying a std::thread that is not joined ends the whole program. The
            // check follows after the joins.
            const bool spoke = untilSaid(least);
            watch.reset();  // while they speak
            // Asks for 50 more messages than each thread had said once the watch was gone, so
            // every round also covers messages said after the passing on.
            for (int t = 0; t < speakers; ++t)
                least[t] = said[t] + 50;
            const bool spokeOn = untilSaid(least);
            stop = true;
            for (std::thread& th : threads)
                th.join();
            QVERIFY(spoke && spokeOn);
            std::vector<std::vector<int>> byThread(speakers);
            for (const Heard& h : heardSoFar()) {
                // "2 17" splits into thread 2 and message 17. The checked at() throws if the
                // thread number is out of range.
                const QStringList words = h.text.split(u' ');
                byThread.at(words.at(0).toInt()).push_back(words.at(1).toInt());
            }
            for (int t = 0; t < speakers; ++t) {
                const std::vector<int>& got = byThread[t];
                // The expected list: for a thread that said 4 messages it is 0, 1, 2, 3.
                std::vector<int> asSaid(said[t]);
                std::iota(asSaid.begin(), asSaid.end(), 0);
                std::vector<int> sorted = got;
                std::sort(sorted.begin(), sorted.end());
                const QString where = QStringLiteral("round %1, thread %2: ").arg(round).arg(t);
                // Compared in sorted form first, so a lost or doubled message is told apart from a
                // wrong order. 0, 0, 1 fails here; 0, 2, 1 passes here and fails the next check.
                QVERIFY2(sorted == asSaid, qPrintable(where + QStringLiteral("said %1, heard %2 of them")
                                                                  .arg(asSaid.size())
                                                                  .arg(got.size())));
                QVERIFY2(got == asSaid, qPrintable(where + QStringLiteral("heard out of the order said")));
            }
        }
    }

    // ---- paths -----------------------------------------------------------
    void hostPath_data() {
        // In the host column '@' stands for the folder of the drives, which hostPath puts in
        // before comparing. A row without '@', such as the relative path, must come back with no
        // folder in front.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("host");
        QTest::newRow("back picture") << "C:\\imagens\\imagem.bmp" << "@/drive_c/imagens/imagem.bmp";
        QTest::newRow("face picture") << "C:\\imagens\\images (3).bmp" << "@/drive_c/imagens/images (3).bmp";
        QTest::newRow("folder") << "C:\\imagens\\" << "@/drive_c/imagens/";
        QTest::newRow("lower-case drive") << "c:\\imagens\\imagem.bmp" << "@/drive_c/imagens/imagem.bmp";
        QTest::newRow("other drive") << "D:\\Pictures\\a.bmp" << "@/drive_d/Pictures/a.bmp";
        QTest::newRow("forward slashes") << "C:/imagens/imagem.bmp" << "@/drive_c/imagens/imagem.bmp";
        QTest::newRow("dot") << "C:\\imagens\\.\\imagem.bmp" << "@/drive_c/imagens/imagem.bmp";
        QTest::newRow("dot dot") << "C:\\imagens\\..\\other\\x.bmp" << "@/drive_c/other/x.bmp";
        // Steps up beyond the drive root are dropped, so a picture path cannot climb out of the
        // drive's folder.
        QTest::newRow("stops at the root") << "C:\\..\\..\\etc\\passwd" << "@/drive_c/etc/passwd";
        QTest::newRow("doubled separators") << "C:\\\\imagens\\\\x.bmp" << "@/drive_c/imagens/x.bmp";
        QTest::newRow("drive root") << "C:\\" << "@/drive_c/";
        QTest::newRow("relative") << "imagens\\x.bmp" << "imagens/x.bmp";
        QTest::newRow("unicode") << "C:\\fotos\\cora\u00E7\u00E3o.bmp" << "@/drive_c/fotos/cora\u00E7\u00E3o.bmp";
    }
    void hostPath() {
        QFETCH(QString, path);
        QFETCH(QString, host);
        const QString got = QString::fromStdString(detail::HostPath(path.toStdU16String(), "/root/of/drives"));
        QCOMPARE(got, host.replace(QLatin1Char('@'), QStringLiteral("/root/of/drives")));
    }

    // The player's own folder first, as the XDG rules place it, then the one
    // installed beside the program.
    void driveRoots_data() {
        // Tells an unset variable from one set to nothing; the xdg column is empty in both cases.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("user");  // '~' for the home folder
        QTest::newRow("unset") << false << QByteArray() << "~/.local/share/memorygame";
        QTest::newRow("empty") << true << QByteArray() << "~/.local/share/memorygame";
        QTest::newRow("relative: ignored") << true << QByteArray("data") << "~/.local/share/memorygame";
        QTest::newRow("absolute") << true << QByteArray("/srv/xdg") << "/srv/xdg/memorygame";
    }
    void driveRoots() {
        QFETCH(bool, set);
        QFETCH(QByteArray, xdg);
        QFETCH(QString, user);
        const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_DATA_HOME");
        // Asked separately because qgetenv returns an empty array both for an unset and for an
        // empty variable, and the two must be restored differently.
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("HOME", "/home/player");
        if (set)
            qputenv("XDG_DATA_HOME", xdg);
        else
            qunsetenv("XDG_DATA_HOME");
        // The variables must already be changed here, as the roots read next are expected to
        // follow them.
        detail::SetDriveRoots({});
        const std::vector<std::string> roots = detail::DriveRoots();
        // The environment is restored before the first comparison, since a failed one returns and
        // would leave the later tests with a false home folder.
        qputenv("HOME", oldHome);
        if (hadXdg)
            qputenv("XDG_DATA_HOME", oldXdg);
        else
            qunsetenv("XDG_DATA_HOME");
        QCOMPARE(roots.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(roots[0]), user.replace(QLatin1Char('~'), QStringLiteral("/home/player")));
        // Both sides are cleaned because the same folder can be spelled with or without the "/../"
        // step.
        QCOMPARE(QDir::cleanPath(QString::fromStdString(roots[1])),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/memorygame")));
    }

    // File by file: where the player has put a picture of that name, it is the
    // one shown; the texts keep the Windows path.
    void playersOwnPictures_data() {
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<bool>("userFolder");
        QTest::addColumn<bool>("installedFile");
        // The colour tells which file was loaded: 0xCC2222 is the player's, 0x2222CC the installed
        // one, and 0xF0F0F0 the window background when no picture was loaded.
        QTest::addColumn<std::uint32_t>("shown");
        QTest::addColumn<QString>("failure");
        QTest::newRow("only the player's") << true << true << false << 0xCC2222u << "";
        QTest::newRow("only the installed") << false << false << true << 0x2222CCu << "";
        QTest::newRow("both: the player's") << true << true << true << 0xCC2222u << "";
        // The folder exists among the player's files but the picture does not, so the search must
        // go on to the next root for each file and not stop at the first folder found.
        QTest::newRow("the player's folder without it") << false << true << true << 0x2222CCu << "";
        QTest::newRow("neither") << false << true << false << 0xF0F0F0u
                                 << "Cannot open file \"C:\\imagens\\imagem.bmp\". No such file or directory";
    }
    void playersOwnPictures() {
        QFETCH(bool, userFile);
        QFETCH(bool, userFolder);
        QFETCH(bool, installedFile);
        QFETCH(std::uint32_t, shown);
        QFETCH(QString, failure);
        QTemporaryDir user, installed;
        const QString picture = QStringLiteral("/drive_c/imagens/imagem.bmp");
        if (userFolder)
            QDir().mkpath(user.path() + QStringLiteral("/drive_c/imagens"));
        if (userFile)
            writeFile(user.path() + picture, flatBitmap(0xCC2222));
        if (installedFile)
            writeFile(installed.path() + picture, flatBitmap(0x2222CC));
        writeFile(installed.path() + QStringLiteral("/drive_c/imagens/images (1).bmp"), flatBitmap(0x22CC22));
        // The order is the precedence: the player's root comes before the installed one.
        detail::SetDriveRoots({user.path().toStdString(), installed.path().toStdString()});
        Bench b;
        QString raised;
        // The exception is caught and its text kept, so that the roots are put back before any
        // check can leave the test.
        try {
            b.image->Picture->LoadFromFile(u"C:\\imagens\\imagem.bmp");
        } catch (const Exception& e) {
            raised = QString::fromStdU16String(e.Message());
        }
        // A picture the player does not replace still comes from the installed folder.
        TPicture other;
        other.LoadFromFile(u"C:\\imagens\\images (1).bmp");
        detail::SetDriveRoots({});
        QCOMPARE(raised, failure);
        QCOMPARE(shownColour(detail::WidgetOf(*b.image)), shown);
        // The mask drops the top byte, so only red, green and blue are compared.
        QCOMPARE(other.Bitmap().pixel(0, 0) & 0xFFFFFF, 0x22CC22u);
    }

    // ---- file reading ----------------------------------------------------
    void openFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "C:\\nowhere\\imagem.bmp"
                                        << "Cannot open file \"C:\\nowhere\\imagem.bmp\". No such file or directory";
        QTest::newRow("missing file") << "C:\\imagens\\images (9).bmp"
                                      << "Cannot open file \"C:\\imagens\\images (9).bmp\". No such file or directory";
        QTest::newRow("a folder in its place") << "C:\\imagens\\folder.bmp"
                                               << "Cannot open file \"C:\\imagens\\folder.bmp\". Is a directory";
        QTest::newRow("a pipe in its place") << "C:\\imagens\\pipe.bmp"
                                             << "Cannot open file \"C:\\imagens\\pipe.bmp\". Not a regular file";
    }
    void openFailures() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        PictureSet pictures;
        // A folder that carries a picture's name, so the extension is right and only the kind of
        // file is wrong.
        QDir().mkpath(pictures.folder() + QStringLiteral("/folder.bmp"));
        // Nothing writes to this pipe, so an ordinary blocking open for reading would hang here
        // instead of failing with a message.
        QVERIFY(::mkfifo(QFile::encodeName(pictures.folder() + QStringLiteral("/pipe.bmp")).constData(), 0600) == 0);
        QCOMPARE(openFailure(path.toStdU16String()), message);
    }

    // Nothing but a regular file is opened: opening a device can have effects of
    // its own (a pseudo-terminal made, a tape rewound), and a pipe could block.
    // The load runs in a child process under strace, which lists every open.
    void specialFilesAreNeverOpened_data() {
        QTest::addColumn<QString>("kind");
        // An empty reason means that the open must succeed.
        QTest::addColumn<QString>("reason");
        QTest::newRow("a regular file (opened)") << "file" << "";
        QTest::newRow("a pipe") << "fifo" << "Not a regular file";
        QTest::newRow("a link to a pipe") << "link to fifo" << "Not a regular file";
        QTest::newRow("a link to /dev/ptmx") << "link to ptmx" << "Not a regular file";
        QTest::newRow("a device") << "device" << "Not a regular file";
        QTest::newRow("a folder") << "folder" << "Is a directory";
    }
    void specialFilesAreNeverOpened() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        PictureSet pictures;
        // named is the path that gets loaded, made is the object created. They differ only for
        // links: for "link to fifo" the pipe is made as target, and special.bmp links to it. For
        // "link to ptmx" nothing is made, as the link leads to /dev/ptmx.
        const QString named = pictures.folder() + QStringLiteral("/special.bmp");
        const QString made = kind.startsWith(QStringLiteral("link")) ? pictures.folder() + QStringLiteral("/target") : named;
        const QByteArray m = QFile::encodeName(made);
        if (kind == QStringLiteral("file"))
            writeFile(made, flatBitmap(0x123456));
        else if (kind.contains(QStringLiteral("fifo")))
            QVERIFY(::mkfifo(m.constData(), 0600) == 0);
        else if (kind == QStringLiteral("device") && ::mknod(m.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        else if (kind == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(made));
        if (kind.startsWith(QStringLiteral("link")))
            QVERIFY(QFile::link(kind.contains(QStringLiteral("ptmx")) ? QStringLiteral("/dev/ptmx") : made, named));

        const QString log = pictures.root() + QStringLiteral("/strace.log");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These variables pass through strace to this same program, whose main then does one load
        // and prints the result. The root has to be handed over as well, since the child does not
        // share this process's drive roots.
        env.insert(QStringLiteral("OPEN_PICTURE"), QStringLiteral("C:\\imagens\\special.bmp"));
        env.insert(QStringLiteral("OPEN_PICTURE_ROOT"), pictures.root());
        child.setProcessEnvironment(env);
        // The -f option follows threads and child processes too, and -o writes the trace to a
        // file, which keeps it apart from the output that carries the result.
        child.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                             QStringLiteral("trace=open,openat,openat2"), QStringLiteral("-o"), log,
                             QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(20000));
        QFile traced(log);
        // strace exits with the code of the program it ran, and main returns 0 after its load even
        // if the open failed. Another code therefore means that tracing itself did not work, and
        // the test is skipped.
        if (child.exitCode() != 0 || !traced.open(QIODevice::ReadOnly))
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(child.readAllStandardError())));
        const QByteArray opens = traced.readAll();
        const QString failure = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // The regular file is the control case: it shows that an open of the picture does appear
        // in the trace, which gives its absence in the other rows a meaning.
        if (reason.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("(no failure)"));
            QVERIFY2(opens.contains("special.bmp"), "strace saw no open of the picture");
        } else {
            QCOMPARE(failure, QStringLiteral("Cannot open file \"C:\\imagens\\special.bmp\". ") + reason);
            for (const QByteArray& line : opens.split('\n'))
                QVERIFY2(!line.contains("special.bmp"), line.constData());
        }
    }

    // Read permission is checked by the system; root passes every check, so the
    // read is tried by a child process that has given up root.
    void noReadPermission() {
        PictureSet pictures;
        QFile::setPermissions(pictures.back(), QFileDevice::WriteOwner);
        // Each hex digit of Qt's flags is one class: owner 7, user 7, group 5, others 5. The child
        // under another user must be able to pass through all three folders, so that the refusal
        // comes from the file alone.
        QFile::setPermissions(pictures.root(), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(pictures.root() + QStringLiteral("/drive_c"), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(pictures.folder(), QFileDevice::Permissions(0x7755));
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        const pid_t child = fork();
        if (child == 0) {
            // The group goes first, because a process that has given up root may no longer change
            // it. Without root nothing is given up: the file lacks read permission for its owner
            // as well. Exit code 3 reaches the parent's status check.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            const QByteArray msg = openFailure(u"C:\\imagens\\imagem.bmp").toUtf8();
            (void)!write(fds[1], msg.constData(), size_t(msg.size()));
            // _exit skips destructors and exit handlers, so the child does not clean up the
            // objects it shares in copy with the parent, such as the picture folder.
            _exit(0);
        }
        ::close(fds[1]);
        // The parent has closed its own write end just before, so the read returns 0 if the child
        // ends without a word, instead of waiting forever. One byte of the buffer is left over for
        // the closing zero.
        char buf[512] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(QString::fromUtf8(buf, int(n)),
                 QStringLiteral("Cannot open file \"C:\\imagens\\imagem.bmp\". Permission denied"));
    }

    // Where the system can tell (a read lease), a file that another program holds
    // open for writing is refused like a failed open.
    void heldOpenForWriting() {
        PictureSet pictures;
        // No lease on this file system: nothing can be told, and the file is read.
        const int fd = ::open(QFile::encodeName(pictures.back()).constData(), O_RDONLY);
        // Tries a read lease on the file and gives it back at once; the answer decides whether the
        // test can run on this file system.
        const bool leases = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        if (!leases)
            QSKIP("this file system takes no leases");
        QProcess writer;
        // The shell receives the picture's path as $0 and opens it for appending as descriptor 3.
        // "ready" is printed only after that, and exec turns the shell into sleep under the same
        // process id, so kill ends the very process that holds the file.
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; echo ready; exec sleep 20"),
                                            pictures.back()});
        QVERIFY(writer.waitForReadyRead(5000));
        const QString failure = openFailure(u"C:\\imagens\\imagem.bmp");
        writer.kill();
        // The descriptor is closed only when the process is gone, so the read below must wait for
        // its end.
        QVERIFY(writer.waitForFinished());
        QCOMPARE(failure, QStringLiteral("Cannot open file \"C:\\imagens\\imagem.bmp\". The process cannot access the "
                                         "file because it is being used by another process"));
        // Once the writer has closed it, the file reads again.
        QCOMPARE(readSize(u"C:\\imagens\\imagem.bmp"), std::uint64_t(54 + 364 * 127));
    }

    // ---- pictures in a picture control -----------------------------------
    void loadingPictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<std::uint32_t>("shown");
        const QByteArray good = flatBitmap(0x3366CC);
        QTest::newRow("bmp") << "new.bmp" << good << "" << 0x3366CCu;
        QTest::newRow("upper-case extension") << "NEW.BMP" << good << "" << 0x3366CCu;
        QTest::newRow("mixed-case extension") << "new.Bmp" << good << "" << 0x3366CCu;
        QTest::newRow("png extension") << "new.png" << good << "Unknown picture file extension (.png)" << 0xAA0000u;
        QTest::newRow("no extension") << "new" << good << "Unknown picture file extension (.)" << 0xAA0000u;
        // An empty file is no failure: it loads as an empty picture, so the old one disappears and
        // the background shows.
        QTest::newRow("empty file") << "empty.bmp" << QByteArray() << "" << 0xF0F0F0u;
        // One byte short of the 14-byte bitmap file header, so the read itself fails. The text in
        // the next row has 19 bytes, enough for that header, and is refused for its contents
        // instead.
        QTest::newRow("13 bytes") << "short.bmp" << good.left(13) << "Stream read error" << 0xAA0000u;
        QTest::newRow("not a bitmap") << "text.bmp" << QByteArray("just some text here") << "Bitmap image is not valid"
                                      << 0xAA0000u;
        // A row takes 121 * 3 = 363 bytes, padded to 364, and the file holds the first 60 of 127
        // rows. Rows are stored from the bottom up, so y 67 to 126 have data, while the point
        // checked, y 20, stays black.
        QTest::newRow("pixel data cut short") << "cut.bmp" << good.left(54 + 364 * 60) << "" << 0x000000u;
    }
    // On success the new picture replaces the old; on failure the old stays.
    void loadingPictures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QFETCH(std::uint32_t, shown);
        PictureSet pictures;
        // The old picture has a colour of its own, 0xAA0000, so a failed load can be recognised by
        // what is still shown.
        writeFile(pictures.folder() + QStringLiteral("/old.bmp"), flatBitmap(0xAA0000));
        writeFile(pictures.folder() + QLatin1Char('/') + name, bytes);
        Bench b;
        b.image->Picture->LoadFromFile(u"C:\\imagens\\old.bmp");
        QString raised;
        try {
            b.image->Picture->LoadFromFile((QStringLiteral("C:\\imagens\\") + name).toStdU16String());
        } catch (const Exception& e) {
            raised = QString::fromStdU16String(e.Message());
        }
        QCOMPARE(raised, failure);
        // The bottom rows of a cut-short picture are the ones in the file; the top is black.
        QCOMPARE(shownColour(detail::WidgetOf(*b.image), QPoint(60, 20)), shown);
    }

    void everyLoadReadsTheFileAgain() {
        PictureSet pictures;
        Bench b;
        b.image->Picture->LoadFromFile(u"C:\\imagens\\imagem.bmp");
        QCOMPARE(shownColour(detail::WidgetOf(*b.image)), PictureSet::kBack);
        // Same path, new contents: a picture remembered by its name would still show the first
        // colour.
        writeFile(pictures.back(), flatBitmap(0x00FF00));
        b.image->Picture->LoadFromFile(u"C:\\imagens\\imagem.bmp");
        QCOMPARE(shownColour(detail::WidgetOf(*b.image)), 0x00FF00u);
    }

    // Drawn at its own size from the top-left corner, clipped, not scaled.
    void drawnAtItsOwnSizeAndClipped() {
        PictureSet pictures;
        // Blue all over, with a red square of 10 by 10 in the top-left corner. If the 300 pixels
        // were scaled to the control's 121, the square would shrink to about 4 pixels and the
        // point (9, 9) would be blue.
        std::vector<std::uint32_t> px(300 * 300, 0xFF0000FF);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (x < 10 && y < 10)
                    px[std::size_t(y) * 300 + x] = 0xFFFF0000;
        writeFile(pictures.folder() + QStringLiteral("/big.bmp"),
                  toBytes(bmpfile::rgb24(300, 300, [&](int x, int y) { return px[std::size_t(y) * 300 + x] & 0xFFFFFF; })));
        writeFile(pictures.folder() + QStringLiteral("/small.bmp"), flatBitmap(0x00FF00, 20, 20));
        Bench b;
        QWidget* w = detail::WidgetOf(*b.image);
        b.image->Picture->LoadFromFile(u"C:\\imagens\\big.bmp");
        QCOMPARE(shownColour(w, QPoint(0, 0)), 0xFF0000u);
        QCOMPARE(shownColour(w, QPoint(9, 9)), 0xFF0000u);
        QCOMPARE(shownColour(w, QPoint(10, 10)), 0x0000FFu);
        QCOMPARE(shownColour(w, QPoint(120, 126)), 0x0000FFu);
        // The picture keeps its size, and only the part that shows.
        QCOMPARE(b.image->Picture->Width(), 300);
        QCOMPARE(b.image->Picture->Height(), 300);
        // Width() reports the 300 of the file, while the stored part is cut to the control's 121
        // by 127. Code that walks over stored pixels must use the stored size.
        QCOMPARE(b.image->Picture->Bitmap().storedWidth(), 121u);
        QCOMPARE(b.image->Picture->Bitmap().storedHeight(), 127u);
        b.image->Picture->LoadFromFile(u"C:\\imagens\\small.bmp");
        QCOMPARE(shownColour(w, QPoint(19, 19)), 0x00FF00u);
        // Just outside the 20 by 20 picture. The background colour also shows that nothing of the
        // larger picture loaded before remains.
        QCOMPARE(shownColour(w, QPoint(20, 20)), 0xF0F0F0u);  // the window background around it
    }

    // A card click is a press and release over the card; a double-click is one click.
    void pictureControlClicks() {
        Bench b;
        int clicks = 0;
        b.image->OnClick = [&](TObject* s) {
            QCOMPARE(s, static_cast<TObject*>(b.image));
            ++clicks;
        };
        QWidget* w = detail::WidgetOf(*b.image);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks, 1);
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(clicks, 1);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        // x 200 lies outside the control's width of 121, so a press without a release over the
        // card does not count.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(200, 5));  // released elsewhere
        QCOMPARE(clicks, 1);
        windowClick(w, QPoint(5, 5));
        QCOMPARE(clicks, 2);
        // The count goes from 2 to 3, not to 4. The plain click after it counts again, so the
        // double-click leaves nothing behind that swallows the next press.
        doubleClick(w, QPoint(5, 5));
        QCOMPARE(clicks, 3);
        windowClick(w, QPoint(5, 5));
        QCOMPARE(clicks, 4);
    }
};

// The two variables turn this program into a small helper for its own tests. Both are handled
// before the QApplication exists, so the child needs no display and prints nothing but its result.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("OPEN_PICTURE")) {  // one load, for a test that traces it
        vcl::detail::SetDriveRoots({qEnvironmentVariable("OPEN_PICTURE_ROOT").toStdString()});
        std::printf("%s\n", qPrintable(openFailure(qEnvironmentVariable("OPEN_PICTURE").toStdU16String())));
        return 0;
    }
    if (qEnvironmentVariableIsSet("PRINT_FIRST_DRAWS")) {
        // No seeding call stands before these draws, so they differ between runs only if the
        // start-up has already set the seed.
        for (int i = 0; i < 8; ++i)
            std::printf("%d ", vcl::Random(1000000));
        std::printf("\n");
        return 0;
    }
    QApplication app(argc, argv);
    PlatformTest test;
    // The return value is the number of failed tests, so 0 as the exit code means success.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platform.moc"
