/*
 * Feeds a script to the headless game as its input stream and keeps the output, errors and exit
 * status as text, which the result's methods split into lines again on each call.
 */
#pragma once
// Drives the real game through the headless command line, in process.

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "scene/headless/HeadlessCli.h"

namespace scenario {

struct Run {
    std::string out;
    std::string err;
    int status = 0;

    // Every `state:` line, in order.
    std::vector<nlohmann::json> states() const {
        // Matching at position 0 ignores the prefix later in a line; substr(7) then drops the 7
        // characters of "state: ", and parse throws if the rest is not JSON.
        std::vector<nlohmann::json> s;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("state: ", 0) == 0) s.push_back(nlohmann::json::parse(line.substr(7)));
        return s;
    }
    nlohmann::json last() const {
        auto s = states();
        // Without a state line this is a null JSON value, since back() needs a non-empty vector.
        return s.empty() ? nlohmann::json() : s.back();
    }
    // Output lines starting with `prefix`, in order.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> l;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) l.push_back(line);
        return l;
    }
    // The whole line must match, unlike the prefix that lines() takes.
    bool has(const std::string& line) const {
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    }
};

inline Run run(const std::string& script, ringshot::HeadlessOptions options = {}) {
    // A seed set by the caller stays; otherwise a fixed one keeps runs repeatable.
    if (!options.seed) options.seed = 1;
    std::istringstream in(script);
    std::ostringstream out, err;
    Run r;
    r.status = ringshot::runHeadless(options, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline ringshot::HeadlessOptions traced() {
    ringshot::HeadlessOptions o;
    o.trace = true;
    return o;
}

}  // namespace scenario
