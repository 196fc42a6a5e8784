// libFuzzer target for the bitmap decoder. Whatever the bytes, the decoder
// must give an error or an opaque picture of the size it reports, the same
// whether the file lies in memory or is read through small positioned reads,
// and the corner a clipped decode keeps must equal the whole picture's corner.
// Any declared size is decoded clipped; the whole picture only where it is
// small enough to afford, so big declared sizes cost no more than small ones.
#include <bmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The same bytes, but read as a file is: in pieces, never in place.
class PieceByPiece final : public bmp::Source {
public:
    PieceByPiece(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        if (offset >= size_)
            return 0;
        const std::size_t got = std::min<std::uint64_t>(n, size_ - offset);
        std::memcpy(dst, data_ + offset, got);
        return got;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

constexpr std::uint64_t kWholeLimit = std::uint64_t{1} << 20;  // pixels

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool isShort(bmp::Reason r) {
    return r == bmp::Reason::ShortFileHeader || r == bmp::Reason::ShortInfoHeader || r == bmp::Reason::ShortMasks ||
           r == bmp::Reason::ShortPalette;
}

void checkOpaque(const bmp::Image& img) {
    for (std::uint32_t y = 0; y < img.storedHeight(); ++y)
        for (std::uint32_t x = 0; x < img.storedWidth(); ++x)
            check(img.pixel(x, y) >> 24 == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A clip of its own for each input, from its last byte: from 1 x 1 up past a card.
    const std::uint8_t k = size ? data[size - 1] : 0;
    const bmp::Clip clip{1u + k % 131u, 1u + (k * 7u) % 137u};

    const bmp::Result clipped = bmp::decode(data, size, clip);
    PieceByPiece file(data, size);
    const bmp::Result streamed = bmp::decode(file, clip);
    check(clipped.status == streamed.status && clipped.reason == streamed.reason);
    // Every refusal says why, and its reason belongs to its status.
    check((clipped.status == bmp::Status::Ok) == (clipped.reason == bmp::Reason::None));
    check((clipped.status == bmp::Status::StreamRead) == isShort(clipped.reason));
    if (clipped.status != bmp::Status::Ok)
        return 0;
    const bmp::Image& c = clipped.image;
    check(c.width() == streamed.image.width() && c.height() == streamed.image.height());
    if (c.empty())
        return 0;
    check(c.storedWidth() == std::min(clip.width, c.width()));
    check(c.storedHeight() == std::min(clip.height, c.height()));
    for (std::uint32_t y = 0; y < c.storedHeight(); ++y)
        check(std::memcmp(c.row(y), streamed.image.row(y), std::size_t{c.storedWidth()} * 4) == 0);
    checkOpaque(c);

    if (std::uint64_t{c.width()} * c.height() > kWholeLimit)
        return 0;
    const bmp::Result whole = bmp::decode(data, size);
    check(whole.status == bmp::Status::Ok);
    check(whole.image.storedWidth() == c.width() && whole.image.storedHeight() == c.height());
    for (std::uint32_t y = 0; y < c.storedHeight(); ++y)
        check(std::memcmp(c.row(y), whole.image.row(y), std::size_t{c.storedWidth()} * 4) == 0);
    checkOpaque(whole.image);
    return 0;
}
