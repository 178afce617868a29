// Kept runs: the last run and the best run land in the settings file as each run ends, and
// what is read back replays to the score it ended with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/settings.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/KeptRuns.h"
#include "scene/headless/ReplayCli.h"

namespace fs = std::filesystem;

namespace {

// Seed 3's first level: the hint's pull scores 2; a pull to the right loses the ball.
constexpr const char* kScoreThenLose =
    "run 4\ndrag -1.4063 -0.5 -2.4467 -1.3311 0.3\nrun 3\ndrag 1.4063 0.5 2.4467 -0.3311 0.3\n"
    "run 6\n";

void play(const std::string& settingsFile, const std::string& script) {
    ringshot::HeadlessOptions o;
    o.seed = 3;
    o.settingsFile = settingsFile;
    ringshot::HeadlessSession session(o);
    session.keepRuns(true);
    std::istringstream lines(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        ASSERT_TRUE(session.execute(w, out, err)) << line << err.str();
    }
    session.engine().settings().save();
}

}  // namespace

TEST(KeptRuns, TheLastAndTheBestRunAreInTheFileAndReplayToTheirScore) {
    const fs::path dir =
        fs::temp_directory_path() / ("ringshot-kept-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "settings.json").string();
    platform::Log log;
    std::string warnings;
    log.setSink([&](platform::LogLevel level, std::string_view text) {
        if (level != platform::LogLevel::Info) warnings += std::string(text) + "\n";
    });

    play(file, kScoreThenLose);
    std::string best, last;
    {
        platform::FileSettingsStore store(file, log);
        EXPECT_EQ(store.getInt("Best score"), 2);
        ASSERT_TRUE(store.getString("Last run", last));
        ASSERT_TRUE(store.getString("Best run", best));
        EXPECT_EQ(best, last);
        EXPECT_LE(last.size(), ringshot::RunKeeper::kBudget);
        platform::Replay run;
        ASSERT_TRUE(ringshot::readKeptRun(store, log, "Best run", run));
        EXPECT_EQ(run.score, 2u);
        ringshot::ReplayResult result;
        std::string error;
        ASSERT_TRUE(ringshot::playReplay(run, {}, result, error)) << error;
        EXPECT_TRUE(result.asRecorded);
    }

    // The same run again only equals the best: it is the last run; the best run stays.
    play(file, kScoreThenLose);
    {
        platform::FileSettingsStore store(file, log);
        std::string text;
        ASSERT_TRUE(store.getString("Best run", text));
        EXPECT_EQ(text, best);
        ASSERT_TRUE(store.getString("Last run", text));
        EXPECT_NE(text, best);
    }

    // A kept run that is not a replay is said and ignored; the rest of the file stands.
    {
        platform::FileSettingsStore store(file, log);
        store.setString("Best run", "not a replay");
        store.save();
        platform::Replay run;
        EXPECT_FALSE(ringshot::readKeptRun(store, log, "Best run", run));
        EXPECT_NE(warnings.find("\"Best run\" is not a run"), std::string::npos) << warnings;
        EXPECT_EQ(platform::FileSettingsStore(file, log).getInt("Best score"), 2);
    }
    fs::remove_all(dir);
}
