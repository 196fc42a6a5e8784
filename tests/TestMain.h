// The plain C++ tests' runner (doctest), and where they find the BMP Suite.
#pragma once

#include <doctest.h>

#include <string>

namespace testing {

// The BMP Suite's folder: MEMORYGAME_BMPSUITE in the environment, else the one
// given at build time.
std::string bmpSuite();
bool haveSuite();
// For tests that need the suite: skipped, with a line saying so, when it is absent.
inline doctest::skip needsSuite() { return doctest::skip(!haveSuite()); }

}  // namespace testing
