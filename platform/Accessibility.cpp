/*
 * Derives what a screen reader needs from a form's components: their reading order, the neighbour
 * an arrow key leads to, and a name and description for each picture. Everything is worked out
 * afresh on each call, so moved or reloaded controls need no update here. The neighbour search
 * walks the reading order, which therefore also settles its ties. The pointers returned are the
 * form's own components.
 */
#include "Accessibility.h"

#include "Form.h"

#include <algorithm>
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
    // Tops are compared exactly, so an image one pixel lower is read after the whole row. Controls
    // at the same place keep their component order, as the sorts are stable.
    auto byPlace = [](const TControl* a, const TControl* b) {
        return a->GetTop() != b->GetTop() ? a->GetTop() < b->GetTop() : a->GetLeft() < b->GetLeft();
    };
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
            // Negated, so that moving up also means growing numbers. From a top of 100, a control
            // spanning 40 to 70 becomes -70 to -40 and begins 30 beyond the start's end at -100.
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
        // Touching edges count as beyond along the move but not as overlap across it. The test for
        // `from` itself matters when it has no extent along the move, as it would then lie beyond
        // its own edge.
        if (c == &from || a.begin < start.end || x.end <= side.begin || x.begin >= side.end)
            continue;
        // Strictly less, so the first of equally near controls stays.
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
                // Cards are counted only within the image's own row.
                if (other->GetTop() == image.GetTop())
                    lefts.push_back(other->GetLeft());
            }
    auto rank = [](std::vector<int>& v, int x) {
        std::sort(v.begin(), v.end());
        // Equal values count once: among tops 10, 10, 90, 90 and 170, a top of 90 is row 2. With
        // no owner both lists are empty and the name is row 1, card 1.
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return std::lower_bound(v.begin(), v.end(), x) - v.begin() + 1;
    };
    return u"row " + IntToStr(rank(tops, image.GetTop())) + u", card " + IntToStr(rank(lefts, image.GetLeft()));
}

String AccessibleDescription(const TImage& image) {
    if (image.Picture->Empty())
        return u"empty";
    const String& path = image.Picture->FileName();
    const auto slash = path.find_last_of(u"\\/");
    const String name = slash == String::npos ? path : path.substr(slash + 1);
    // An image whose owner is missing or not a form falls through to the bare file name, as does a
    // file with no entry. Entries are looked up without the folder.
    if (const auto* form = dynamic_cast<const TForm*>(image.Owner())) {
        const auto it = form->PictureDescriptions.find(name);
        if (it != form->PictureDescriptions.end())
            return it->second;
    }
    return name;
}

}  // namespace vcl
