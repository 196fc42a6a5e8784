// The game's state as at program start, for a test that starts a game anew.
#pragma once

#include "Unit1.h"

namespace testing {

inline void resetGameState() {
    ImageDir.clear();
    for (int n = 1; n <= 6; ++n)
        FaceFiles[n].clear();
    BackFile.clear();
    for (int n = 1; n <= 12; ++n)
        Cards[n] = nullptr;
    FirstCard = nullptr;
    SecondCard = nullptr;
    ClickCount = 0;
    MatchCount = 0;
}

}  // namespace testing
