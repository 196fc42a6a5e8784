// The game on the real window with real files: dealing, picks, pairs, the
// turn-back timer, the win message, failures, and a long random soak.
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

constexpr int kBack = 0, kEmpty = -1, kOther = -2;

// Which picture a card shows, read from its painted pixels.
int shows(TImage* card) {
    const std::uint32_t c = shownColour(widget(card));
    if (c == PictureSet::kBack)
        return kBack;
    for (int v = 1; v <= 6; ++v)
        if (c == PictureSet::face(v))
            return v;
    return c == 0xF0F0F0 ? kEmpty : kOther;
}

// Which picture a card holds, read from the picture itself (cheaper than painting).
int holds(TImage* card) {
    if (card->Picture->Empty())
        return kEmpty;
    const std::uint32_t c = card->Picture->Bitmap().pixel(60, 60) & 0xFFFFFF;
    if (c == PictureSet::kBack)
        return kBack;
    for (int v = 1; v <= 6; ++v)
        if (c == PictureSet::face(v))
            return v;
    return kOther;
}

TImage* cardWith(int value, TImage* other = nullptr) {
    for (int n = 1; n <= 12; ++n)
        if (Cards[n]->Tag == value && Cards[n] != other)
            return Cards[n];
    return nullptr;
}

// Two cards in play with different values.
std::pair<TImage*, TImage*> mismatch() {
    TImage* a = nullptr;
    for (int n = 1; n <= 12; ++n)
        if (Cards[n]->Tag != 0) {
            if (!a)
                a = Cards[n];
            else if (Cards[n]->Tag != a->Tag)
                return {a, Cards[n]};
        }
    return {nullptr, nullptr};
}

bool waitForTick(TForm1& form, int ms = 3000) {
    return QTest::qWaitFor([&] { return !form.Timer1->Enabled; }, ms);
}

// The turn-back tick, raised as the running timer raises it, without the
// second's wait, where a scenario is not about the timing.
void tick(TForm1& form) {
    QVERIFY(form.Timer1->Enabled);
    QVERIFY(detail::TimerOf(*form.Timer1)->isActive());
    detail::TimerTick(form.Timer1);
}

int inPlay() {
    int n = 0;
    for (int i = 1; i <= 12; ++i)
        n += Cards[i]->Tag != 0;
    return n;
}

// Finds every pair, in value order, with mouse clicks.
void playToWin(std::vector<int> values = {1, 2, 3, 4, 5, 6}) {
    for (int v : values) {
        TImage* a = cardWith(v);
        TImage* b = cardWith(v, a);
        QVERIFY(a && b);
        clickCard(a);
        clickCard(b);
    }
}

double chiSquare(const std::vector<double>& observed, const std::vector<double>& expected) {
    double x = 0;
    for (std::size_t i = 0; i < observed.size(); ++i)
        if (expected[i] > 0)
            x += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    return x;
}

}  // namespace

class GameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureSet> pictures;
    std::unique_ptr<TForm1> form;

    void deal() { QTest::mouseClick(widget(form->Button1), Qt::LeftButton); }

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

    // ---- dealing -----------------------------------------------------------
    void dealGivesSixPairsFaceDown() {
        FirstCard = form->Image3;  // the deal leaves the picks alone
        SecondCard = form->Image4;
        ClickCount = 5;
        MatchCount = 2;
        deal();
        int count[7] = {};
        for (int n = 1; n <= 12; ++n) {
            QVERIFY(Cards[n]->Tag >= 1 && Cards[n]->Tag <= 6);
            ++count[Cards[n]->Tag];
            QCOMPARE(shows(Cards[n]), kBack);
        }
        for (int v = 1; v <= 6; ++v)
            QCOMPARE(count[v], 2);
        QCOMPARE(ClickCount, 0);
        QCOMPARE(MatchCount, 0);
        QCOMPARE(FirstCard, form->Image3);
        QCOMPARE(SecondCard, form->Image4);
        QVERIFY(!form->Timer1->Enabled);
    }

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

    void dealAfterAFirstPick() {
        deal();
        clickCard(form->Image5);
        QCOMPARE(ClickCount, 1);
        deal();
        QCOMPARE(ClickCount, 0);
        clickCard(form->Image8);  // again a first pick
        QCOMPARE(FirstCard, form->Image8);
        QCOMPARE(SecondCard, nullptr);
        QCOMPARE(ClickCount, 1);
        QCOMPARE(shows(form->Image8), form->Image8->Tag);
    }

    // The deal leaves a running wait alone: its tick still comes and turns down
    // every card in play, a first pick made after the deal included.
    void dealDuringAMismatchWait() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        QVERIFY(form->Timer1->Enabled);
        deal();
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(shows(Cards[n]), kBack);
        QVERIFY(form->Timer1->Enabled);
        clickCard(form->Image1);
        QCOMPARE(shows(form->Image1), form->Image1->Tag);
        tick(*form);
        QVERIFY(!form->Timer1->Enabled);
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(shows(Cards[n]), kBack);
        QCOMPARE(FirstCard, form->Image1);
        QCOMPARE(ClickCount, 1);
    }

    void dealAfterAWonGame() {
        BoxCloser boxes;
        deal();
        playToWin();
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        deal();
        QCOMPARE(inPlay(), 12);
        QCOMPARE(MatchCount, 0);
        playToWin({3, 1, 6, 2, 5});
        QCOMPARE(boxes.seen.size(), std::size_t(1));  // not before the sixth new pair
        playToWin({4});
        QCOMPARE(boxes.seen.size(), std::size_t(2));
    }

    // ---- picks and pairs ---------------------------------------------------
    void aPairLeavesPlayFaceUp() {
        deal();
        TImage* a = form->Image7;
        const int v = a->Tag;
        TImage* b = cardWith(v, a);
        clickCard(a);
        QCOMPARE(FirstCard, a);
        QCOMPARE(ClickCount, 1);
        QCOMPARE(shows(a), v);
        clickCard(b);
        QCOMPARE(SecondCard, b);
        QCOMPARE(a->Tag, 0);
        QCOMPARE(b->Tag, 0);
        QCOMPARE(MatchCount, 1);
        QCOMPARE(ClickCount, 2);
        QVERIFY(!form->Timer1->Enabled);
        clickCard(a);  // out of play: ignored
        clickCard(b);
        QCOMPARE(ClickCount, 2);
        QVERIFY(!detail::TimerOf(*form->Timer1)->isActive());  // nothing will turn them back
        QCOMPARE(shows(a), v);
        QCOMPARE(shows(b), v);
    }

    void aMismatchTurnsBackAtTheTick() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        QCOMPARE(ClickCount, 2);
        QCOMPARE(shows(a), a->Tag);
        QCOMPARE(shows(b), b->Tag);
        QVERIFY(form->Timer1->Enabled);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitForTick(*form));
        qInfo("turned back after %lld ms", clock.elapsed());
        QCOMPARE(shows(a), kBack);
        QCOMPARE(shows(b), kBack);
        QCOMPARE(inPlay(), 12);
        QVERIFY(!form->Timer1->Enabled);  // one tick, then off
        QVERIFY(!detail::TimerOf(*form->Timer1)->isActive());
    }

    // A click during the wait is the next first pick at once; the tick turns it
    // down with the others, yet it stays the first pick.
    void aClickDuringTheWaitIsTheNextFirstPick() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        TImage* d = nullptr;
        for (int n = 1; n <= 12 && !d; ++n)
            if (Cards[n] != a && Cards[n] != b)
                d = Cards[n];
        clickCard(d);
        QCOMPARE(FirstCard, d);
        QCOMPARE(shows(d), d->Tag);
        QCOMPARE(ClickCount, 3);
        tick(*form);
        QCOMPARE(shows(d), kBack);
        QCOMPARE(FirstCard, d);
        // Its partner makes a pair with it: the turned-down card keeps its back.
        TImage* partner = cardWith(d->Tag, d);
        const int v = d->Tag;
        clickCard(partner);
        QCOMPARE(d->Tag, 0);
        QCOMPARE(partner->Tag, 0);
        QCOMPARE(MatchCount, 1);
        QCOMPARE(shows(d), kBack);
        QCOMPARE(shows(partner), v);
    }

    void twoClicksDuringTheWaitFormingAPair() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        TImage* d = cardWith(b->Tag, b);  // the partner of the second pick, and that card again
        const int v = b->Tag;
        clickCard(d);
        clickCard(b);
        QCOMPARE(b->Tag, 0);
        QCOMPARE(d->Tag, 0);
        QCOMPARE(MatchCount, 1);
        tick(*form);
        QCOMPARE(shows(a), kBack);
        QCOMPARE(shows(b), v);  // left face up by the pass
        QCOMPARE(shows(d), v);
    }

    // The timer is already on: the second mismatch neither restarts nor extends it.
    void twoClicksDuringTheWaitNotFormingAPair() {
        deal();
        auto [a, b] = mismatch();
        QElapsedTimer clock;
        clickCard(a);
        clock.start();
        clickCard(b);
        QTest::qWait(500);
        QVERIFY(form->Timer1->Enabled);
        TImage* c = nullptr;
        TImage* d = nullptr;
        for (int n = 1; n <= 12; ++n) {
            TImage* x = Cards[n];
            if (x == a || x == b)
                continue;
            if (!c)
                c = x;
            else if (!d && x->Tag != c->Tag)
                d = x;
        }
        clickCard(c);
        clickCard(d);
        QCOMPARE(shows(c), c->Tag);
        QCOMPARE(shows(d), d->Tag);
        QVERIFY(waitForTick(*form));
        const qint64 at = clock.elapsed();
        qInfo("all four down after %lld ms", at);
        QVERIFY2(at < 1400, "a restarted wait would end 1500 ms after the first mismatch");
        for (TImage* x : {a, b, c, d})
            QCOMPARE(shows(x), kBack);
        QCOMPARE(ClickCount, 4);
    }

    // The first pick clicked again is ignored, face up or turned down.
    void clickingTheFirstPickAgain() {
        deal();
        clickCard(form->Image2);
        clickCard(form->Image2);
        QCOMPARE(ClickCount, 1);
        QCOMPARE(FirstCard, form->Image2);
        QCOMPARE(SecondCard, nullptr);
        QVERIFY(form->Image2->Tag != 0);
        QCOMPARE(shows(form->Image2), form->Image2->Tag);
        QVERIFY(!form->Timer1->Enabled);

        deal();
        auto [x, y] = mismatch();
        clickCard(x);
        clickCard(y);
        TImage* d = cardWith(x->Tag, x);  // a first pick during the wait...
        clickCard(d);
        tick(*form);                      // ...turned down by the tick
        QCOMPARE(shows(d), kBack);
        clickCard(d);
        QCOMPARE(shows(d), kBack);
        QCOMPARE(ClickCount, 3);
        QCOMPARE(MatchCount, 0);
        QCOMPARE(d->Tag, x->Tag);
        QVERIFY(!form->Timer1->Enabled);
    }

    // A double-click is one click: here the second press would have been a new first pick.
    void aDoubleClickIsOneClick() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        doubleClick(widget(b), QPoint(60, 63));
        QCOMPARE(ClickCount, 2);
        QCOMPARE(FirstCard, a);
        QCOMPARE(SecondCard, b);
    }

    // ---- winning -----------------------------------------------------------
    // The message comes in the reveal that finds the sixth pair, before ClickCount
    // is incremented; a tick that falls due meanwhile is handled; clicks on the
    // window do not get through.
    void theWinMessage() {
        deal();
        playToWin({1, 2, 3, 4});
        TImage* x1 = cardWith(5);
        TImage* x2 = cardWith(5, x1);
        TImage* y1 = cardWith(6);
        TImage* y2 = cardWith(6, y1);
        clickCard(x1);
        clickCard(y1);  // a mismatch: the timer runs
        QVERIFY(form->Timer1->Enabled);
        int countWhileOpen = -1, matchWhileOpen = -1;
        bool tickedWhileOpen = false;
        BoxCloser boxes([&](QMessageBox*) {
            countWhileOpen = ClickCount;
            matchWhileOpen = MatchCount;
            QTest::mouseClick(widget(*form)->windowHandle(), Qt::LeftButton, {}, QPoint(600, 234));  // New Game
            tickedWhileOpen = QTest::qWaitFor([&] { return !form->Timer1->Enabled; }, 3000);
        });
        clickCard(x1);
        clickCard(x2);
        clickCard(y1);
        QVERIFY(boxes.seen.empty());
        clickCard(y2);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        const BoxSeen& box = boxes.seen[0];
        QCOMPARE(box.text, QStringLiteral("PARAB\u00C9NS, vc venceu!!!!"));
        QCOMPARE(box.title, QString::fromStdU16String(Application->Title()));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(box.centred);
        QCOMPARE(countWhileOpen, 13);  // 14 reveals, the last not yet counted
        QCOMPARE(matchWhileOpen, 6);
        QVERIFY(tickedWhileOpen);
        QCOMPARE(ClickCount, 14);
        QCOMPARE(inPlay(), 0);  // the New Game click did not get through
        for (int n = 1; n <= 12; ++n) {  // every pair keeps its faces
            QVERIFY(holds(Cards[n]) >= 1);
            QCOMPARE(shows(Cards[n]), holds(Cards[n]));
        }
    }

    // ---- failures ----------------------------------------------------------
    void missingBackPictureOnTheFirstDeal() {
        QFile::remove(pictures->back());
        ClickCount = 3;
        MatchCount = 2;
        BoxCloser boxes;
        deal();
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].text,
                 QStringLiteral("Cannot open file \"C:\\imagens\\imagem.bmp\". No such file or directory."));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY(Cards[1]->Tag >= 1 && Cards[1]->Tag <= 6);  // the first card is in play...
        QCOMPARE(shows(Cards[1]), kEmpty);                  // ...showing nothing
        for (int n = 2; n <= 12; ++n)
            QCOMPARE(Cards[n]->Tag, 0);
        QCOMPARE(ClickCount, 3);
        QCOMPARE(MatchCount, 2);
        QVERIFY(widget(*form)->isVisible());  // and the program goes on
    }

    void missingFaceOnTheFirstPick() {
        deal();
        TImage* a = form->Image9;
        QFile::remove(pictures->faceFile(a->Tag));
        BoxCloser boxes;
        clickCard(a);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Cannot open file \"C:\\imagens\\images (%1).bmp\". "
                                                    "No such file or directory.")
                                         .arg(a->Tag));
        QCOMPARE(FirstCard, a);
        QCOMPARE(shows(a), kBack);
        QCOMPARE(ClickCount, 0);
        TImage* other = nullptr;  // a card whose face is still there
        for (int n = 1; n <= 12 && !other; ++n)
            if (Cards[n]->Tag != a->Tag)
                other = Cards[n];
        clickCard(other);  // again a first pick
        QCOMPARE(FirstCard, other);
        QCOMPARE(ClickCount, 1);
    }

    void missingFaceOnTheSecondPick() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        QFile::remove(pictures->faceFile(b->Tag));
        BoxCloser boxes;
        clickCard(b);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(SecondCard, b);
        QCOMPARE(shows(b), kBack);
        QVERIFY(!form->Timer1->Enabled);  // no comparison was made
        QCOMPARE(ClickCount, 1);
        clickCard(cardWith(a->Tag, a));  // again a second pick, against the same first
        QCOMPARE(MatchCount, 1);
        QCOMPARE(ClickCount, 2);
    }

    // One error box for the mismatch, not one a second: the pass stops the timer.
    void theTurnBackPassFails() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        QFile::remove(pictures->back());
        BoxCloser boxes;
        tick(*form);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].text,
                 QStringLiteral("Cannot open file \"C:\\imagens\\imagem.bmp\". No such file or directory."));
        QVERIFY(!form->Timer1->Enabled);
        QVERIFY(!detail::TimerOf(*form->Timer1)->isActive());  // no second box a second later
        QCOMPARE(shows(a), a->Tag);  // the failing card and those after it keep their pictures
        QCOMPARE(shows(b), b->Tag);
    }

    void theTimerCannotStart() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        detail::SetTimerStartsFail(true);
        BoxCloser boxes;
        clickCard(b);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Not enough timers available."));
        QCOMPARE(shows(b), b->Tag);  // the second face stays shown
        QCOMPARE(ClickCount, 1);      // neither the win test nor the increment ran
        QVERIFY(!form->Timer1->Enabled);
        detail::SetTimerStartsFail(false);
        TImage* c = nullptr;
        for (int n = 1; n <= 12 && !c; ++n)
            if (Cards[n] != a && Cards[n] != b && Cards[n]->Tag != a->Tag)
                c = Cards[n];
        clickCard(c);  // again a second pick against the same first
        QCOMPARE(SecondCard, c);
        QCOMPARE(ClickCount, 2);
        QVERIFY(form->Timer1->Enabled);
    }

    // A won game, then a deal that fails: MatchCount stays 6, so every reveal
    // that completes shows the win message again.
    void aWonGameThenAFailedDeal() {
        BoxCloser boxes;
        deal();
        playToWin();
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QFile::remove(pictures->back());
        deal();
        QCOMPARE(boxes.seen.size(), std::size_t(2));  // the error box
        QCOMPARE(MatchCount, 6);
        QCOMPARE(inPlay(), 1);
        clickCard(Cards[1]);
        QCOMPARE(boxes.seen.size(), std::size_t(3));
        QCOMPARE(boxes.seen[2].text, QStringLiteral("PARAB\u00C9NS, vc venceu!!!!"));
        QCOMPARE(shows(Cards[1]), Cards[1]->Tag);
    }

    // A tick that falls due while an error box is open is handled.
    void aTickWhileTheErrorBoxIsOpen() {
        deal();
        auto [a, b] = mismatch();
        clickCard(a);
        clickCard(b);
        TImage* c = cardWith(a->Tag, a);
        QFile::remove(pictures->faceFile(c->Tag));
        bool turnedBackWhileOpen = false;
        BoxCloser boxes([&](QMessageBox*) {
            turnedBackWhileOpen = QTest::qWaitFor([&] { return !form->Timer1->Enabled; }, 3000) &&
                                  holds(a) == kBack && holds(b) == kBack;
        });
        clickCard(c);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QVERIFY(turnedBackWhileOpen);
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
        SetRandSeed(99);
        QRandomGenerator rng(4242);
        BoxCloser boxes;
        int dealsDone = 0, ticks = 0;
        deal();
        for (int e = 0; e < events; ++e) {
            const quint32 r = rng.bounded(100u);
            if (r < 2) {
                deal();
                ++dealsDone;
            } else if (r < 12) {
                if (form->Timer1->Enabled) {
                    detail::Dispatch(form->Timer1->OnTimer, form->Timer1);  // the tick, as the timer raises it
                    ++ticks;
                }
            } else {
                clickCard(Cards[int(rng.bounded(12u)) + 1]);
            }
            // Each value in play lies on two cards or none; pairs leave together.
            int count[7] = {};
            for (int n = 1; n <= 12; ++n) {
                const int v = Cards[n]->Tag;
                QVERIFY(v >= 0 && v <= 6);
                ++count[v];
                const int pic = holds(Cards[n]);
                if (v != 0)
                    QVERIFY2(pic == kBack || pic == v, qPrintable(QStringLiteral("event %1, card %2").arg(e).arg(n)));
                else
                    QVERIFY(pic == kBack || (pic >= 1 && pic <= 6));
                if (v != 0 && !form->Timer1->Enabled && ClickCount % 2 == 0)
                    QCOMPARE(pic, kBack);  // no turn open and no wait: every card in play is face down
            }
            for (int v = 1; v <= 6; ++v)
                QVERIFY(count[v] == 0 || count[v] == 2);
            QCOMPARE(MatchCount, (12 - inPlay()) / 2);
        }
        const int wins = int(boxes.seen.size());
        qInfo("%d events: %d deals, %d ticks, %d wins", events, dealsDone, ticks, wins);
        QVERIFY(wins > 0);
        for (const BoxSeen& b : boxes.seen)
            QCOMPARE(b.text, QStringLiteral("PARAB\u00C9NS, vc venceu!!!!"));
    }
};

QTEST_MAIN(GameTest)
#include "tst_game.moc"
