// Windows bitmap (BMP/DIB) decoder and a small 24-bit encoder.
// Plain C++, no toolkit: every read is bounds-checked and nothing is allocated
// before the sizes it depends on have been validated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bmp {

// Output limits. A picture may hold at most kMaxPixels pixels (256 MiB of
// 32-bit output); a larger one is refused before anything is allocated.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

enum class Status {
    Ok,          // decoded; a file of zero bytes gives an empty image
    StreamRead,  // the file ends inside its file header, information header,
                 // colour masks or colour table
    NotValid,    // not a bitmap, or a header that makes no sense
    TooLarge,    // more than kMaxPixels pixels
};

// Top-down rows of 0xFFRRGGBB pixels, always opaque.
class Image {
public:
    Image() = default;
    Image(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::uint32_t* row(std::uint32_t y) { return pixels_.get() + std::size_t{y} * width_; }
    const std::uint32_t* row(std::uint32_t y) const { return pixels_.get() + std::size_t{y} * width_; }
    const std::uint32_t* data() const { return pixels_.get(); }
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return row(y)[x]; }

    // The top-left w x h corner (clamped to the image).
    Image cropped(std::uint32_t w, std::uint32_t h) const;

private:
    struct Free {
        void operator()(std::uint32_t* p) const;
    };
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::unique_ptr<std::uint32_t[], Free> pixels_;  // not initialised: decoders write every pixel once
};

struct Result {
    Status status = Status::Ok;
    Image image;
};

Result decode(const std::uint8_t* data, std::size_t size);
inline Result decode(const std::vector<std::uint8_t>& file) { return decode(file.data(), file.size()); }

// A bottom-up, uncompressed 24-bit file with a 40-byte header.
std::vector<std::uint8_t> encode24(std::uint32_t width, std::uint32_t height, const std::uint32_t* pixels);

}  // namespace bmp
