// A picture loaded from a file, as a picture control shows it.
#pragma once

#include "Types.h"

#include <bmp.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace vcl {

class TPicture : public TObject {
public:
    // Files are read up to this size; bytes past it count as missing pixel data.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    TPicture() = default;

    // Reads the file afresh (nothing is cached). The kind of picture follows the
    // extension, in any case: ".bmp" is a Windows bitmap. On success the new picture
    // replaces the old one; on failure the old one stays and the failure is raised.
    void LoadFromFile(const String& FileName);

    bool Empty() const { return image_.empty(); }
    int Width() const { return static_cast<int>(image_.width()); }
    int Height() const { return static_cast<int>(image_.height()); }
    const bmp::Image& Bitmap() const { return image_; }

    // Replaces the picture, then tells OnChange.
    void Assign(bmp::Image image);
    std::function<void()> OnChange;

    // Drops all but the top-left width x height corner, for an owner that never
    // shows more; tells no one.
    void KeepOnly(int width, int height);

private:
    bmp::Image image_;
};

// The picture of a Windows bitmap file held in memory, or the failure it raises.
bmp::Image DecodeBitmapFile(const std::vector<std::uint8_t>& bytes);

}  // namespace vcl
