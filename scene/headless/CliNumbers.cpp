/*
 * Reads and describes the numbers of the command line. Each parser first scans the text's shape by
 * hand, then lets std::from_chars convert it, and last checks the range; any failure gives
 * nullopt.
 */
#include "scene/headless/CliNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ringshot {

namespace {

// Moves `i` past a run of digits and fails if there is none, which is what refuses "1." and "2e".
bool digits(std::string_view s, size_t& i) {
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
}

std::string shown(double v) {
    char buf[32];
    // Fifteen digits keep a limit such as 1000000 readable; plain %g would print 1e+06.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

std::optional<uint64_t> parseWhole(std::string_view text, uint64_t lo, uint64_t hi) {
    size_t i = 0;
    if (!digits(text, i) || i != text.size()) return std::nullopt;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Digits alone can still be too large: 18446744073709551616 passes the scan but makes
    // from_chars report an error.
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<double> parseDecimal(std::string_view text, double lo, double hi) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (!digits(text, i)) return std::nullopt;
    if (i < text.size() && text[i] == '.' && (++i, !digits(text, i))) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (!digits(text, i)) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Beyond a double (1e400, 1e-400) is refused, never taken as infinity or 0.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

std::string wholeRange(uint64_t lo, uint64_t hi) {
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::string decimalRange(double lo, double hi) {
    return "a decimal number from " + shown(lo) + " to " + shown(hi);
}

}  // namespace ringshot
