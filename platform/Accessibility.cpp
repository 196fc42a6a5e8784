#include "Accessibility.h"

#include "Form.h"

#include <algorithm>
#include <vector>

namespace vcl {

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
