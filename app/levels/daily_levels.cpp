// Prints the first 30 levels of a day's run as JSON, or compares them with a file another build
// printed (scripts/web.sh test runs the WebAssembly build under Node against the native one).
//
//   ringshot_daily_levels DATE                 the levels, on standard output
//   ringshot_daily_levels DATE --compare FILE  exit 0 when FILE holds the same levels, else 1
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "scene/headless/DailyLevels.h"

int main(int argc, char** argv) {
    constexpr int kLevels = 30;
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--compare")) {
        std::cerr << "usage: ringshot_daily_levels DATE [--compare FILE]\n";
        return 2;
    }
    std::string why;
    const auto date = daily::parseDate(argv[1], &why);
    if (!date) {
        std::cerr << "ringshot_daily_levels: " << why << "\n";
        return 2;
    }
    const auto levels = ringshot::dailyLevels(*date, kLevels, why);
    if (levels.empty()) {
        std::cerr << "ringshot_daily_levels: " << why << "\n";
        return 2;
    }
    if (argc == 2) {
        std::cout << ringshot::formatLevels(levels);
        return 0;
    }
    std::ifstream in(argv[3]);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ringshot::LevelRecord> other;
    if (!in || !ringshot::parseLevels(text.str(), other, why)) {
        std::cerr << "ringshot_daily_levels: " << argv[3] << ": " << (in ? why : "cannot be read")
                  << "\n";
        return 2;
    }
    if (std::string diff = ringshot::compareLevels(levels, other); !diff.empty()) {
        std::cerr << "ringshot_daily_levels: " << argv[3] << " differs from this build, " << diff
                  << "\n";
        return 1;
    }
    std::cout << "the " << kLevels << " levels of " << argv[1] << " are the same in " << argv[3]
              << "\n";
    return 0;
}
