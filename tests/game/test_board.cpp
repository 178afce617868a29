// The board's queue in the settings and the names it takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/board/BoardQueue.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace {

// Keeps the warnings a BoardQueue logs and lets other levels pass. The sink captures this, so a
// Logged must stay where it was built for as long as its log is used; copying it would leave the
// sink pointing at the first object.
struct Logged {
    platform::Log log;
    std::vector<std::string> warnings;
    Logged() {
        log.setSink([this](platform::LogLevel level, std::string_view m) {
            if (level == platform::LogLevel::Warning) warnings.emplace_back(m);
        });
    }
};

}  // namespace

TEST(BoardQueue, WhatDoesNotReadIsDroppedWithAWarningAndTheRestKept) {
    const struct {
        const char* stored;
        size_t kept;
    } cases[] = {
        {R"(not json)", 0},
        {R"({"date": "2026-12-24"})", 0},
        {R"([{"date": "2026-12-24", "score": 3, "name": "Ayla", "replay": "UlNSUAE"}, 7,
            {"date": "2026-12-24", "score": "3", "name": "Bora", "replay": "x"}])",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        platform::MemorySettingsStore settings;
        settings.setString(BoardQueue::KEY, c.stored);
        Logged l;
        BoardQueue q;
        q.load(settings, l.log);
        EXPECT_EQ(q.posts().size(), c.kept);
        // An assertion that ends the test here, because the next line reads warnings[0], which an
        // empty vector does not have.
        ASSERT_FALSE(l.warnings.empty());
        EXPECT_NE(l.warnings[0].find("\"Board queue\""), std::string::npos) << l.warnings[0];
    }
}

TEST(BoardQueue, RunsTooLongForTheStoreAreStillSentButOnlyTheNewestOutliveTheGame) {
    platform::MemorySettingsStore settings;
    Logged l;
    BoardQueue q;
    // Half the store's text limit each: two such replays fill it before dates, names and
    // punctuation are counted, so the stored text has room for one run.
    const std::string big(platform::SettingsValues::kMaxTextBytes / 2, 'A');
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.add({"2026-12-24", i, "Ayla", big}));
    EXPECT_FALSE(q.add({"2026-12-24", 2, "Ayla", big}));  // the very same run waits already
    q.store(settings, l.log);
    EXPECT_EQ(q.posts().size(), 3u);
    BoardQueue again;
    again.load(settings, l.log);
    ASSERT_EQ(again.posts().size(), 1u);
    EXPECT_EQ(again.posts()[0].score, 2);
    // The same log served store and load, so this is the total of both: dropping two runs gives
    // one warning, not one per run.
    EXPECT_EQ(l.warnings.size(), 1u);
}

TEST(BoardQueue, TheNamesTheBoardTakes) {
    const struct {
        const char* given;
        bool taken;
        const char* kept;  // after trimming
    } cases[] = {
        {"Ayla", true, "Ayla"},
        {"  Çağrı Öz  ", true, "Çağrı Öz"},
        {"R2-D2 (the 1st)!", true, "R2-D2 (the 1st)!"},
        {"ABCDEFGHIJKLMNOP", true, "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOPQ", false, "ABCDEFGHIJKLMNOPQ"},
        {"ŞŞŞŞŞŞŞŞŞŞŞŞŞŞŞŞ", true, "ŞŞŞŞŞŞŞŞŞŞŞŞŞŞŞŞ"},  // 16 characters, 32 bytes
        {"   ", false, ""},
        {"<script>", false, "<script>"},
        {"a\tb", false, "a\tb"},
        {"2×3", false, "2×3"},
        {"\xC3", false, "\xC3"},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // A fresh string per case, since boardNameAllowed trims its argument in place. It does so
        // for refused names too: three blanks come back empty.
        std::string name = c.given;
        EXPECT_EQ(boardNameAllowed(name), c.taken);
        EXPECT_EQ(name, c.kept);
    }
}
