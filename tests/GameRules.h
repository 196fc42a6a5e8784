// The game's rules as cases that the suites of both back ends run on their
// real window with real files: dealing, picks, pairs, the turn-back tick, the
// win message and the failures. A suite gives the cases a Board (its window,
// its way of clicking and looking, its box closer) and reports a Failure.
// Plain C++.
#pragma once

#include "GameState.h"
#include "Pictures.h"

#include "platform/Accessibility.h"
#include "platform/Internal.h"
#include "platform/Random.h"
#include "platform/TestHooks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rules {

using testing::faceColour;
using testing::kBackColour;
using testing::kPictureNames;
using vcl::TImage;

// What a card shows: its face's value, or one of these.
inline constexpr int kBack = 0, kEmpty = -1, kOther = -2;

// A modal box, as the suite saw it before closing it.
struct Box {
    std::string title, text;
    bool errorIcon = false;
    std::vector<std::string> buttons;
    bool centred = false;  // on the screen, by its outer rectangle
};

class Board {
public:
    virtual ~Board() = default;
    virtual TForm1& form() = 0;
    // As the player does it, with the mouse, through the event loop.
    virtual void clickCard(TImage* card) = 0;
    virtual void doubleClickCard(TImage* card) = 0;
    virtual void clickNewGame() = 0;
    // The colour painted in the middle of a card (0xRRGGBB), and the window's.
    virtual std::uint32_t colourOf(TImage* card) = 0;
    virtual std::uint32_t windowColour() = 0;
    // Takes one of kPictureNames out of the picture folder.
    virtual void removePicture(const std::string& name) = 0;
    // The system's reason for a file that is not there.
    virtual std::string missingFileReason() = 0;
    // From now on each box that opens is recorded and, once react has run
    // (while it is still open), closed with its OK button.
    virtual void watchBoxes(std::function<void()> react = {}) = 0;
    virtual std::vector<Box> boxes() = 0;
    // Runs the event loop until done() or the deadline.
    virtual bool waitFor(const std::function<bool()>& done, int ms) = 0;
    // The window system's timer behind Timer1 is running.
    virtual bool timerRunning() = 0;
};

struct Failure {
    std::string what;
    int line;
};

template <class A, class B>
void expectEqual(const A& a, const B& b, const char* what, int line) {
    if (!(a == b)) {
        std::ostringstream s;
        s << what << ": " << a << " is not " << b;
        throw Failure{s.str(), line};
    }
}

#define RULE_CHECK(cond)                                 \
    do {                                                 \
        if (!(cond))                                     \
            throw ::rules::Failure{#cond, __LINE__};     \
    } while (0)
#define RULE_EQ(a, b) ::rules::expectEqual((a), (b), #a " == " #b, __LINE__)

// ---- helpers ------------------------------------------------------------------

inline int shows(Board& b, TImage* card) {
    const std::uint32_t c = b.colourOf(card);
    if (c == kBackColour)
        return kBack;
    for (int v = 1; v <= 6; ++v)
        if (c == faceColour(v))
            return v;
    return c == b.windowColour() ? kEmpty : kOther;
}

// Which picture a card holds, read from the picture itself.
inline int holds(TImage* card) {
    if (card->Picture->Empty())
        return kEmpty;
    const std::uint32_t c = card->Picture->Bitmap().pixel(60, 60) & 0xFFFFFF;
    if (c == kBackColour)
        return kBack;
    for (int v = 1; v <= 6; ++v)
        if (c == faceColour(v))
            return v;
    return kOther;
}

inline TImage* cardWith(int value, TImage* other = nullptr) {
    for (int n = 1; n <= 12; ++n)
        if (Cards[n]->Tag == value && Cards[n] != other)
            return Cards[n];
    return nullptr;
}

// Two cards in play with different values.
inline std::pair<TImage*, TImage*> mismatch() {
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

// A deal, then two cards that differ turned: the turn-back timer runs.
inline std::pair<TImage*, TImage*> dealAndTurnAMismatch(Board& b) {
    b.clickNewGame();
    const auto pair = mismatch();
    b.clickCard(pair.first);
    b.clickCard(pair.second);
    return pair;
}

inline int inPlay() {
    int n = 0;
    for (int i = 1; i <= 12; ++i)
        n += Cards[i]->Tag != 0;
    return n;
}

// The turn-back tick, raised as the running timer raises it, without the
// second's wait, where a case is not about the timing.
inline void tick(Board& b) {
    RULE_CHECK(b.form().Timer1->Enabled);
    RULE_CHECK(b.timerRunning());
    vcl::detail::TimerTick(b.form().Timer1);
}

// Finds every pair of these values, in this order, with mouse clicks.
inline void playToWin(Board& b, std::vector<int> values = {1, 2, 3, 4, 5, 6}) {
    for (int v : values) {
        TImage* x = cardWith(v);
        TImage* y = cardWith(v, x);
        RULE_CHECK(x && y);
        b.clickCard(x);
        b.clickCard(y);
    }
}

inline const std::string kWin = "PARAB\xC3\x89NS, vc venceu!!!!";
inline std::string cannotOpen(Board& b, const std::string& path) {
    return "Cannot open file \"" + path + "\". " + b.missingFileReason() + ".";
}

// ---- the cases -----------------------------------------------------------------

inline void dealGivesSixPairsFaceDown(Board& b) {
    FirstCard = b.form().Image3;  // the deal leaves the picks alone
    SecondCard = b.form().Image4;
    ClickCount = 5;
    MatchCount = 2;
    b.clickNewGame();
    int count[7] = {};
    for (int n = 1; n <= 12; ++n) {
        RULE_CHECK(Cards[n]->Tag >= 1 && Cards[n]->Tag <= 6);
        ++count[Cards[n]->Tag];
        RULE_EQ(shows(b, Cards[n]), kBack);
    }
    for (int v = 1; v <= 6; ++v)
        RULE_EQ(count[v], 2);
    RULE_EQ(ClickCount, 0);
    RULE_EQ(MatchCount, 0);
    RULE_CHECK(FirstCard == b.form().Image3);
    RULE_CHECK(SecondCard == b.form().Image4);
    RULE_CHECK(!b.form().Timer1->Enabled);
}

inline void clicksBeforeAnyDealChangeNothing(Board& b) {
    b.watchBoxes();
    for (int n = 1; n <= 12; ++n)
        b.clickCard(Cards[n]);
    RULE_EQ(ClickCount, 0);
    RULE_CHECK(FirstCard == nullptr);
    for (int n = 1; n <= 12; ++n)
        RULE_EQ(shows(b, Cards[n]), kEmpty);
    RULE_CHECK(b.boxes().empty());
}

inline void dealAfterAFirstPick(Board& b) {
    b.clickNewGame();
    b.clickCard(b.form().Image5);
    RULE_EQ(ClickCount, 1);
    b.clickNewGame();
    RULE_EQ(ClickCount, 0);
    b.clickCard(b.form().Image8);  // again a first pick
    RULE_CHECK(FirstCard == b.form().Image8);
    RULE_CHECK(SecondCard == nullptr);
    RULE_EQ(ClickCount, 1);
    RULE_EQ(shows(b, b.form().Image8), b.form().Image8->Tag);
}

// The deal leaves a running wait alone: its tick still comes and turns down
// every card in play, a first pick made after the deal included.
inline void dealDuringAMismatchWait(Board& b) {
    dealAndTurnAMismatch(b);
    RULE_CHECK(b.form().Timer1->Enabled);
    b.clickNewGame();
    for (int n = 1; n <= 12; ++n)
        RULE_EQ(shows(b, Cards[n]), kBack);
    RULE_CHECK(b.form().Timer1->Enabled);
    b.clickCard(b.form().Image1);
    RULE_EQ(shows(b, b.form().Image1), b.form().Image1->Tag);
    tick(b);
    RULE_CHECK(!b.form().Timer1->Enabled);
    for (int n = 1; n <= 12; ++n)
        RULE_EQ(shows(b, Cards[n]), kBack);
    RULE_CHECK(FirstCard == b.form().Image1);
    RULE_EQ(ClickCount, 1);
}

inline void dealAfterAWonGame(Board& b) {
    b.watchBoxes();
    b.clickNewGame();
    playToWin(b);
    RULE_EQ(b.boxes().size(), 1u);
    b.clickNewGame();
    RULE_EQ(inPlay(), 12);
    RULE_EQ(MatchCount, 0);
    playToWin(b, {3, 1, 6, 2, 5});
    RULE_EQ(b.boxes().size(), 1u);  // not before the sixth new pair
    playToWin(b, {4});
    RULE_EQ(b.boxes().size(), 2u);
}

inline void aPairLeavesPlayFaceUp(Board& b) {
    b.clickNewGame();
    TImage* x = b.form().Image7;
    const int v = x->Tag;
    TImage* y = cardWith(v, x);
    b.clickCard(x);
    RULE_CHECK(FirstCard == x);
    RULE_EQ(ClickCount, 1);
    RULE_EQ(shows(b, x), v);
    b.clickCard(y);
    RULE_CHECK(SecondCard == y);
    RULE_EQ(x->Tag, 0);
    RULE_EQ(y->Tag, 0);
    RULE_EQ(MatchCount, 1);
    RULE_EQ(ClickCount, 2);
    RULE_CHECK(!b.form().Timer1->Enabled);
    b.clickCard(x);  // out of play: ignored
    b.clickCard(y);
    RULE_EQ(ClickCount, 2);
    RULE_CHECK(!b.timerRunning());  // nothing will turn them back
    RULE_EQ(shows(b, x), v);
    RULE_EQ(shows(b, y), v);
}

// Both faces stay until the timer's own tick, about a second later; then every
// card in play is face down and the timer is off.
inline void aMismatchTurnsBackAtTheTick(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    RULE_EQ(ClickCount, 2);
    RULE_EQ(shows(b, x), x->Tag);
    RULE_EQ(shows(b, y), y->Tag);
    RULE_CHECK(b.form().Timer1->Enabled);
    RULE_CHECK(b.waitFor([&] { return !b.form().Timer1->Enabled; }, 5000));
    RULE_EQ(shows(b, x), kBack);
    RULE_EQ(shows(b, y), kBack);
    RULE_EQ(inPlay(), 12);
    RULE_CHECK(!b.timerRunning());  // one tick, then off
}

// A click during the wait is the next first pick at once; the tick turns it
// down with the others, yet it stays the first pick.
inline void aClickDuringTheWaitIsTheNextFirstPick(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* d = nullptr;
    for (int n = 1; n <= 12 && !d; ++n)
        if (Cards[n] != x && Cards[n] != y)
            d = Cards[n];
    b.clickCard(d);
    RULE_CHECK(FirstCard == d);
    RULE_EQ(shows(b, d), d->Tag);
    RULE_EQ(ClickCount, 3);
    tick(b);
    RULE_EQ(shows(b, d), kBack);
    RULE_CHECK(FirstCard == d);
    // Its partner makes a pair with it: the turned-down card keeps its back.
    TImage* partner = cardWith(d->Tag, d);
    const int v = d->Tag;
    b.clickCard(partner);
    RULE_EQ(d->Tag, 0);
    RULE_EQ(partner->Tag, 0);
    RULE_EQ(MatchCount, 1);
    RULE_EQ(shows(b, d), kBack);
    RULE_EQ(shows(b, partner), v);
}

inline void twoClicksDuringTheWaitFormingAPair(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* d = cardWith(y->Tag, y);  // the partner of the second pick, and that card again
    const int v = y->Tag;
    b.clickCard(d);
    b.clickCard(y);
    RULE_EQ(y->Tag, 0);
    RULE_EQ(d->Tag, 0);
    RULE_EQ(MatchCount, 1);
    tick(b);
    RULE_EQ(shows(b, x), kBack);
    RULE_EQ(shows(b, y), v);  // left face up by the pass
    RULE_EQ(shows(b, d), v);
}

// The timer is already on: the second mismatch does not start another wait,
// so the one tick turns all four down and ends it.
inline void twoClicksDuringTheWaitNotFormingAPair(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* c = nullptr;
    TImage* d = nullptr;
    for (int n = 1; n <= 12; ++n) {
        TImage* z = Cards[n];
        if (z == x || z == y)
            continue;
        if (!c)
            c = z;
        else if (!d && z->Tag != c->Tag)
            d = z;
    }
    b.clickCard(c);
    b.clickCard(d);
    RULE_EQ(shows(b, c), c->Tag);
    RULE_EQ(shows(b, d), d->Tag);
    tick(b);
    for (TImage* z : {x, y, c, d})
        RULE_EQ(shows(b, z), kBack);
    RULE_CHECK(!b.timerRunning());
    RULE_EQ(ClickCount, 4);
}

// The first pick clicked again is ignored, face up or turned down.
inline void clickingTheFirstPickAgain(Board& b) {
    b.clickNewGame();
    b.clickCard(b.form().Image2);
    b.clickCard(b.form().Image2);
    RULE_EQ(ClickCount, 1);
    RULE_CHECK(FirstCard == b.form().Image2);
    RULE_CHECK(SecondCard == nullptr);
    RULE_CHECK(b.form().Image2->Tag != 0);
    RULE_EQ(shows(b, b.form().Image2), b.form().Image2->Tag);
    RULE_CHECK(!b.form().Timer1->Enabled);

    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* d = cardWith(x->Tag, x);  // a first pick during the wait...
    b.clickCard(d);
    tick(b);  // ...turned down by the tick
    RULE_EQ(shows(b, d), kBack);
    b.clickCard(d);
    RULE_EQ(shows(b, d), kBack);
    RULE_EQ(ClickCount, 3);
    RULE_EQ(MatchCount, 0);
    RULE_EQ(d->Tag, x->Tag);
    RULE_CHECK(!b.form().Timer1->Enabled);
}

// A double-click is one click: here the second press would have been a new first pick.
inline void aDoubleClickIsOneClick(Board& b) {
    b.clickNewGame();
    auto [x, y] = mismatch();
    b.clickCard(x);
    b.doubleClickCard(y);
    RULE_EQ(ClickCount, 2);
    RULE_CHECK(FirstCard == x);
    RULE_CHECK(SecondCard == y);
}

// The message comes in the reveal that finds the sixth pair, before ClickCount
// is incremented; a tick that falls due meanwhile is handled; the player's
// clicks on the window do not get through.
inline void theWinMessage(Board& b) {
    b.clickNewGame();
    playToWin(b, {1, 2, 3, 4});
    TImage* x1 = cardWith(5);
    TImage* x2 = cardWith(5, x1);
    TImage* y1 = cardWith(6);
    TImage* y2 = cardWith(6, y1);
    b.clickCard(x1);
    b.clickCard(y1);  // a mismatch: the timer runs
    RULE_CHECK(b.form().Timer1->Enabled);
    int countWhileOpen = -1, matchWhileOpen = -1;
    bool tickedWhileOpen = false;
    b.watchBoxes([&] {
        countWhileOpen = ClickCount;
        matchWhileOpen = MatchCount;
        b.clickNewGame();
        tickedWhileOpen = b.waitFor([&] { return !b.form().Timer1->Enabled; }, 5000);
    });
    b.clickCard(x1);
    b.clickCard(x2);
    b.clickCard(y1);
    RULE_CHECK(b.boxes().empty());
    b.clickCard(y2);
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 1u);
    RULE_EQ(seen[0].text, kWin);
    RULE_EQ(seen[0].title, vcl::ToUtf8(vcl::Application->Title()));
    RULE_CHECK(!seen[0].errorIcon);
    RULE_CHECK(seen[0].buttons == std::vector<std::string>{"OK"});
    RULE_CHECK(seen[0].centred);
    RULE_EQ(countWhileOpen, 13);  // 14 reveals, the last not yet counted
    RULE_EQ(matchWhileOpen, 6);
    RULE_CHECK(tickedWhileOpen);
    RULE_EQ(ClickCount, 14);
    RULE_EQ(inPlay(), 0);  // the New Game click did not get through
    for (int n = 1; n <= 12; ++n) {  // every pair keeps its faces
        RULE_CHECK(holds(Cards[n]) >= 1);
        RULE_EQ(shows(b, Cards[n]), holds(Cards[n]));
    }
}

inline void missingBackPictureOnTheFirstDeal(Board& b) {
    b.removePicture("imagem.bmp");
    ClickCount = 3;
    MatchCount = 2;
    b.watchBoxes();
    b.clickNewGame();
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 1u);
    RULE_EQ(seen[0].text, cannotOpen(b, "C:\\imagens\\imagem.bmp"));
    RULE_CHECK(seen[0].errorIcon);
    RULE_EQ(seen[0].title, vcl::ToUtf8(vcl::Application->Title()));
    RULE_CHECK(Cards[1]->Tag >= 1 && Cards[1]->Tag <= 6);  // the first card is in play...
    RULE_EQ(shows(b, Cards[1]), kEmpty);                    // ...showing nothing
    for (int n = 2; n <= 12; ++n)
        RULE_EQ(Cards[n]->Tag, 0);
    RULE_EQ(ClickCount, 3);
    RULE_EQ(MatchCount, 2);
    RULE_CHECK(b.form().Visible());  // and the program goes on
}

inline void missingFaceOnTheFirstPick(Board& b) {
    b.clickNewGame();
    TImage* x = b.form().Image9;
    b.removePicture(kPictureNames[x->Tag]);
    b.watchBoxes();
    b.clickCard(x);
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 1u);
    RULE_EQ(seen[0].text, cannotOpen(b, "C:\\imagens\\" + std::string(kPictureNames[x->Tag])));
    RULE_CHECK(FirstCard == x);
    RULE_EQ(shows(b, x), kBack);
    RULE_EQ(ClickCount, 0);
    TImage* other = nullptr;  // a card whose face is still there
    for (int n = 1; n <= 12 && !other; ++n)
        if (Cards[n]->Tag != x->Tag)
            other = Cards[n];
    b.clickCard(other);  // again a first pick
    RULE_CHECK(FirstCard == other);
    RULE_EQ(ClickCount, 1);
}

inline void missingFaceOnTheSecondPick(Board& b) {
    b.clickNewGame();
    auto [x, y] = mismatch();
    b.clickCard(x);
    b.removePicture(kPictureNames[y->Tag]);
    b.watchBoxes();
    b.clickCard(y);
    RULE_EQ(b.boxes().size(), 1u);
    RULE_CHECK(SecondCard == y);
    RULE_EQ(shows(b, y), kBack);
    RULE_CHECK(!b.form().Timer1->Enabled);  // no comparison was made
    RULE_EQ(ClickCount, 1);
    b.clickCard(cardWith(x->Tag, x));  // again a second pick, against the same first
    RULE_EQ(MatchCount, 1);
    RULE_EQ(ClickCount, 2);
}

// One error box for the mismatch, not one a second: the pass stops the timer.
inline void theTurnBackPassFails(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    b.removePicture("imagem.bmp");
    b.watchBoxes();
    tick(b);
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 1u);
    RULE_EQ(seen[0].text, cannotOpen(b, "C:\\imagens\\imagem.bmp"));
    RULE_CHECK(!b.form().Timer1->Enabled);
    RULE_CHECK(!b.timerRunning());  // no second box a second later
    RULE_EQ(shows(b, x), x->Tag);   // the failing card and those after it keep their pictures
    RULE_EQ(shows(b, y), y->Tag);
}

inline void theTimerCannotStart(Board& b) {
    b.clickNewGame();
    auto [x, y] = mismatch();
    b.clickCard(x);
    vcl::detail::SetTimerStartsFail(true);
    b.watchBoxes();
    b.clickCard(y);
    vcl::detail::SetTimerStartsFail(false);
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 1u);
    RULE_EQ(seen[0].text, std::string("Not enough timers available."));
    RULE_EQ(shows(b, y), y->Tag);  // the second face stays shown
    RULE_EQ(ClickCount, 1);        // neither the win test nor the increment ran
    RULE_CHECK(!b.form().Timer1->Enabled);
    TImage* c = nullptr;
    for (int n = 1; n <= 12 && !c; ++n)
        if (Cards[n] != x && Cards[n] != y && Cards[n]->Tag != x->Tag)
            c = Cards[n];
    b.clickCard(c);  // again a second pick against the same first
    RULE_CHECK(SecondCard == c);
    RULE_EQ(ClickCount, 2);
    RULE_CHECK(b.form().Timer1->Enabled);
}

// A won game, then a deal that fails: MatchCount stays 6, so every reveal
// that completes shows the win message again.
inline void aWonGameThenAFailedDeal(Board& b) {
    b.watchBoxes();
    b.clickNewGame();
    playToWin(b);
    RULE_EQ(b.boxes().size(), 1u);
    b.removePicture("imagem.bmp");
    b.clickNewGame();
    RULE_EQ(b.boxes().size(), 2u);  // the error box
    RULE_EQ(MatchCount, 6);
    RULE_EQ(inPlay(), 1);
    b.clickCard(Cards[1]);
    const std::vector<Box> seen = b.boxes();
    RULE_EQ(seen.size(), 3u);
    RULE_EQ(seen[2].text, kWin);
    RULE_EQ(shows(b, Cards[1]), Cards[1]->Tag);
}

// A tick that falls due while an error box is open is handled.
inline void aTickWhileTheErrorBoxIsOpen(Board& b) {
    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* c = cardWith(x->Tag, x);
    b.removePicture(kPictureNames[c->Tag]);
    bool turnedBackWhileOpen = false;
    b.watchBoxes([&] {
        turnedBackWhileOpen = b.waitFor([&] { return !b.form().Timer1->Enabled; }, 5000) && holds(x) == kBack &&
                              holds(y) == kBack;
    });
    b.clickCard(c);
    RULE_EQ(b.boxes().size(), 1u);
    RULE_CHECK(turnedBackWhileOpen);
}

// ---- what assistive technology is told ---------------------------------------

// What the shared code tells the back end while it lives: each card's
// changes, and what is said of each event.
class Told {
public:
    struct Change {
        const TImage* card;
        vcl::detail::AccessibleChanges what;
    };
    Told() {
        vcl::detail::WatchAccessibility(
            [this](const TImage& card, const vcl::detail::AccessibleChanges& what) { changes.push_back({&card, what}); },
            [this](const vcl::TForm&, const vcl::String& text) { said.push_back(vcl::ToUtf8(text)); });
    }
    ~Told() { vcl::detail::WatchAccessibility({}, {}); }
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;
    void clear() {
        changes.clear();
        said.clear();
    }
    // These cards told changed, once each, and no other: each its description,
    // and its found state and whether it is in play as given.
    void expect(std::vector<const TImage*> cards, bool found, bool inPlay, int line) const {
        std::vector<const TImage*> told;
        for (const Change& c : changes) {
            told.push_back(c.card);
            if (!c.what.description || c.what.found != found || c.what.inPlay != inPlay)
                throw Failure{"the changes told of " + name(c.card) + " are not those expected", line};
        }
        std::sort(told.begin(), told.end());
        std::sort(cards.begin(), cards.end());
        if (told != cards)
            throw Failure{std::to_string(told.size()) + " cards told changed, not the " + std::to_string(cards.size()) +
                              " that changed",
                          line};
    }
    static std::string name(const TImage* card) { return vcl::ToUtf8(vcl::AccessibleName(*card)); }

    std::vector<Change> changes;
    std::vector<std::string> said;
};

inline std::string face(int v) { return "images (" + std::to_string(v) + ")"; }
// Two cards' names joined in reading order.
inline std::string inReadingOrder(const TImage* a, const TImage* b) {
    const std::vector<vcl::TControl*> order = vcl::AccessibleChildren(*a->Parent());
    const auto at = [&](const TImage* c) { return std::find(order.begin(), order.end(), c) - order.begin(); };
    return at(a) < at(b) ? Told::name(a) + " and " + Told::name(b) : Told::name(b) + " and " + Told::name(a);
}
inline std::vector<const TImage*> allCards() {
    std::vector<const TImage*> all;
    for (int n = 1; n <= 12; ++n)
        all.push_back(Cards[n]);
    return all;
}
using Said = std::vector<std::string>;

// A deal, each face as it turns, the two cards turned back and a pair are
// told as they happen; only the cards that changed are told changed.
inline void eachTurnIsToldAsItHappens(Board& b) {
    Told told;
    b.clickNewGame();
    RULE_CHECK(told.said == Said{"new deal, every card face down"});
    told.expect(allCards(), false, true, __LINE__);
    auto [x, y] = mismatch();
    const int v = x->Tag;
    told.clear();
    b.clickCard(x);
    RULE_CHECK(told.said == Said{Told::name(x) + ": " + face(v)});
    told.expect({x}, false, false, __LINE__);
    told.clear();
    b.clickCard(y);
    RULE_CHECK(told.said == Said{Told::name(y) + ": " + face(y->Tag)});
    told.expect({y}, false, false, __LINE__);
    told.clear();
    tick(b);  // ten cards in play are given the back picture again: only two turn
    RULE_CHECK(told.said == Said{inReadingOrder(x, y) + ": face down"});
    told.expect({x, y}, false, false, __LINE__);
    TImage* partner = cardWith(v, x);
    b.clickCard(x);
    told.clear();
    b.clickCard(partner);
    RULE_CHECK(told.said == Said{Told::name(partner) + " and " + Told::name(x) + ": " + face(v) + ", found"});
    told.expect({x, partner}, true, true, __LINE__);
    told.clear();
    b.clickCard(x);  // found: a click changes nothing, and nothing is told
    RULE_CHECK(told.said.empty());
    RULE_CHECK(told.changes.empty());
}

// The sixth pair is told before the win box; a deal after it brings every
// card back into play; a deal that changes nothing shown is told all the same.
inline void aWonGameAndTheDealsAfterIt(Board& b) {
    Told told;
    Said saidBeforeTheBox;
    b.watchBoxes([&] { saidBeforeTheBox = told.said; });
    b.clickNewGame();
    TImage* last = cardWith(6);
    TImage* partner = cardWith(6, last);
    playToWin(b, {1, 2, 3, 4, 5});
    b.clickCard(last);
    b.clickCard(partner);
    RULE_EQ(b.boxes().size(), 1u);
    RULE_CHECK(!saidBeforeTheBox.empty());
    RULE_EQ(saidBeforeTheBox.back(), Told::name(partner) + " and " + Told::name(last) + ": " + face(6) + ", found");
    for (int n = 1; n <= 12; ++n)
        RULE_CHECK(vcl::AccessibleFound(*Cards[n]));
    told.clear();
    b.clickNewGame();
    RULE_CHECK(told.said == Said{"new deal, every card face down"});
    told.expect(allCards(), true, true, __LINE__);
    told.clear();
    b.clickNewGame();
    RULE_CHECK(told.said == Said{"new deal, every card face down"});
    RULE_CHECK(told.changes.empty());
}

// A card clicked while it shows its face (a first pick during the wait) is
// told again; a tick that finds every card face down already tells nothing.
inline void aFaceShownAgainIsToldAndAnIdleTickIsNot(Board& b) {
    Told told;
    auto [x, y] = dealAndTurnAMismatch(b);
    told.clear();
    b.clickCard(y);
    RULE_CHECK(told.said == Said{Told::name(y) + ": " + face(y->Tag)});
    RULE_CHECK(told.changes.empty());
    b.clickNewGame();
    told.clear();
    tick(b);
    RULE_CHECK(told.said.empty());
    RULE_CHECK(told.changes.empty());
}

// A first pick turned down by the tick, then paired, is found face down: the
// two are told apart.
inline void aPairFoundFaceDownIsToldSo(Board& b) {
    Told told;
    auto [x, y] = dealAndTurnAMismatch(b);
    TImage* d = nullptr;
    for (int n = 1; n <= 12 && !d; ++n)
        if (Cards[n] != x && Cards[n] != y && Cards[n]->Tag != x->Tag && Cards[n]->Tag != y->Tag)
            d = Cards[n];
    b.clickCard(d);
    told.clear();
    tick(b);
    const std::vector<vcl::TControl*> order = vcl::AccessibleChildren(b.form());
    std::vector<const TImage*> down{x, y, d};
    std::sort(down.begin(), down.end(), [&](const TImage* p, const TImage* q) {
        return std::find(order.begin(), order.end(), p) < std::find(order.begin(), order.end(), q);
    });
    RULE_CHECK(told.said ==
               Said{Told::name(down[0]) + ", " + Told::name(down[1]) + " and " + Told::name(down[2]) + ": face down"});
    TImage* partner = cardWith(d->Tag, d);
    const int v = d->Tag;
    told.clear();
    b.clickCard(partner);
    RULE_CHECK(told.said ==
               Said{Told::name(partner) + ": " + face(v) + ", found. " + Told::name(d) + ": face down, found"});
    told.expect({d, partner}, true, true, __LINE__);
}

// What a handler changed before it failed is told before the error box.
inline void aFailureIsToldAfterWhatChangedBeforeIt(Board& b) {
    Told told;
    Said saidBeforeTheBox;
    b.watchBoxes([&] { saidBeforeTheBox = told.said; });
    b.clickNewGame();
    auto [x, y] = mismatch();
    b.clickCard(x);
    vcl::detail::SetTimerStartsFail(true);
    told.clear();
    b.clickCard(y);  // its face loads, then the timer fails
    vcl::detail::SetTimerStartsFail(false);
    RULE_EQ(b.boxes().size(), 1u);
    RULE_CHECK(saidBeforeTheBox == Said{Told::name(y) + ": " + face(y->Tag)});
    b.removePicture(kPictureNames[y->Tag]);
    told.clear();
    saidBeforeTheBox.clear();
    b.clickCard(y);  // a second pick again, whose face is gone: nothing changes
    RULE_EQ(b.boxes().size(), 2u);
    RULE_CHECK(told.said.empty());
    RULE_CHECK(told.changes.empty());
}

// Thousands of random clicks, deals and ticks; after each, the state must be
// one that the game allows.
inline void soak(Board& b, int events) {
    vcl::SetRandSeed(99);
    std::uint32_t r = 4242;  // a small generator of the test's own
    auto next = [&r](std::uint32_t bound) {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % bound;
    };
    b.watchBoxes();
    b.clickNewGame();
    // What assistive technology last heard of each card, to hold each event's
    // changes told against the changes made.
    struct Heard {
        vcl::String description;
        bool found, inPlay;
    };
    const auto heard = [](const TImage* c) {
        return Heard{vcl::AccessibleDescription(*c), vcl::AccessibleFound(*c), vcl::AccessibleInPlay(*c)};
    };
    std::vector<Heard> last;
    for (int n = 1; n <= 12; ++n)
        last.push_back(heard(Cards[n]));
    Told told;
    for (int e = 0; e < events; ++e) {
        told.clear();
        const std::uint32_t roll = next(100);
        if (roll < 2) {
            b.clickNewGame();
        } else if (roll < 12) {
            if (b.form().Timer1->Enabled)
                vcl::detail::TimerTick(b.form().Timer1);
        } else {
            b.clickCard(Cards[int(next(12)) + 1]);
        }
        // Each value in play lies on two cards or none; pairs leave together.
        int count[7] = {};
        for (int n = 1; n <= 12; ++n) {
            const int v = Cards[n]->Tag;
            RULE_CHECK(v >= 0 && v <= 6);
            ++count[v];
            const int pic = holds(Cards[n]);
            if (v != 0)
                RULE_CHECK(pic == kBack || pic == v);
            else
                RULE_CHECK(pic == kBack || (pic >= 1 && pic <= 6));
            if (v != 0 && !b.form().Timer1->Enabled && ClickCount % 2 == 0)
                RULE_EQ(pic, kBack);  // no turn open and no wait: every card in play is face down
        }
        for (int v = 1; v <= 6; ++v)
            RULE_CHECK(count[v] == 0 || count[v] == 2);
        RULE_EQ(MatchCount, (12 - inPlay()) / 2);
        // Every card that changed is told changed, once, with what changed; no other.
        bool described = false;
        std::size_t changedCards = 0;
        for (int n = 1; n <= 12; ++n) {
            const Heard now = heard(Cards[n]), was = last[std::size_t(n - 1)];
            const auto c = std::find_if(told.changes.begin(), told.changes.end(),
                                        [&](const Told::Change& t) { return t.card == Cards[n]; });
            const bool changed = now.description != was.description || now.found != was.found || now.inPlay != was.inPlay;
            RULE_EQ(c != told.changes.end(), changed);
            changedCards += changed;
            if (c != told.changes.end()) {
                RULE_EQ(c->what.description, now.description != was.description);
                RULE_EQ(c->what.found, now.found != was.found);
                RULE_EQ(c->what.inPlay, now.inPlay != was.inPlay);
            }
            described = described || now.description != was.description;
            last[std::size_t(n - 1)] = now;
        }
        RULE_EQ(told.changes.size(), changedCards);
        RULE_CHECK(!described || !told.said.empty());  // a change shown is said
    }
    const std::vector<Box> seen = b.boxes();
    RULE_CHECK(!seen.empty());  // won at least once
    for (const Box& box : seen)
        RULE_EQ(box.text, kWin);
}

struct Case {
    const char* name;
    void (*run)(Board&);
};

// Every case, for a suite to run one by one on a fresh window each.
inline const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a deal gives six pairs, face down", dealGivesSixPairsFaceDown},
        {"clicks before any deal change nothing", clicksBeforeAnyDealChangeNothing},
        {"a deal after a first pick", dealAfterAFirstPick},
        {"a deal during a mismatch's wait", dealDuringAMismatchWait},
        {"a deal after a won game", dealAfterAWonGame},
        {"a pair leaves play face up", aPairLeavesPlayFaceUp},
        {"a mismatch turns back at the tick", aMismatchTurnsBackAtTheTick},
        {"a click during the wait is the next first pick", aClickDuringTheWaitIsTheNextFirstPick},
        {"two clicks during the wait forming a pair", twoClicksDuringTheWaitFormingAPair},
        {"two clicks during the wait not forming a pair", twoClicksDuringTheWaitNotFormingAPair},
        {"clicking the first pick again", clickingTheFirstPickAgain},
        {"a double-click is one click", aDoubleClickIsOneClick},
        {"the win message", theWinMessage},
        {"a missing back picture on the first deal", missingBackPictureOnTheFirstDeal},
        {"a missing face on the first pick", missingFaceOnTheFirstPick},
        {"a missing face on the second pick", missingFaceOnTheSecondPick},
        {"the turn-back pass fails", theTurnBackPassFails},
        {"the timer cannot start", theTimerCannotStart},
        {"a won game, then a failed deal", aWonGameThenAFailedDeal},
        {"a tick while the error box is open", aTickWhileTheErrorBoxIsOpen},
        {"each turn is told as it happens", eachTurnIsToldAsItHappens},
        {"a won game and the deals after it, as told", aWonGameAndTheDealsAfterIt},
        {"a face shown again is told, an idle tick is not", aFaceShownAgainIsToldAndAnIdleTickIsNot},
        {"a pair found face down is told so", aPairFoundFaceDownIsToldSo},
        {"a failure is told after what changed before it", aFailureIsToldAfterWhatChangedBeforeIt},
    };
    return all;
}

}  // namespace rules
