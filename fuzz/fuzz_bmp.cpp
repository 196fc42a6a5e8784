// libFuzzer target for the bitmap decoder. Whatever the bytes, the decoder must
// return an error or an opaque picture of the size it reports, within the
// memory and time limits given to the fuzzer.
#include <bmp.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bmp::Result r = bmp::decode(data, size);
    if (r.status != bmp::Status::Ok || r.image.empty())
        return 0;
    if (std::uint64_t{r.image.width()} * r.image.height() > bmp::kMaxPixels)
        std::abort();
    // Every pixel is written and opaque; sample rows of big pictures.
    const std::uint32_t step = r.image.height() > 256 ? r.image.height() / 256 : 1;
    for (std::uint32_t y = 0; y < r.image.height(); y += step)
        for (std::uint32_t x = 0; x < r.image.width(); ++x)
            if ((r.image.pixel(x, y) >> 24) != 0xFF)
                std::abort();
    return 0;
}
