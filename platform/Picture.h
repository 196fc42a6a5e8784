// A picture loaded from a file, as a picture control shows it.
#pragma once

#include "Types.h"

#include <bmp.h>

#include <functional>

namespace vcl {

class TPicture : public TObject {
public:
    TPicture() = default;

    // Reads the file afresh (nothing is cached). The kind of picture follows the
    // extension, in any case: ".bmp" is a Windows bitmap. On success the new picture
    // replaces the old one; on failure the old one stays and the failure is raised.
    // Only the corner that the owner can show is read and kept.
    void LoadFromFile(const String& FileName);

    bool Empty() const { return image_.empty(); }
    // The picture's own size, of which Bitmap() holds the shown corner.
    int Width() const { return static_cast<int>(image_.width()); }
    int Height() const { return static_cast<int>(image_.height()); }
    const bmp::Image& Bitmap() const { return image_; }
    // The file it was last loaded from.
    const String& FileName() const { return fileName_; }

    // Replaces the picture, then tells OnChange.
    void Assign(bmp::Image image, String fileName = {});
    std::function<void()> OnChange;
    // How much of a picture the owner shows; all of it when not set.
    std::function<bmp::Clip()> Visible;

private:
    bmp::Image image_;
    String fileName_;
};

// The picture of a Windows bitmap file, or the failure it raises.
bmp::Image DecodeBitmap(bmp::Source& file, bmp::Clip keep = {});

}  // namespace vcl
