// A run recorded as a replay plays back to the same end: in a session, and through the real
// program's --record and --replay-file --verify.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/headless.h"
#include "platform/replay.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"

namespace {

// With seed 1: a catch, a pause and its resume, a miss and its continue with the reward, a
// restart from the pause menu (its interstitial closed), and a catch again.
const char* kRun = R"(run 4
drag -1.4063 -0.5 -2.4467 -1.3311 0.1
run 3
click PauseBtnClick
run 1
click ResumeBtnClick
run 1
drag 1.4063 0.5 1.4063 2.5 0.1
run 2
click ContinueBtnClick
frames 30
ad reward
run 3
click PauseBtnClick
run 1
click RestartBtnClick
run 0.5
ad close
run 3
drag -1.4063 -0.5 -2.4467 -1.3311 0.1
run 3
)";

ringshot::HeadlessOptions seeded(uint64_t seed) {
    ringshot::HeadlessOptions o;
    o.seed = seed;
    return o;
}

platform::Replay record(const std::string& script, const ringshot::HeadlessOptions& options) {
    ringshot::HeadlessSession s(options);
    s.runtime().onLog([](platform::LogLevel, std::string_view) {});
    std::istringstream in(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ws(line);
        std::vector<std::string> w;
        for (std::string word; ws >> word;) w.push_back(word);
        if (!w.empty()) s.execute(w, out, err);
    }
    return s.replay();
}

std::string tempPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("ringshot-replay-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace

TEST(Replay, ARecordedRunPlaysBackToItsEnd) {
    const platform::Replay r = record(kRun, seeded(1));
    EXPECT_EQ(r.score, 2u);
    EXPECT_EQ(r.level, 1u);
    // The first level, its catch, the restart and the catch after it each mark a level.
    EXPECT_GE(r.levels.size(), 4u);
    EXPECT_EQ(r.names.size(), 4u);  // pause, resume, continue, restart
    EXPECT_EQ(r.frames.size(), 1u) << "every headless frame is 1/60 s";
    EXPECT_EQ(r.frames[0].ticks, 12000u);

    // Through both forms and back.
    platform::Replay decoded;
    std::string why;
    ASSERT_TRUE(platform::decodeReplayText(platform::encodeReplayText(r), decoded, why)) << why;
    EXPECT_EQ(platform::encodeReplay(decoded), platform::encodeReplay(r));

    ringshot::ReplayResult played;
    ASSERT_TRUE(ringshot::playReplay(decoded, {}, played, why)) << why;
    EXPECT_TRUE(played.asRecorded);
    EXPECT_EQ(played.replayed.endHash, r.endHash);
    EXPECT_EQ(platform::encodeReplay(played.replayed), platform::encodeReplay(r))
        << "the playback records the very same run";

    // A press moved by a few pixels throws otherwise.
    platform::Replay moved = decoded;
    for (platform::ReplayEvent& e : moved.events)
        if (e.kind == platform::ReplayEvent::Kind::Press) {
            e.x += 40;
            break;
        }
    ASSERT_TRUE(ringshot::playReplay(moved, {}, played, why)) << why;
    EXPECT_FALSE(played.asRecorded);
}

// What the scene reads from the world at its start is in the header: a stored best score and
// switch, the day's run, the language, the screen, the network.
TEST(Replay, TheWorldAtTheStartIsInTheHeader) {
    const std::string settings = tempPath("settings.json");
    std::ofstream(settings) << R"({"Best score": 40, "Sound mute": 1, "Colour symbols": 0})";
    ringshot::HeadlessOptions o = seeded(5);
    o.settingsFile = settings;
    o.daily = daily::parseDate("2026-03-14");
    o.today = daily::parseDate("2026-03-15");
    o.languages = {"tr"};
    o.screen = {720, 1280};
    o.offline = true;
    const platform::Replay r = record("run 4\nnetwork on\nrun 1\nstate\nrun 3\n", o);
    EXPECT_EQ(r.dailyDay, daily::dayNumber(*o.daily));
    EXPECT_EQ(r.today, daily::dayNumber(*o.today));
    EXPECT_EQ(r.language, "tr");
    EXPECT_EQ(r.screenWidth, 720);
    EXPECT_EQ(r.reachability, uint8_t(platform::Reachability::NotReachable));
    bool best = false;
    for (const platform::ReplaySetting& s : r.settings)
        best = best || (s.key == "Best score" && s.value == 40);
    EXPECT_TRUE(best);
    ringshot::ReplayResult played;
    std::string why;
    ASSERT_TRUE(ringshot::playReplay(r, {}, played, why)) << why;
    EXPECT_TRUE(played.asRecorded);
    // Played without the stored best, the run ends otherwise.
    platform::Replay forgot = r;
    forgot.settings.clear();
    ASSERT_TRUE(ringshot::playReplay(forgot, {}, played, why)) << why;
    EXPECT_FALSE(played.asRecorded);
}

// The window plays with the sprites' pixels and the font made; a check without a screen makes
// neither, and must still end where the window's run ended.
TEST(Replay, ARunWithPixelsPlaysBackWithout) {
    ringshot::HeadlessOptions o = seeded(1);
    o.pixels = true;
    const platform::Replay r = record(kRun, o);
    ringshot::ReplayResult played;
    std::string why;
    ASSERT_TRUE(ringshot::playReplay(r, {}, played, why)) << why;
    EXPECT_TRUE(played.asRecorded);
    EXPECT_EQ(played.replayed.score, 2u);
}

namespace {
struct Process {
    int status = -1;
    std::string out, err;
};
Process program(const std::string& args, const std::string& input) {
    const std::string in = tempPath("stdin.txt"), err = in + ".err";
    std::ofstream(in) << input;
    Process p;
    if (FILE* f = ::popen(
            (std::string(RINGSHOT_BINARY_DIR) + "/ringshot " + args + " <" + in + " 2>" + err)
                .c_str(),
            "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) p.out.append(buffer, n);
        const int s = ::pclose(f);
        p.status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    std::ifstream e(err);
    p.err.assign(std::istreambuf_iterator<char>(e), {});
    return p;
}
std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
}  // namespace

TEST(Replay, VerifyTellsAsRecordedOtherwiseAndUnreadable) {
    const std::string file = tempPath("run.rsr");
    Process rec = program("--headless --seed 1 --record " + file, kRun);
    ASSERT_EQ(rec.status, 0) << rec.err;
    const std::string bytes = read(file);

    Process ok = program("--replay-file " + file + " --verify", "");
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find(R"("asRecorded":true)"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find(R"("score":2)"), std::string::npos) << ok.out;

    // The claimed score raised: it replays, to another end.
    platform::Replay r;
    std::string why;
    ASSERT_TRUE(platform::decodeReplay(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, r, why))
        << why;
    r.score += 1;
    const std::string tampered = tempPath("tampered.txt");
    std::ofstream(tampered) << platform::encodeReplayText(r) << "\n";
    Process other = program("--replay-file " + tampered + " --verify", "");
    EXPECT_EQ(other.status, 1) << other.out << other.err;
    EXPECT_NE(other.out.find(R"("asRecorded":false)"), std::string::npos) << other.out;

    const std::string cut = tempPath("cut.rsr");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 5);
    Process truncated = program("--replay-file " + cut + " --verify", "");
    EXPECT_EQ(truncated.status, 2);
    EXPECT_NE(truncated.err.find("cut short"), std::string::npos) << truncated.err;

    // Other designer data: it says which data the replay needs.
    const std::string data = tempPath("data.json");
    std::ofstream(data) << R"({"GameManeger": {"pushforce": 7}})";
    Process elsewhere = program("--replay-file " + file + " --verify --data " + data, "");
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_NE(elsewhere.err.find("needs data hash"), std::string::npos) << elsewhere.err;
}
