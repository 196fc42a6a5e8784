#include "Random.h"

#include "Internal.h"

namespace vcl {
namespace {

// PCG32 (O'Neill): small, fast and statistically sound.
struct Pcg32 {
    std::uint64_t state = 0;
    std::uint64_t inc = 1442695040888963407ull;
    std::uint32_t seed = 0;

    void reseed(std::uint32_t s) {
        seed = s;
        state = 0;
        next();
        state += s;
        next();
    }
    std::uint32_t next() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ull + inc;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

Pcg32& generator() {
    static Pcg32 g;
    return g;
}

// Seeded while the program starts, before any module of the game runs: this
// unit's static objects are made with the program's.
struct SeedAtStartup {
    SeedAtStartup() { Randomize(); }
} const seedAtStartup;

}  // namespace

void Randomize() { generator().reseed(detail::ClockSeed()); }

std::uint32_t RandSeed() { return generator().seed; }

void SetRandSeed(std::uint32_t seed) { generator().reseed(seed); }

int Random(int range) {
    if (range <= 0)
        return 0;
    // Lemire's multiply-and-reject: exactly uniform for every range.
    const auto bound = static_cast<std::uint32_t>(range);
    std::uint64_t m = std::uint64_t{generator().next()} * bound;
    auto low = static_cast<std::uint32_t>(m);
    if (low < bound) {
        const std::uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = std::uint64_t{generator().next()} * bound;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(m >> 32);
}

}  // namespace vcl
