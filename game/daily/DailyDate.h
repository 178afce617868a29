#pragma once
// Dates of the daily run: parsing, the day's number, today in UTC and the day's seed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daily {

struct Date {
    int32_t year = 1970, month = 1, day = 1;
    bool operator==(const Date&) const = default;
};

// Exactly "YYYY-MM-DD", a real day of the Gregorian calendar from 1970-01-01 to 9999-12-31.
// On failure `why` says what is wrong with the text.
std::optional<Date> parseDate(std::string_view text, std::string* why = nullptr);
std::string formatDate(Date date);

// Days since 1970-01-01, and back.
int32_t dayNumber(Date date);
Date dateOfDay(int32_t days);

// The date in UTC now: everyone on Earth shares it, whatever their time zone.
Date todayUtc();

// The day's seed: the date read as the decimal number YYYYMMDD (2026-12-24 -> 20261224), given
// to the game's generator (xoroshiro128+ seeded through splitmix64).
uint64_t seedOf(Date date);

}  // namespace daily
