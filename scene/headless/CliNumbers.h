#pragma once
// Numbers as the command line and the headless commands take them: plain decimals and nothing
// around them (no space, no '+', no hex, no "inf", never empty), within a stated range. One
// reader for all of them, so "0x10" or " 5" means the same everywhere: not a number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ringshot {

// Digits only: "0", "42", "18446744073709551615".
std::optional<uint64_t> parseWhole(std::string_view text, uint64_t lo, uint64_t hi);

// An optional '-', digits, optionally '.' and digits, optionally an exponent ("e-05": the bot's
// replays write numbers that way). Finite, from lo to hi.
std::optional<double> parseDecimal(std::string_view text, double lo, double hi);

// "a whole number from 0 to 2147483647", "a decimal number from -1000000 to 1000000".
std::string wholeRange(uint64_t lo, uint64_t hi);
std::string decimalRange(double lo, double hi);

}  // namespace ringshot
