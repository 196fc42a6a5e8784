// Windows bitmap (BMP/DIB) decoder. Plain C++, no toolkit: every read is
// bounds-checked, every size is computed in 64 bits, and nothing is allocated
// before the sizes it depends on have been validated.
//
// The file is read through positioned reads, never whole: an uncompressed
// picture costs only the rows and bytes of the corner that is kept, a
// run-length encoded one is streamed through a small fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace bmp {

enum class Status {
    Ok,          // decoded; a file of zero bytes gives an empty image
    StreamRead,  // the file ends inside its file header, information header,
                 // colour masks or colour table
    NotValid,    // not a bitmap, or a header that makes no sense
};

// Why a file was refused, within its Status.
enum class Reason {
    None,  // not refused
    // StreamRead: the file ends inside...
    ShortFileHeader,  // ...its 14-byte file header
    ShortInfoHeader,  // ...its information header or that header's size
    ShortMasks,       // ...its colour masks
    ShortPalette,     // ...its colour table
    // NotValid:
    Signature,          // it does not begin with B M
    HeaderSize,         // an information header of no known size
    Planes,             // a plane count other than 1
    Size,               // no width, or no height
    BitCount,           // not 1, 2, 4, 8, 16, 24 or 32 bits a pixel
    Compression,        // a compression this decoder has not (JPEG, PNG, Huffman, ...)
    CompressionDepth,   // a compression that does not go with its depth
    TopDownCompressed,  // a run-length picture stored top-down
    Masks,              // a colour mask that is not one run of bits
};

// Where the bytes of a file come from.
class Source {
public:
    virtual ~Source() = default;
    // Copies up to n bytes from the offset into dst and returns how many; fewer
    // only where the file ends. May throw; the decoder lets it pass.
    virtual std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
    // The whole file, where it lies in memory already: then it is read in place.
    virtual const std::uint8_t* data() const { return nullptr; }
    virtual std::uint64_t size() const { return 0; }
};

class MemorySource final : public Source {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;
    const std::uint8_t* data() const override { return data_; }
    std::uint64_t size() const override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The part of a picture that is kept: its top-left corner of at most this size.
// The default keeps the whole picture.
struct Clip {
    std::uint32_t width = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t height = std::numeric_limits<std::uint32_t>::max();
};

// A picture of its declared size, of which the top-left corner is stored:
// top-down rows of 0xFFRRGGBB pixels, always opaque.
class Image {
public:
    Image() = default;
    // Throws std::bad_alloc when the stored corner cannot be held.
    Image(std::uint32_t width, std::uint32_t height, std::uint32_t storedWidth, std::uint32_t storedHeight);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t storedWidth() const { return storedWidth_; }
    std::uint32_t storedHeight() const { return storedHeight_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    std::uint32_t* row(std::uint32_t y) { return pixels_.get() + std::size_t{y} * storedWidth_; }
    const std::uint32_t* row(std::uint32_t y) const { return pixels_.get() + std::size_t{y} * storedWidth_; }
    const std::uint32_t* data() const { return pixels_.get(); }
    // A stored pixel: x < storedWidth(), y < storedHeight().
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return row(y)[x]; }

private:
    struct Free {
        void operator()(std::uint32_t* p) const;
    };
    std::uint32_t width_ = 0, height_ = 0;
    std::uint32_t storedWidth_ = 0, storedHeight_ = 0;
    std::unique_ptr<std::uint32_t[], Free> pixels_;  // not initialised: decoders write every pixel once
};

struct Result {
    Status status = Status::Ok;
    Reason reason = Reason::None;
    Image image;
};

// Decodes a file, keeping the corner that `keep` allows. Pixels that the file
// does not hold are black. Throws std::bad_alloc when the kept corner cannot be
// held (only a whole-picture decode of a huge picture asks for that much).
Result decode(Source& file, Clip keep = {});
Result decode(const std::uint8_t* data, std::size_t size, Clip keep = {});

}  // namespace bmp
