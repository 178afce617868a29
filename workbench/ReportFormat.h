/*
 * Turns figures into the text and colours the report shows: summary statistics, fixed decimals,
 * escaped markup, CSV fields and fill colours. The functions keep no state, so they can be called
 * in any order. The statistics sort a copy of their input and give 0 for an empty one.
 */
#pragma once
// The workbench report's small formats, shared by its figures, plots and files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "workbench/Bot.h"

namespace ringshot::bot::report {

using nlohmann::json;

// ThrowWatch::begin in ReportRuns.cpp writes the same words as a literal; the two must match for
// points and levels to share a step name.
inline const char* const kFirstLevel = "First level";

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Interpolates between the two nearest ranks, for p from 0 to 1: of 10, 20, 30, 40 at p = 0.1 the
// index is 0.3, giving 13.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double idx = p * static_cast<double>(v.size() - 1);
    size_t i = static_cast<size_t>(idx);
    double f = idx - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// The middle of a spread of figures and its tenth and ninetieth percentiles.
inline json spread(const std::vector<double>& v) {
    return {{"median", median(v)}, {"p10", percentile(v, 0.1)}, {"p90", percentile(v, 0.9)}};
}

inline std::string fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// Text already escaped is escaped again, so pass it raw.
inline std::string escape(const std::string& t) {
    std::string o;
    for (char c : t) {
        if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == '&')
            o += "&amp;";
        else if (c == '"')
            o += "&quot;";
        else if (c == '\'')
            o += "&#39;";
        else
            o += c;
    }
    return o;
}

inline std::string csvField(const std::string& t) {
    if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
    std::string o = "\"";
    for (char c : t) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

inline std::string stepOf(const LevelTries& l) { return l.step.empty() ? kFirstLevel : l.step; }

// A colour per skill: beginners warm, strong players cool.
inline std::string skillColor(double level) {
    // Meant for levels from 0 (#E8783C) to 1 (#2A82E6).
    int r = static_cast<int>(std::lround(232 - 190 * level));
    int g = static_cast<int>(std::lround(120 + 10 * level));
    int b = static_cast<int>(std::lround(60 + 170 * level));
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
    return buf;
}

inline const char* const kPlayersColor = "#2E9E5B";

// causeBars reads this with at(), which throws for a cause with no entry, so each cause in kCauses
// needs a colour.
inline const std::map<std::string, std::string> kCauseColors = {
    {"guard", "#E8505B"}, {"wall", "#F9B233"},     {"barrier", "#8A7CFF"},
    {"short", "#3DD6C6"}, {"returned", "#4FA8FF"}, {"fallen", "#7A7F9A"}};

}  // namespace ringshot::bot::report
