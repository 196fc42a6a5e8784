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

String AccessibleName(const TImage& image) {
    std::vector<int> tops, lefts;
    if (const TComponent* form = image.Owner())
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (const auto* other = dynamic_cast<const TImage*>(form->Components(i))) {
                tops.push_back(other->GetTop());
                if (other->GetTop() == image.GetTop())
                    lefts.push_back(other->GetLeft());
            }
    auto rank = [](std::vector<int>& v, int x) {
        std::sort(v.begin(), v.end());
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
    if (const auto* form = dynamic_cast<const TForm*>(image.Owner())) {
        const auto it = form->PictureDescriptions.find(name);
        if (it != form->PictureDescriptions.end())
            return it->second;
    }
    return name;
}

}  // namespace vcl
