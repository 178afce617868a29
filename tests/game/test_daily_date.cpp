// The daily run's calendar: day numbers, today in UTC and the day's seed.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "game/daily/DailyDate.h"

using daily::Date;

TEST(DailyDate, DayNumbersFollowTheGregorianCalendar) {
    struct Case {
        Date date;
        int32_t day;
    };
    // 1 March 1970 is day 31 + 28 = 59. 2000 is a leap year, so 29 February and 1 March are
    // separate neighbouring days, while 2100 is not one.
    const Case cases[] = {
        {{1970, 1, 1}, 0},         {{1970, 3, 1}, 59},      {{2000, 2, 29}, 11016},
        {{2000, 3, 1}, 11017},     {{2026, 12, 24}, 20811}, {{2100, 3, 1}, 47541},
        {{9999, 12, 31}, 2932896},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(daily::formatDate(c.date));
        EXPECT_EQ(daily::dayNumber(c.date), c.day);
        EXPECT_EQ(daily::dateOfDay(c.day), c.date);
    }
    // Every day back and forth, through leap days and century years.
    std::optional<Date> previous;
    // The range takes in 2000 and 2400, which have a leap day, and 2100, 2200 and 2300, which do
    // not.
    for (int32_t day = 0; day <= daily::dayNumber({2401, 1, 1}); ++day) {
        const Date d = daily::dateOfDay(day);
        ASSERT_EQ(daily::dayNumber(d), day);
        ASSERT_EQ(daily::parseDate(daily::formatDate(d)), d) << daily::formatDate(d);
        if (previous) {
            ASSERT_TRUE(d.day == previous->day + 1 || d.day == 1);
        }
        previous = d;
    }
}

TEST(DailyDate, TodayIsTheUtcDateAndEachDayHasItsOwnSeed) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const Date today = daily::todayUtc();
    // Unless the test straddles midnight.
    if (daily::todayUtc() == today) {
        // tm_year counts from 1900 and tm_mon from 0.
        EXPECT_EQ(today, (Date{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday}));
    }

    // The seed is the date's digits: 2026 x 10000 + 12 x 100 + 24.
    EXPECT_EQ(daily::seedOf({2026, 12, 24}), 20261224u);
    std::set<uint64_t> seeds;
    // The set drops duplicates, so its size equals the day count only if no two days share a seed.
    for (int32_t day = 0; day < 40000; ++day) seeds.insert(daily::seedOf(daily::dateOfDay(day)));
    EXPECT_EQ(seeds.size(), 40000u);
}
