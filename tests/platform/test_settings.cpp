// The settings file: round trips, interrupted and failed saves, corrupt files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settings.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Binary mode and the stream buffer give the file's exact bytes, so texts can be compared one to
// one. A file that cannot be opened gives an empty string rather than an error.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file.
// A store built on the next line therefore sees every byte.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Each test gets a fixture of its own, and with it a new folder and an empty list of warnings. A
// test that needs several rounds has to clear the list itself.
class Settings : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path file;
    Log log;
    // Texts logged at Warning level, in order. Other levels are dropped, so a size of 1 means one
    // warning and not one log line.
    std::vector<std::string> warnings;

    // The names in the folder, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/ringshot-settings-XXXXXX";
        // A fatal failure here makes the test body be skipped, so no test goes on with an empty
        // folder path.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir / "settings.json";
        // The sink has to be in place before a test builds a store, since several tests expect a
        // warning from the constructor alone.
        log.setSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning) warnings.emplace_back(text);
        });
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Fails after writing half the bytes, as a full disk or a pulled battery would.
class HalfWritingStore : public FileSettingsStore {
  public:
    using FileSettingsStore::FileSettingsStore;

  protected:
    bool writeAll(int fd, std::string_view bytes) override {
        // Half the text really reaches the disk through the base class: of 19 bytes, 9 are
        // written. errno is set afterwards because the real write may change it.
        FileSettingsStore::writeAll(fd, bytes.substr(0, bytes.size() / 2));
        errno = ENOSPC;
        return false;
    }
};

}  // namespace

TEST_F(Settings, RoundTripThroughARealFileInNewFolders) {
    // Neither "deep" nor "er" exists yet, so the save has to make both folders before it can
    // write.
    file = dir / "deep" / "er" / "settings.json";
    {
        FileSettingsStore store(file.string(), log);
        EXPECT_FALSE(store.hasKey("Best score"));
        // The fallback comes back for a key that is not there, and 7 cannot be mistaken for the 12
        // stored next.
        EXPECT_EQ(store.getInt("Best score", 7), 7);
        store.setInt("Best score", 12);
        store.setInt("Sound mute", 0);
        // The two ends of the 32-bit range show that nothing is narrowed or rounded on the way
        // through the text.
        store.setInt("Lowest", INT32_MIN);
        store.setInt("Highest", INT32_MAX);
        store.save();
        EXPECT_FALSE(store.lastSaveFailed());
    }
    // The first store is gone by now, so these values can only have come from the file.
    FileSettingsStore again(file.string(), log);
    EXPECT_EQ(again.getInt("Best score"), 12);
    EXPECT_TRUE(again.hasKey("Sound mute"));
    EXPECT_EQ(again.getInt("Lowest"), INT32_MIN);
    EXPECT_EQ(again.getInt("Highest"), INT32_MAX);
    // The exact spacing after the colon is part of what is checked, so a change of the output's
    // formatting shows up here.
    EXPECT_NE(readText(file).find("\"Best score\": 12"), std::string::npos);  // readable
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, StaleTemporaryBesideAGoodFileIsIgnoredAndReplaced) {
    writeText(file, R"({"Best score": 40})");
    // The leftover differs from the good file in two ways: its score is 99, and its JSON is cut
    // short. Reading it would show either as a wrong score or as a warning.
    writeText(file.string() + ".tmp", R"({"Best score": 99, "half wri)");
    FileSettingsStore store(file.string(), log);
    EXPECT_EQ(store.getInt("Best score"), 40);
    store.setInt("Best score", 41);
    store.save();
    // A new store reads the disk again, where asking the old one would only show its memory.
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 41);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, SaveFailingMidwayLeavesTheOldFileIntact) {
    const std::string old = R"({"Best score": 40})";
    writeText(file, old);
    HalfWritingStore store(file.string(), log);
    // Each save is given a new value, so both have something to write and both fail. Without the
    // second failure, the count of one warning would prove nothing.
    store.setInt("Best score", 41);
    store.save();
    store.setInt("Best score", 42);
    store.save();
    EXPECT_TRUE(store.lastSaveFailed());
    // Compared as bytes and not as a parsed score, so even a rewrite with the same meaning would
    // be noticed.
    EXPECT_EQ(readText(file), old);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_EQ(store.getInt("Best score"), 42);  // kept in memory
    EXPECT_EQ(warnings.size(), 1u);             // not once per save
}

TEST_F(Settings, SaveIntoAFolderThatCannotBeMadeWarnsOnceAndKeepsValues) {
    // A plain file stands where a folder is needed. Unlike a folder without write permission, this
    // stops root as well, so the test gives the same result for every user.
    writeText(dir / "not a folder", "");
    FileSettingsStore store((dir / "not a folder" / "settings.json").string(), log);
    store.setInt("Best score", 5);
    store.save();
    store.save();
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("could not save"), std::string::npos);
    EXPECT_EQ(store.getInt("Best score"), 5);
}

TEST_F(Settings, UnreadableFileIsReportedOnceTreatedAsEmptyAndKeptAside) {
    // Four ways to be unreadable: nothing at all, an object cut short, valid JSON whose top level
    // is a list, and bytes that are not UTF-8. All must end the same way.
    const std::vector<std::string> bad = {"", "{\"Best score\": 1", "[1, 2]", "\xff\xfe garbage"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        warnings.clear();
        // The copy from the round before has to go. Otherwise this round's copy would get a
        // numbered name, and the check of ".corrupt" below would read the older text.
        fs::remove(file.string() + ".corrupt");
        writeText(file, text);
        FileSettingsStore store(file.string(), log);
        // Counted straight after construction: the warning comes from loading, not from a later
        // save.
        EXPECT_EQ(warnings.size(), 1u);
        EXPECT_FALSE(store.hasKey("Best score"));
        store.save();  // nothing changed: the unreadable file stays as it is
        EXPECT_EQ(readText(file), text);
        // The first real change is what allows the bad file to be replaced, and its bytes must be
        // put aside before that.
        store.setInt("Best score", 3);
        store.save();
        EXPECT_EQ(readText(file.string() + ".corrupt"), text);
        // The checking store logs to the same list, so the count below also shows that the new
        // file loads without complaint.
        EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 3);
        EXPECT_EQ(warnings.size(), 1u);
    }
}

TEST_F(Settings, EveryUnreadableFileIsKeptUnderItsOwnNumber) {
    // Each round writes the next bad text over the good file saved in the round before. Four bad
    // files then need four names: ".corrupt", and ".corrupt.1" to ".corrupt.3".
    const std::vector<std::string> bad = {"first", "{\"second\"", "[3]", "fourth"};
    for (const std::string& text : bad) {
        writeText(file, text);
        FileSettingsStore store(file.string(), log);
        store.setInt("Best score", 1);
        store.save();
    }
    // Comparing the whole folder also proves that no temporary file was left behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "settings.json", "settings.json.corrupt", "settings.json.corrupt.1",
                             "settings.json.corrupt.2", "settings.json.corrupt.3"}));
    // The oldest file keeps the plain name and later ones count upwards, so a copy once made is
    // not overwritten or renumbered.
    EXPECT_EQ(readText(file.string() + ".corrupt"), bad[0]);
    EXPECT_EQ(readText(file.string() + ".corrupt.1"), bad[1]);
    EXPECT_EQ(readText(file.string() + ".corrupt.3"), bad[3]);
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 1);
}

// Only a regular file is ever replaced. Anything else at the path is left exactly as it is,
// never opened for writing (nor, for a FIFO, waited on), and the settings live in memory.
TEST_F(Settings, SomethingOtherThanARegularFileIsLeftAloneAndSettingsStayInMemory) {
    // One kind of thing to put at the settings path, with the words the warning must use for it.
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: cannot be made here
        const char* says;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "a FIFO"},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, "a folder"},
        // /dev/null's numbers: what a player running as root could give as the path.
        {"device",
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "a device"},
        {"link to a fifo",
         [](const fs::path& p) {
             // The link holds a bare file name, which is resolved from the link's own folder. The
             // expected words are those for the FIFO, so the store has to judge what the link
             // leads to and not the link.
             return ::mkfifo((p.string() + ".target").c_str(), 0644) == 0 &&
                    ::symlink((p.filename().string() + ".target").c_str(), p.c_str()) == 0;
         },
         "a FIFO"},
        {"dangling link",
         [](const fs::path& p) { return ::symlink("nowhere/settings.json", p.c_str()) == 0; },
         "a link to nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the last one's object must be gone before the next is made.
        // remove_all deletes a link itself and does not follow it.
        fs::remove_all(dir);
        fs::create_directory(dir);
        warnings.clear();
        if (!c.make(file)) {
            // Only root may make a device node, and not in every container.
            if (std::string(c.name) != "device") ADD_FAILURE() << "cannot make " << c.name;
            continue;
        }
        // Both are taken before the store exists, so a change made by its constructor is caught as
        // well as one made by saving.
        const auto before = listing();
        // symlink_status does not follow links. A link that had been replaced by a regular file
        // would show here as a changed type.
        const auto type = fs::symlink_status(file).type();
        FileSettingsStore store(file.string(), log);
        EXPECT_FALSE(store.hasKey("Best score"));
        store.setInt("Best score", 9);
        // Two changes and two saves, so that a store which warned on each failed save would exceed
        // the single warning allowed below.
        store.save();
        store.setInt("Best score", 10);
        store.save();
        EXPECT_EQ(store.getInt("Best score"), 10);  // kept for the session
        EXPECT_EQ(listing(), before);               // nothing made, moved or kept aside
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        // Fatal for the whole test and not only for this round, since the lines after it read the
        // first warning.
        ASSERT_EQ(warnings.size(), 1u);  // said once, at the start
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("kept in memory"), std::string::npos) << warnings[0];
    }
}

TEST_F(Settings, ALinkToARegularFileIsFollowedAndStaysALink) {
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "ringshot.json";
    writeText(real, R"({"Best score": 20})");
    // The target is relative to the link's folder, so the store cannot use it as it stands from
    // the working directory.
    fs::create_symlink("real/ringshot.json", file);
    {
        FileSettingsStore store(file.string(), log);
        EXPECT_EQ(store.getInt("Best score"), 20);
        store.setInt("Best score", 21);
        store.save();
        EXPECT_FALSE(store.lastSaveFailed());
    }
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave the real one at 20. The replacement has to happen at the target.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(FileSettingsStore(real.string(), log).getInt("Best score"), 21);
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 21);
    EXPECT_TRUE(warnings.empty());
}

// A file edited by hand or by another tool may write whole numbers as 57.0 or 1e3.
TEST_F(Settings, WholeValuedNumbersAreReadAsIntegers) {
    // The last number is exactly INT32_MIN, so the range check must include its lower end for
    // numbers with a decimal point too.
    writeText(file, R"({"Best score": 57.0, "a": 1e3, "b": -0.0, "c": -2147483648.0})");
    FileSettingsStore store(file.string(), log);
    // The fallback of -1 differs from all four expected values. A key that was skipped could
    // otherwise pass, above all "b", whose value is 0.
    EXPECT_EQ(store.getInt("Best score", -1), 57);
    EXPECT_EQ(store.getInt("a", -1), 1000);
    EXPECT_EQ(store.getInt("b", -1), 0);
    EXPECT_EQ(store.getInt("c", -1), INT32_MIN);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, OnlyTheBadKeysOfAFileAreSkipped) {
    // The limits themselves are good and one step past them is bad, both as integers and, for
    // "fabove", with a decimal point. "huge" is 2 to the power of 64, one more than an unsigned
    // 64-bit integer can hold.
    const std::string text = R"({"ok": 1, "max": 2147483647, "min": -2147483648,
        "float": 1.5, "text": "x", "flag": true, "list": [1], "fabove": 2147483648.0,
        "above": 2147483648, "below": -2147483649, "huge": 18446744073709551616})";
    writeText(file, text);
    FileSettingsStore store(file.string(), log);
    EXPECT_EQ(store.getInt("ok"), 1);
    EXPECT_EQ(store.getInt("max"), INT32_MAX);
    EXPECT_EQ(store.getInt("min"), INT32_MIN);
    for (const char* key : {"float", "text", "flag", "list", "fabove", "above", "below", "huge"}) {
        EXPECT_FALSE(store.hasKey(key)) << key;
        // All eight bad keys share one warning, so a file full of them does not flood the log.
        ASSERT_EQ(warnings.size(), 1u);
        // The quotes are part of the search. Without them "above" would be found inside "fabove"
        // even if it were not listed.
        EXPECT_NE(warnings[0].find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
    // Saving writes only what was understood, so the whole original has to be put aside first.
    store.setInt("ok", 2);
    store.save();
    EXPECT_EQ(readText(file.string() + ".corrupt"), text);  // the skipped values are not lost
}

TEST_F(Settings, DefaultPathFollowsXdgDataHomeThenHome) {
    // Copies the value, since the pointer from getenv may not survive a setenv. An empty optional
    // means the variable was not set, which differs from being set to nothing.
    auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // Must run before the first setenv, or the test's own values would be the ones restored.
    auto xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/data/ringshot/settings.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative folder is passed over, which gives the same path as having no XDG_DATA_HOME at
    // all.
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/home/player/.local/share/ringshot/settings.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/home/player/.local/share/ringshot/settings.json");
    // Puts back an unset variable by unsetting it, so later tests do not see an empty one instead.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    // The checks above are EXPECT and not ASSERT, so a failing one still gets here and the
    // environment is restored for the rest of the process.
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST(SettingsRecording, PassesThroughAndRecordsSetsAndSaves) {
    // Keeps a copy of each event in order, so the list can be examined after the calls that made
    // it.
    struct List : Recorder {
        std::vector<TraceEvent> events;
        void record(const TraceEvent& e) override { events.push_back(e); }
    } recorder;
    MemorySettingsStore memory;
    RecordingSettingsStore store(memory, recorder);
    store.setInt("Best score", 12);
    store.save();
    // Read from both sides: the value must have reached the store underneath, and the wrapper must
    // answer from it.
    EXPECT_EQ(memory.getInt("Best score"), 12);
    EXPECT_EQ(store.getInt("Best score"), 12);
    // The reads above come before this count, so it also shows that reading a value records
    // nothing.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].kind, TraceEvent::Kind::SettingsSet);
    EXPECT_EQ(recorder.events[0].name, "Best score");
    EXPECT_EQ(recorder.events[0].value, 12);
    EXPECT_EQ(recorder.events[1].kind, TraceEvent::Kind::SettingsSave);
}
