// The pseudo-random generator: one sequence per run, seeded at start-up.
#pragma once

#include <cstdint>

namespace vcl {

// A uniform integer in 0 .. range-1 (0 when range <= 0).
int Random(int range);

// Seeds from the low 32 bits of the high-resolution clock (the millisecond tick
// count where there is none). Done once when the program starts; the game
// never calls it itself.
void Randomize();

// The seed in use; setting it restarts the sequence (for reproducible tests).
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);

}  // namespace vcl
