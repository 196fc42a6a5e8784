/*
 * Names a form's controls, puts them in reading order, and finds and reports what an event changed
 * in its pictures. A table holds, for each followed image, the description and flags last told.
 * TellChanges compares these with the image's present state, updates them, and has
 * AccessibleAnnouncement turn the differences into one text for each form. `handled` points at the
 * innermost HandledEvent, which gives the sender and whether a timer fired. The table keeps bare
 * pointers, so an image is followed when made and forgotten before it goes.
 */
#include "Accessibility.h"

#include "Form.h"
#include "Internal.h"
#include "TestHooks.h"
#include "Timer.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vcl {

std::vector<TControl*> AccessibleChildren(const TForm& form) {
    std::vector<TControl*> panels, images, buttons;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent* c = form.Components(i);
        if (auto* p = dynamic_cast<TPanel*>(c))
            panels.push_back(p);
        else if (auto* im = dynamic_cast<TImage*>(c))
            images.push_back(im);
        else if (auto* b = dynamic_cast<TButton*>(c))
            buttons.push_back(b);
    }
    auto byPlace = [](const TControl* a, const TControl* b) {
        return a->GetTop() != b->GetTop() ? a->GetTop() < b->GetTop() : a->GetLeft() < b->GetLeft();
    };
    // Stable sorts keep images at the same place, or buttons with equal TabOrder, in the order
    // they were created, so repeated calls agree.
    std::stable_sort(panels.begin(), panels.end(), byPlace);
    std::stable_sort(images.begin(), images.end(), byPlace);
    std::stable_sort(buttons.begin(), buttons.end(), [](const TControl* a, const TControl* b) {
        return static_cast<const TButton*>(a)->TabOrder < static_cast<const TButton*>(b)->TabOrder;
    });
    std::vector<TControl*> all = panels;
    all.insert(all.end(), images.begin(), images.end());
    all.insert(all.end(), buttons.begin(), buttons.end());
    return all;
}

TControl* AccessibleNeighbour(const TForm& form, const TControl& from, AccessibleDirection direction) {
    struct Span {
        int begin, end;
    };
    // Along the move and across it, in the direction's own sense: what lies
    // beyond `from` begins at or after its end along.
    auto along = [direction](const TControl& c) -> Span {
        switch (direction) {
        case AccessibleDirection::Down:
            return {c.GetTop(), c.GetTop() + c.GetHeight()};
        case AccessibleDirection::Up:
            // Negated and swapped, so that positions grow upwards: with `from` at top 100 and
            // height 50 the span is -150 to -100, and a control from 0 to 50 gives -50 to 0, which
            // begins past -100 with a gap of 50.
            return {-(c.GetTop() + c.GetHeight()), -c.GetTop()};
        case AccessibleDirection::Right:
            return {c.GetLeft(), c.GetLeft() + c.GetWidth()};
        case AccessibleDirection::Left:
            break;
        }
        return {-(c.GetLeft() + c.GetWidth()), -c.GetLeft()};
    };
    auto across = [direction](const TControl& c) -> Span {
        if (direction == AccessibleDirection::Up || direction == AccessibleDirection::Down)
            return {c.GetLeft(), c.GetLeft() + c.GetWidth()};
        return {c.GetTop(), c.GetTop() + c.GetHeight()};
    };
    const Span start = along(from), side = across(from);
    TControl* best = nullptr;
    int bestGap = 0;
    for (TControl* c : AccessibleChildren(form)) {
        const Span a = along(*c), x = across(*c);
        // Edges that only touch count as beyond along the move but not as overlap across it:
        // moving down from a control that spans 0 to 105 across, one that starts at 105 is left
        // out.
        if (c == &from || a.begin < start.end || x.end <= side.begin || x.begin >= side.end)
            continue;
        if (!best || a.begin - start.end < bestGap) {
            best = c;
            bestGap = a.begin - start.end;
        }
    }
    return best;
}

String AccessibleName(const TImage& image) {
    std::vector<int> tops, lefts;
    if (const TComponent* form = image.Owner())
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (const auto* other = dynamic_cast<const TImage*>(form->Components(i))) {
                tops.push_back(other->GetTop());
                // Only an exactly equal Top makes a row; a picture one pixel lower starts a row of
                // its own.
                if (other->GetTop() == image.GetTop())
                    lefts.push_back(other->GetLeft());
            }
    // One-based place among the distinct values: tops 10, 10 and 120 shrink to 10 and 120, so 120
    // is row 2. An image without an owner leaves both lists empty and gets row 1, card 1.
    auto rank = [](std::vector<int>& v, int x) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return std::lower_bound(v.begin(), v.end(), x) - v.begin() + 1;
    };
    return u"row " + IntToStr(rank(tops, image.GetTop())) + u", card " + IntToStr(rank(lefts, image.GetLeft()));
}

bool AccessibleInPlay(const TImage& image) { return image.Tag != 0; }

bool AccessibleFound(const TImage& image) { return image.Tag == 0 && !image.Picture->Empty(); }

String AccessibleDescription(const TImage& image) {
    if (image.Picture->Empty())
        return u"empty";
    const String& path = image.Picture->FileName();
    const auto slash = path.find_last_of(u"\\/");
    const String file = slash == String::npos ? path : path.substr(slash + 1);
    // With no dot, find_last_of returns npos and substr keeps the whole name.
    String shown = file.substr(0, file.find_last_of(u'.'));
    if (const auto* form = dynamic_cast<const TForm*>(image.Owner())) {
        const auto it = form->PictureDescriptions.find(file);
        if (it != form->PictureDescriptions.end())
            shown = it->second;
    }
    return AccessibleFound(image) ? shown + u", found" : shown;
}

String AccessibleAnnouncement(const std::vector<AccessibleNews>& cards, bool tick) {
    if (cards.empty())
        return {};
    const auto loaded = [](const AccessibleNews& c) { return c.loaded; };
    // all_of holds for an empty list, so the return above must come first; it also guarantees that
    // front() exists.
    if (!tick && std::all_of(cards.begin(), cards.end(), loaded)) {
        const String& shown = cards.front().now;
        const bool alike = std::all_of(cards.begin(), cards.end(), [&](const AccessibleNews& c) { return c.now == shown; });
        return alike ? u"new deal, every card " + shown : u"new deal";
    }
    // The clicked image goes first if its click loaded it, even when its description is unchanged;
    // the second loop leaves it out so that it is not told twice.
    std::vector<const AccessibleNews*> told;
    for (const AccessibleNews& c : cards)
        if (c.clicked && c.loaded)
            told.push_back(&c);
    for (const AccessibleNews& c : cards)
        if (c.was != c.now && !(c.clicked && c.loaded))
            told.push_back(&c);
    // Grouped by what they show, each group where its first card is.
    String text;
    std::vector<bool> done(told.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        if (done[i])
            continue;
        std::vector<const String*> names;
        // Starting at i puts the card itself in its group, so `names` is never empty. Cards A, B
        // and C showing x, y and x give "A and C: x. B: y".
        for (std::size_t j = i; j < told.size(); ++j)
            if (!done[j] && told[j]->now == told[i]->now) {
                done[j] = true;
                names.push_back(&told[j]->name);
            }
        if (!text.empty())
            text += u". ";
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (n > 0)
                text += n + 1 == names.size() ? u" and " : u", ";
            text += *names[n];
        }
        text += u": " + told[i]->now;
    }
    return text;
}

namespace detail {
namespace {

// What assistive technology was last told of a picture control, and whether a
// picture has been loaded into it since.
struct Told {
    const TImage* image;
    String description;
    bool found, inPlay, loaded;
};

// Never freed: a picture control may go after the program's statics do.
std::vector<Told>& followed() {
    static auto* const all = new std::vector<Told>;
    return *all;
}

Told* toldOf(const TImage& image) {
    for (Told& t : followed())
        if (t.image == &image)
            return &t;
    return nullptr;
}

const HandledEvent* handled = nullptr;  // the innermost event being handled
bool loadedOutside = false;              // a picture loaded outside any event, not told yet

std::function<void(const TImage&, const AccessibleChanges&)> watchChanges;
std::function<void(const TForm&, const String&)> watchAnnouncements;

}  // namespace

void WatchAccessibility(std::function<void(const TImage&, const AccessibleChanges&)> changed,
                        std::function<void(const TForm&, const String&)> announced) {
    watchChanges = std::move(changed);
    watchAnnouncements = std::move(announced);
}

// Events nest: each keeps the one it interrupts and the destructor puts that back, so they must
// end in reverse order, as local objects do. A null sender is no tick.
HandledEvent::HandledEvent(const TObject* sender) noexcept
    : outer_(handled), sender_(sender), tick_(dynamic_cast<const TTimer*>(sender) != nullptr) {
    handled = this;
}
HandledEvent::~HandledEvent() { handled = outer_; }

// The present state is entered as already told, so making an image is not news.
void FollowImage(const TImage& image) {
    followed().push_back({&image, AccessibleDescription(image), AccessibleFound(image), AccessibleInPlay(image), false});
}

void ForgetImage(const TImage& image) {
    auto& all = followed();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Told& t) { return t.image == &image; }), all.end());
}

void PictureLoaded(const TImage& image) {
    if (Told* t = toldOf(image))
        t->loaded = true;
    // Within an event, Dispatch calls TellChanges once the handler returns. A load outside one has
    // no such call, so the flag makes the next Dispatch tell it before its own event begins, and
    // it is not taken for the result of that click or tick.
    loadedOutside = loadedOutside || !handled;
}

void TellChangesBeforeEvent() {
    if (loadedOutside)
        TellChanges();
}

// A failure here is dropped, because ShowException calls this first and the error box must still
// appear.
void TellChangesBeforeBox() noexcept {
    try {
        TellChanges();
    } catch (...) {
    }
}

void TellChanges() {
    loadedOutside = false;
    const TObject* sender = handled ? handled->sender_ : nullptr;
    const bool tick = handled && handled->tick_;
    // Forms are gathered first, each once, so the walk over the table is finished before callbacks
    // run that could alter it. Images without a parent are passed over.
    std::vector<TForm*> forms;
    for (const Told& t : followed())
        if (TForm* f = t.image->Parent(); f && std::find(forms.begin(), forms.end(), f) == forms.end())
            forms.push_back(f);
    for (TForm* form : forms) {
        std::vector<AccessibleNews> news;
        for (TControl* c : AccessibleChildren(*form)) {
            auto* image = dynamic_cast<TImage*>(c);
            Told* t = image ? toldOf(*image) : nullptr;
            if (!t)
                continue;
            AccessibleNews n{{}, t->description, AccessibleDescription(*image), t->loaded, sender == image};
            if (n.now != n.was || n.clicked)  // named only where it may be told
                n.name = AccessibleName(*image);
            // Taken before the entry is overwritten. A flag can change alone: on an empty picture,
            // a Tag going from 0 to 1 changes only inPlay.
            const AccessibleChanges what{n.now != n.was, AccessibleFound(*image) != t->found,
                                         AccessibleInPlay(*image) != t->inPlay};
            *t = {image, n.now, AccessibleFound(*image), AccessibleInPlay(*image), false};
            // The entry is already up to date and `t` is not used from here on, so a callback that
            // tells changes again does not repeat this one.
            if (what.description || what.found || what.inPlay) {
                if (watchChanges)
                    watchChanges(*image, what);
                TellChanged(*image, what);
            }
            // Unchanged images are passed on too, since a deal is recognised only by every image
            // having been loaded.
            news.push_back(std::move(n));
        }
        if (const String text = AccessibleAnnouncement(news, tick); !text.empty()) {
            if (watchAnnouncements)
                watchAnnouncements(*form, text);
            Announce(*form, text);
        }
    }
}

}  // namespace detail
}  // namespace vcl
