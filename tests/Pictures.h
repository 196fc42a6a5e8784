// The pictures of a test: the back and the six faces, each its own flat
// colour, so that what a card shows can be read from its pixels.
#pragma once

#include <cstdint>

namespace testing {

inline constexpr std::uint32_t kBackColour = 0x202080;  // 0xRRGGBB
inline std::uint32_t faceColour(int v) {
    static const std::uint32_t colours[7] = {0, 0xE02020, 0x20C020, 0x2040E0, 0xE0E020, 0xE020E0, 0x20E0E0};
    return colours[v];
}
// Their file names: the back first, then the faces by value.
inline const char* const kPictureNames[7] = {"imagem.bmp",     "images (1).bmp", "images (2).bmp", "images (3).bmp",
                                             "images (4).bmp", "images (5).bmp", "images (6).bmp"};

}  // namespace testing
