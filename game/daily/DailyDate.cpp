/*
 * Converts calendar dates to and from text, day counts and seeds, using integer arithmetic on the
 * Gregorian calendar. parseDate checks shape first, then ranges, and reports the first failure
 * through refuse. Both day conversions count years from March, so the leap day falls at the end of
 * a year and needs no special case; todayUtc relies on dateOfDay to turn the system clock into a
 * date.
 */
#include "game/daily/DailyDate.h"

#include <chrono>
#include <cstdio>

namespace daily {

namespace {

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t daysIn(int32_t y, int32_t m) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

std::optional<Date> refuse(std::string* why, std::string message) {
    if (why) *why = std::move(message);
    return std::nullopt;
}

}  // namespace

std::optional<Date> parseDate(std::string_view text, std::string* why) {
    const std::string shown(text);
    // Once the shape holds, the fixed positions are known to be digits, so number() below needs no
    // checks of its own.
    bool shape = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (size_t i = 0; shape && i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) shape = false;
    if (!shape) return refuse(why, "'" + shown + "' is not a date written YYYY-MM-DD");
    auto number = [&](size_t from, size_t n) {
        int32_t v = 0;
        for (size_t i = from; i < from + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    Date d{number(0, 4), number(5, 2), number(8, 2)};
    if (d.year < 1970) return refuse(why, shown + " is before 1970-01-01");
    if (d.month < 1 || d.month > 12)
        return refuse(why, shown + " has no month " + shown.substr(5, 2));
    // The month has to be checked before this, since daysIn uses it as an array index.
    if (d.day < 1 || d.day > daysIn(d.year, d.month))
        return refuse(why, shown + ": that month has no day " + shown.substr(8, 2));
    return d;
}

std::string formatDate(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(d.year),
                  static_cast<int>(d.month), static_cast<int>(d.day));
    return buf;
}

// Howard Hinnant's days_from_civil and civil_from_days, on the proleptic Gregorian calendar.
int32_t dayNumber(Date d) {
    const int32_t y = d.month <= 2 ? d.year - 1 : d.year;
    // Division truncates toward zero, so negative years are shifted first to get a floor.
    const int32_t era = (y >= 0 ? y : y - 399) / 400;
    const int32_t yoe = y - era * 400;
    // Day of the year counted from 1 March as 0; 1 January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const int32_t doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

Date dateOfDay(int32_t z) {
    z += 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int32_t doe = z - era * 146097;
    const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int32_t mp = (5 * doy + 2) / 153;
    const int32_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
    // next calendar year, hence the 1 added below.
    const int32_t month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

Date todayUtc() {
    using namespace std::chrono;
    const auto days = floor<std::chrono::days>(system_clock::now()).time_since_epoch().count();
    return dateOfDay(static_cast<int32_t>(days));
}

uint64_t seedOf(Date d) {
    return static_cast<uint64_t>(d.year) * 10000u + static_cast<uint64_t>(d.month) * 100u +
           static_cast<uint64_t>(d.day);
}

}  // namespace daily
