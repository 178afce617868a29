#pragma once
// The game without a screen, driven by commands on standard input (docs/headless.md).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/math.h"

namespace ringshot {

struct HeadlessOptions {
    std::string dataFile;      // empty: the shipped data alone
    std::string settingsFile;  // empty: settings in memory
    std::optional<uint64_t> seed;
    platform::Vec2 screen{1080, 1920};
    bool offline = false;
    bool trace = false;
};

// Runs the command loop. Returns the process exit status.
int runHeadless(const HeadlessOptions& options, std::istream& in, std::ostream& out,
                std::ostream& err);

// Loads a data file, runs the step validation and the palette check, prints their log lines.
// Exit status: 1 if a quit request was issued, 2 if the file could not be loaded, else 0.
int runValidate(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace ringshot
