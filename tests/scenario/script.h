#pragma once
// Headless command lines played on a session, as a test writes them: one a line, each one
// that fails or prints an error failing the test there.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "scene/headless/HeadlessSession.h"

namespace scenario {

// The first level's clean throw, then from the second station a pull upward: lost.
inline const char* const kPlayToLoss =
    "run 4\n"
    "drag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n"
    "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 4\n";

inline void play(ringshot::HeadlessSession& s, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.empty()) continue;
        ASSERT_TRUE(s.execute(w, out, err)) << line << "\n" << err.str();
        ASSERT_EQ(out.str().find("error"), std::string::npos) << line << "\n" << out.str();
    }
}

}  // namespace scenario
