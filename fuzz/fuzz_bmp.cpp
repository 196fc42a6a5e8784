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
    // Every pixel is written and opaque; big pictures are checked at about a
    // million evenly spread pixels, so the check costs less than the decode.
    const std::uint64_t count = std::uint64_t{r.image.width()} * r.image.height();
    const std::uint64_t step = count > (1u << 20) ? count / (1u << 20) : 1;
    for (std::uint64_t i = 0; i < count; i += step)
        if ((r.image.data()[i] >> 24) != 0xFF)
            std::abort();
    return 0;
}
