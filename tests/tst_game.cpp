// The game on the real window with real files: the rule cases that both back
// ends run (GameRules.h), and what only this one checks: the deal's
// distribution, the game's own pictures, big pictures, files rewritten while
// they are read, and a long random soak.
#include "GameRules.h"
#include "GameSupport.h"

#include "platform/Random.h"

#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing;
using namespace vcl;

namespace {

double chiSquare(const std::vector<double>& observed, const std::vector<double>& expected) {
    double x = 0;
    for (std::size_t i = 0; i < observed.size(); ++i)
        if (expected[i] > 0)
            x += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    return x;
}

// The game's window on Qt, as the rule cases use it.
class QtBoard final : public rules::Board {
public:
    QtBoard(TForm1& form, PictureSet& pictures) : form_(form), pictures_(pictures) {}
    TForm1& form() override { return form_; }
    void clickCard(TImage* card) override { testing::clickCard(card); }
    void doubleClickCard(TImage* card) override { doubleClick(widget(card), QPoint(60, 63)); }
    // Through the window, as the player's click arrives: a box open blocks it.
    void clickNewGame() override { windowClick(widget(form_.Button1), QPoint(48, 24)); }
    std::uint32_t colourOf(TImage* card) override { return shownColour(widget(card)); }
    std::uint32_t windowColour() override { return 0xF0F0F0; }
    void removePicture(const std::string& name) override { QFile::remove(pictures_.file(name.c_str())); }
    std::string missingFileReason() override { return "No such file or directory"; }
    void watchBoxes(std::function<void()> react) override {
        closer_ = std::make_unique<BoxCloser>([react](QMessageBox*) {
            if (react)
                react();
        });
    }
    std::vector<rules::Box> boxes() override {
        std::vector<rules::Box> out;
        for (const BoxSeen& s : closer_ ? closer_->seen : std::vector<BoxSeen>{}) {
            rules::Box b;
            b.title = s.title.toStdString();
            b.text = s.text.toStdString();
            b.errorIcon = s.icon == QMessageBox::Critical;
            for (const QString& t : s.buttons)
                b.buttons.push_back(t.toStdString());
            b.centred = s.centred;
            out.push_back(b);
        }
        return out;
    }
    bool waitFor(const std::function<bool()>& done, int ms) override { return QTest::qWaitFor(done, ms); }
    bool timerRunning() override { return detail::TimerOf(*form_.Timer1)->isActive(); }

private:
    TForm1& form_;
    PictureSet& pictures_;
    std::unique_ptr<BoxCloser> closer_;
};

}  // namespace

class GameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureSet> pictures;
    std::unique_ptr<TForm1> form;

    void deal() { QTest::mouseClick(widget(form->Button1), Qt::LeftButton); }

    void run(void (*rule)(rules::Board&)) {
        QtBoard board(*form, *pictures);
        try {
            rule(board);
        } catch (const rules::Failure& f) {
            QFAIL(qPrintable(QStringLiteral("GameRules.h:%1: %2").arg(f.line).arg(QString::fromStdString(f.what))));
        }
    }

private slots:
    void initTestCase() { Application->Initialize(); }
    void init() {
        pictures = std::make_unique<PictureSet>();
        form = shownForm();
    }
    void cleanup() {
        form.reset();
        pictures.reset();
        detail::SetTimerStartsFail(false);
    }

    // ---- the rules, as both back ends run them --------------------------------
    void rules_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < rules::cases().size(); ++i)
            QTest::newRow(rules::cases()[i].name) << int(i);
    }
    void rules() {
        QFETCH(int, index);
        run(rules::cases()[std::size_t(index)].run);
    }

    // ---- dealing -----------------------------------------------------------

    // Each accepted value is uniform among those still open, card by card in
    // Cards order. The first three cards' joint distribution is known exactly:
    // the third avoids a value that the first two both took.
    void dealDistribution() {
        SetRandSeed(20261221);
        const int deals = 6000;
        std::vector<double> perCard(12 * 6, 0), firstThree(216, 0);
        for (int d = 0; d < deals; ++d) {
            form->Button1Click(form->Button1);
            for (int n = 1; n <= 12; ++n)
                perCard[std::size_t((n - 1) * 6 + Cards[n]->Tag - 1)] += 1;
            firstThree[std::size_t((Cards[1]->Tag - 1) * 36 + (Cards[2]->Tag - 1) * 6 + Cards[3]->Tag - 1)] += 1;
        }
        std::vector<double> uniform(72, deals / 6.0), expected(216, 0);
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 6; ++b)
                for (int c = 0; c < 6; ++c)
                    if (!(a == b && b == c))
                        expected[std::size_t(a * 36 + b * 6 + c)] = deals / 36.0 / (a == b ? 5.0 : 6.0);
        // Bounds at p = 0.001: 60 degrees of freedom (12 cards x 5) and 209 (215 open cells less 6).
        const double perCardChi = chiSquare(perCard, uniform), jointChi = chiSquare(firstThree, expected);
        qInfo("chi-square per card %.1f (bound 99.6), first three cards %.1f (bound 277)", perCardChi, jointChi);
        QVERIFY(perCardChi < 99.6);
        QVERIFY(jointChi < 277);
        for (int i = 0; i < 216; ++i)
            if (expected[std::size_t(i)] == 0)
                QCOMPARE(firstThree[std::size_t(i)], 0.0);

        // The same bound fails a deal that shuffles a prepared list of six pairs.
        QRandomGenerator rng(7);
        std::vector<double> shuffled(216, 0);
        for (int d = 0; d < deals; ++d) {
            std::array<int, 12> list = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
            for (int i = 11; i > 0; --i)
                std::swap(list[std::size_t(i)], list[rng.bounded(i + 1)]);
            shuffled[std::size_t(list[0] * 36 + list[1] * 6 + list[2])] += 1;
        }
        QVERIFY(chiSquare(shuffled, expected) > 277);
    }

    // ---- the game's own pictures ---------------------------------------------
    // A reveal shows the real file from the folder beside the program, pixel for pixel.
    void theBundledPicturesShowInTheCards() {
        form.reset();
        pictures.reset();  // back to the folder beside the executable
        form = shownForm();
        deal();
        TImage* card = form->Image6;
        clickCard(card);
        QFile f(QStringLiteral(MEMORYGAME_BUILD_DIR "/share/memorygame/drive_c/imagens/images (%1).bmp").arg(card->Tag));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        bmp::Result r = bmp::decode(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
        QCOMPARE(r.status, bmp::Status::Ok);
        QCOMPARE(int(r.image.width()), 121);
        QCOMPARE(int(r.image.height()), 127);
        const QImage painted = widget(card)->grab().toImage();
        for (int y = 0; y < 127; ++y)
            for (int x = 0; x < 121; ++x)
                QCOMPARE(painted.pixel(x, y) & 0xFFFFFF, r.image.pixel(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF);
        // The back and the six faces all differ from one another.
        QSet<QByteArray> distinct;
        for (const QString& name : {QStringLiteral("imagem.bmp"), QStringLiteral("images (1).bmp"),
                                    QStringLiteral("images (2).bmp"), QStringLiteral("images (3).bmp"),
                                    QStringLiteral("images (4).bmp"), QStringLiteral("images (5).bmp"),
                                    QStringLiteral("images (6).bmp")}) {
            QFile p(QStringLiteral(MEMORYGAME_BUILD_DIR "/share/memorygame/drive_c/imagens/") + name);
            QVERIFY(p.open(QIODevice::ReadOnly));
            distinct.insert(p.readAll());
        }
        QCOMPARE(distinct.size(), 7);
    }

    // ---- big pictures ----------------------------------------------------------
    // Any valid bitmap shows, whatever its size: a card reads and keeps only its
    // corner. Sparse files hold only the rows a card shows; the rest is a hole.
    void bigPicturesShowTheirCorner_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<bool>("sparse");
        QTest::newRow("24 bits, 5000 x 5000, bottom-up: 75 MB, all of it written") << 5000 << 5000 << false << 24 << false;
        QTest::newRow("24 bits, 5000 x 5000, top-down") << 5000 << 5000 << true << 24 << true;
        QTest::newRow("8 bits, 9000 x 8000, bottom-up: more than 2^26 pixels") << 9000 << 8000 << false << 8 << true;
        QTest::newRow("8 bits, 9000 x 8000, top-down") << 9000 << 8000 << true << 8 << true;
        QTest::newRow("24 bits, 30000 x 30000, bottom-up: 2.7 GB") << 30000 << 30000 << false << 24 << true;
        QTest::newRow("24 bits, 100 x 1000000, bottom-up") << 100 << 1000000 << false << 24 << true;
    }
    void bigPicturesShowTheirCorner() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, topDown);
        QFETCH(int, bpp);
        QFETCH(bool, sparse);
        // Each pixel its own colour, by its place on the screen.
        auto colour = [](int x, int y) { return std::uint32_t((x * 2) & 255) << 16 | std::uint32_t((y * 2) & 255) << 8 | 0x40; };
        auto grey = [](int x, int y) { return unsigned(x + 2 * y) & 255; };
        bmpfile::File f;
        f.width = width;
        f.height = topDown ? -height : height;
        f.bpp = std::uint32_t(bpp);
        for (unsigned i = 0; bpp == 8 && i < 256; ++i)
            f.palette.push_back(i << 16 | (255 - i) << 8 | ((i * 7) & 255));
        const std::uint64_t stride = bmpfile::stride(std::uint64_t(width), unsigned(bpp));
        f.pixelBytes = stride * std::uint64_t(height);
        const bmpfile::Bytes head = f.headers();
        QFile file(pictures->back());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(reinterpret_cast<const char*>(head.data()), qint64(head.size())), qint64(head.size()));
        QVERIFY(file.resize(qint64(head.size() + f.pixelBytes)));
        const int rows = sparse ? std::min(height, 127) : height;
        const int cols = sparse ? std::min(width, 121) : width;
        QByteArray row(qsizetype(stride), '\0');
        for (int y = 0; y < rows; ++y) {  // rows as shown, top first
            for (int x = 0; x < cols; ++x) {
                if (bpp == 8) {
                    row[x] = char(grey(x, y));
                } else {
                    const std::uint32_t c = colour(x, y);
                    row[3 * x] = char(c);
                    row[3 * x + 1] = char(c >> 8);
                    row[3 * x + 2] = char(c >> 16);
                }
            }
            const std::uint64_t fileRow = topDown ? std::uint64_t(y) : std::uint64_t(height - 1 - y);
            QVERIFY(file.seek(qint64(head.size() + fileRow * stride)));
            QCOMPARE(file.write(row), qint64(row.size()));
        }
        file.close();

        BoxCloser boxes;
        deal();
        QVERIFY(boxes.seen.empty());
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(Cards[n]->Picture->Width(), width);
            QCOMPARE(Cards[n]->Picture->Height(), height);
        }
        const QImage painted = widget(form->Image7)->grab().toImage();
        for (int y = 0; y < std::min(height, 127); ++y)
            for (int x = 0; x < std::min(width, 121); ++x) {
                const std::uint32_t want = bpp == 8 ? f.palette[grey(x, y)] : colour(x, y);
                if ((painted.pixel(x, y) & 0xFFFFFF) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
    }

    // Another program truncates and extends the back picture over and over while
    // the game deals: every deal ends with its pictures or an error box, never a crash.
    void aPictureRewrittenWhileTheGameReadsIt() {
        const QByteArray path = QFile::encodeName(pictures->back());
        const QByteArray big = flatBitmap(0x808080, 1500, 1000);
        writeFile(pictures->back(), big);
        const pid_t writer = fork();
        if (writer == 0) {
            const off_t sizes[] = {0, 20, 60, 4000, off_t(big.size()), off_t(big.size()) * 3};
            for (std::uint32_t i = 0;; ++i) {
                const int fd = ::open(path.constData(), O_WRONLY);
                (void)!ftruncate(fd, sizes[i % 6]);
                (void)!pwrite(fd, big.constData(), std::min<size_t>(size_t(big.size()), size_t(sizes[i % 6])), 0);
                ::close(fd);
                ::usleep(200);  // closed for a while: loads get in, and writes land inside them
            }
        }
        QStringList texts;
        BoxCloser boxes([&](QMessageBox* box) { texts << box->text(); });
        QElapsedTimer clock;
        clock.start();
        int deals = 0, whole = 0;
        while (clock.elapsed() < 1500) {
            const qsizetype before = texts.size();
            deal();
            ++deals;
            whole += texts.size() == before;
        }
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        const QString held = QStringLiteral("Cannot open file \"C:\\imagens\\imagem.bmp\". The process cannot access "
                                            "the file because it is being used by another process.");
        const QString cut = QStringLiteral("Stream read error."), invalid = QStringLiteral("Bitmap image is not valid.");
        qInfo("%d deals, %d without an error box; boxes: %d held open, %d cut short, %d not valid", deals, whole,
              int(texts.count(held)), int(texts.count(cut)), int(texts.count(invalid)));
        QVERIFY(deals > 20);
        for (const QString& t : texts)
            QVERIFY2(t == held || t == cut || t == invalid, qPrintable(t));
        QVERIFY(widget(*form)->isVisible());
    }

    // ---- soak ----------------------------------------------------------------
    // Tens of thousands of random clicks, deals and ticks on the real window;
    // after each, the state must be one that the game allows.
    void soak() {
        const int events = qEnvironmentVariableIntValue("SOAK_EVENTS") > 0 ? qEnvironmentVariableIntValue("SOAK_EVENTS")
                                                                              : 30000;
        QtBoard board(*form, *pictures);
        try {
            rules::soak(board, events);
        } catch (const rules::Failure& f) {
            QFAIL(qPrintable(QStringLiteral("GameRules.h:%1: %2").arg(f.line).arg(QString::fromStdString(f.what))));
        }
    }
};

QTEST_MAIN(GameTest)
#include "tst_game.moc"
