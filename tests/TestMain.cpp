#define DOCTEST_CONFIG_IMPLEMENT
#include "TestMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef MEMORYGAME_BMPSUITE
#define MEMORYGAME_BMPSUITE ""
#endif

namespace testing {

std::string bmpSuite() {
    const char* env = std::getenv("MEMORYGAME_BMPSUITE");
    return env && *env ? env : MEMORYGAME_BMPSUITE;
}

bool haveSuite() {
    static const bool have = [] {
        std::error_code ec;
        return !bmpSuite().empty() && std::filesystem::is_directory(bmpSuite() + "/g", ec);
    }();
    return have;
}

}  // namespace testing

int main(int argc, char** argv) {
    // Written at once: a test that ends the process early still says how far it got.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!testing::haveSuite())
        std::printf("The BMP Suite is not at \"%s\" (set MEMORYGAME_BMPSUITE to its folder): its tests are skipped.\n",
                    testing::bmpSuite().c_str());
    doctest::Context context(argc, argv);
    return context.run();
}
