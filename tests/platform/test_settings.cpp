// The settings file: round trips, interrupted and failed saves, corrupt files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Checks how settings survive loading, saving, damage and a second game on the same file. A file
// store loads in its constructor, answers reads and sets from memory and writes on save, so a
// typical test writes a text, builds a store, sets, saves, and builds a second store to see what
// reached the disk. The fixture gives each test a fresh folder and gathers warnings, whose number
// and wording are checked too. The merge tests skip the file and hand stored values straight to a
// memory store.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const fs::path& p, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed by the end of this statement and a
    // store built next sees the whole text. An existing file is truncated.
    std::ofstream(p, std::ios::binary) << text;
}

class Settings : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path file;
    Log log;
    std::vector<std::string> warnings;

    // The names in the folder, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // The directory iterator promises no order, so the names are sorted to be comparable with
        // a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/ringshot-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir / "settings.json";
        log.setSink([this](LogLevel level, std::string_view text) {
            // Only warnings are collected; messages at other levels do not disturb the tests that
            // count them.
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
        // Half the bytes really reach the file, so the save has a partial temporary to clean up
        // and not just an error to report.
        FileSettingsStore::writeAll(fd, bytes.substr(0, bytes.size() / 2));
        // Set after the real write, which may change errno itself.
        errno = ENOSPC;
        return false;
    }
};

}  // namespace

TEST_F(Settings, RoundTripThroughARealFileInNewFolders) {
    // Neither folder exists yet, so the first save has to create both levels.
    file = dir / "deep" / "er" / "settings.json";
    {
        // The inner scope ends this store before the next one is built, so the values read later
        // can only come from the file.
        FileSettingsStore store(file.string(), log);
        EXPECT_FALSE(store.hasKey("Best score"));
        EXPECT_EQ(store.getInt("Best score", 7), 7);
        store.setInt("Best score", 12);
        store.setInt("Sound mute", 0);
        // The two ends of the 32-bit range must come back exactly, neither clipped nor rejected as
        // out of range.
        store.setInt("Lowest", INT32_MIN);
        store.setInt("Highest", INT32_MAX);
        store.save();
        EXPECT_FALSE(store.lastSaveFailed());
    }
    FileSettingsStore again(file.string(), log);
    EXPECT_EQ(again.getInt("Best score"), 12);
    EXPECT_TRUE(again.hasKey("Sound mute"));
    EXPECT_EQ(again.getInt("Lowest"), INT32_MIN);
    EXPECT_EQ(again.getInt("Highest"), INT32_MAX);
    EXPECT_NE(readText(file).find("\"Best score\": 12"), std::string::npos);  // readable
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, StaleTemporaryBesideAGoodFileIsIgnoredAndReplaced) {
    writeText(file, R"({"Best score": 40})");
    // The leftover holds a higher score and broken JSON. Reading it would give 99 or a warning,
    // and the test expects neither.
    writeText(file.string() + ".tmp", R"({"Best score": 99, "half wri)");
    FileSettingsStore store(file.string(), log);
    EXPECT_EQ(store.getInt("Best score"), 40);
    store.setInt("Best score", 41);
    store.save();
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 41);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, SaveFailingMidwayLeavesTheOldFileIntact) {
    const std::string old = R"({"Best score": 40})";
    writeText(file, old);
    // Both saves fail after half their bytes. The target can stay intact only because the new text
    // goes to another name first and replaces the old file once it is complete.
    HalfWritingStore store(file.string(), log);
    store.setInt("Best score", 41);
    store.save();
    store.setInt("Best score", 42);
    store.save();
    EXPECT_TRUE(store.lastSaveFailed());
    EXPECT_EQ(readText(file), old);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_EQ(store.getInt("Best score"), 42);  // kept in memory
    EXPECT_EQ(warnings.size(), 1u);             // not once per save
}

TEST_F(Settings, SaveIntoAFolderThatCannotBeMadeWarnsOnceAndKeepsValues) {
    // A regular file stands where the folder should be, so creating the folder fails whatever the
    // user's rights, root included.
    writeText(dir / "not a folder", "");
    FileSettingsStore store((dir / "not a folder" / "settings.json").string(), log);
    store.setInt("Best score", 5);
    store.save();
    // Nothing was stored the first time, so this save meets the same failure again and must stay
    // silent about it.
    store.save();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("could not save"), std::string::npos);
    EXPECT_EQ(store.getInt("Best score"), 5);
}

// Each text goes through the same steps: loading warns once, a save without changes leaves the
// file alone, and the first save after a change moves the old text aside and writes a file that
// reads back without a warning.
TEST_F(Settings, UnreadableFileIsReportedOnceTreatedAsEmptyAndKeptAside) {
    // A number cut short may be a smaller best than the one written: it is not read.
    const std::vector<std::string> bad = {"", "  \n", "{\"Best score\": 1", "[1, 2]",
                                          "\xff\xfe garbage"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        warnings.clear();
        // A copy kept from the previous round would push this round's copy to a numbered name, and
        // the check on the plain name would compare the wrong text.
        fs::remove(file.string() + ".corrupt");
        writeText(file, text);
        FileSettingsStore store(file.string(), log);
        EXPECT_EQ(warnings.size(), 1u);
        EXPECT_FALSE(store.hasKey("Best score"));
        store.save();  // nothing changed: the unreadable file stays as it is
        EXPECT_EQ(readText(file), text);
        store.setInt("Best score", 3);
        store.save();
        // An empty file holds nothing to keep: it never takes a place among the kept copies.
        const bool empty = text.find_first_not_of(" \n") == std::string::npos;
        EXPECT_EQ(fs::exists(file.string() + ".corrupt"), !empty);
        if (!empty) {
            EXPECT_EQ(readText(file.string() + ".corrupt"), text);
        }
        EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 3);
        EXPECT_EQ(warnings.size(), 1u);
    }
}

// One value nothing can read costs that key alone: the best beside it is read, the warning
// names the key, and the file as it was is kept aside before the first save replaces it.
TEST_F(Settings, OneUnreadableValueCostsOnlyItsOwnKey) {
    // Holds the file text, the integers that must still be readable, a piece of the expected
    // warning, and the strings that must still be readable, none unless given.
    struct Case {
        std::string text;
        SettingsValues::Map read;
        std::string says;
        SettingsValues::Texts texts = {};
    };
    // The kept run of the first case is 65537 letters, one over the limit. In the third, the
    // bracket inside the quoted "]" must not end the list, or skipping "z" would stop early and
    // lose "Music mute". In the cut text, byte 36, counted from zero, is the quote that opens the
    // unfinished key.
    const Case cases[] = {
        // A kept run too long to be ours; the run beside it is read.
        {R"({"Best score": 40, "Best run": ")" +
             std::string(SettingsValues::kMaxTextBytes + 1, 'A') + R"(", "Last run": "UlNSUA"})",
         {{"Best score", 40}},
         R"(skipped "Best run" is longer than 65536 bytes)",
         {{"Last run", "UlNSUA"}}},
        {R"({"Best score": 40, "x": 1e400, "Sound mute": 1})",
         {{"Best score", 40}, {"Sound mute", 1}},
         R"(skipped "x" is out of the 32-bit range)"},
        {R"({"Best score": 40, "y": tru, "z": {"a": [1, "]"]}, "Music mute": 1})",
         {{"Best score", 40}, {"Music mute", 1}},
         R"(skipped "y" is not valid JSON; "z" is not an integer)"},
        // Cut short: what came before the cut stands.
        {R"({"Best score": 40, "Sound mute": 1, "Mus)",
         {{"Best score", 40}, {"Sound mute", 1}},
         "not valid JSON at byte 36: the text breaks off"},
        {R"({"Best score": 40} trailing)", {{"Best score", 40}}, "more text after the object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        warnings.clear();
        fs::remove_all(dir);
        fs::create_directory(dir);
        writeText(file, c.text);
        FileSettingsStore store(file.string(), log);
        SettingsValues::Map shown;
        // Asks for every integer key the cases mention, the skipped and cut ones included, so a
        // value wrongly let through shows up as an extra entry.
        for (const char* key : {"Best score", "Sound mute", "Music mute", "x", "y", "z", "Mus"})
            if (store.hasKey(key)) shown[key] = store.getInt(key);
        EXPECT_EQ(shown, c.read);
        for (const char* key : {"Best run", "Last run"}) {
            std::string text;
            auto expected = c.texts.find(key);
            // The call reports whether the key holds a string, so a skipped run must give false
            // here and not an empty text.
            EXPECT_EQ(store.getString(key, text), expected != c.texts.end()) << key;
            if (expected != c.texts.end()) {
                EXPECT_EQ(text, expected->second);
            }
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        // A key that no case uses: it gives the store a change to save without touching the values
        // under test.
        store.setInt("Vibration mute", 1);
        store.save();
        // The kept copy is the whole original text, byte for byte, so the skipped values can still
        // be recovered by hand.
        EXPECT_EQ(readText(file.string() + ".corrupt"), c.text);
        FileSettingsStore again(file.string(), log);
        EXPECT_EQ(again.getInt("Best score"), 40);
        EXPECT_EQ(again.getInt("Vibration mute"), 1);
        EXPECT_EQ(warnings.size(), 1u);  // the new file reads whole
    }
}

// Each round overwrites the good file of the round before with another unreadable text. The copies
// take the plain name first, then .1, .2 and .3, so a save has to look for a free name and must
// not overwrite an earlier copy.
TEST_F(Settings, EveryUnreadableFileIsKeptUnderItsOwnNumber) {
    const std::vector<std::string> bad = {"first", "{\"second\"", "[3]", "fourth"};
    for (const std::string& text : bad) {
        writeText(file, text);
        FileSettingsStore store(file.string(), log);
        store.setInt("Best score", 1);
        store.save();
    }
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"settings.json", "settings.json.corrupt",
                                        "settings.json.corrupt.1", "settings.json.corrupt.2",
                                        "settings.json.corrupt.3", "settings.json.lock"}));
    EXPECT_EQ(readText(file.string() + ".corrupt"), bad[0]);
    EXPECT_EQ(readText(file.string() + ".corrupt.1"), bad[1]);
    EXPECT_EQ(readText(file.string() + ".corrupt.3"), bad[3]);
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 1);
}

// Only a regular file is ever replaced. Anything else at the path is left exactly as it is,
// never opened for writing (nor, for a FIFO, waited on), and the settings live in memory.
TEST_F(Settings, SomethingOtherThanARegularFileIsLeftAloneAndSettingsStayInMemory) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: cannot be made here
        const char* says;
    };
    // Every maker gets the settings path itself, so the store meets the odd object exactly where
    // it expects its file. The text in each row must appear in the warning.
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "a FIFO"},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, "a folder"},
        // /dev/null's numbers: what a player running as root could give as the path.
        {"device",
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "a device"},
        {"link to a fifo",
         [](const fs::path& p) {
             // A relative link is resolved from the folder that holds it, so the link stores only
             // the file name of the target and not its full path.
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
        fs::remove_all(dir);
        fs::create_directory(dir);
        warnings.clear();
        // A device node that cannot be made skips its case; failing to make any of the other kinds
        // counts as a test failure.
        if (!c.make(file)) {
            // Only root may make a device node, and not in every container.
            if (std::string(c.name) != "device") ADD_FAILURE() << "cannot make " << c.name;
            continue;
        }
        // Taken after the object is made and before the store opens, so even a lock file left by
        // the store would show as a difference.
        const auto before = listing();
        // symlink_status looks at the link itself. Following it would hide a link that had been
        // replaced by a file.
        const auto type = fs::symlink_status(file).type();
        FileSettingsStore store(file.string(), log);
        EXPECT_FALSE(store.hasKey("Best score"));
        store.setInt("Best score", 9);
        store.save();
        store.setInt("Best score", 10);
        // The second save repeats the situation of the first, yet the warning count below must
        // stay at one.
        store.save();
        EXPECT_EQ(store.getInt("Best score"), 10);  // kept for the session
        EXPECT_EQ(listing(), before);               // nothing made, moved or kept aside
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        ASSERT_EQ(warnings.size(), 1u);  // said once, at the start
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("kept in memory"), std::string::npos) << warnings[0];
    }
}

TEST_F(Settings, ALinkToARegularFileIsFollowedAndStaysALink) {
    // The link leads into another folder, so a save that replaced the path it was given would
    // leave the real file at 20 and turn the link into a plain file.
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "ringshot.json";
    writeText(real, R"({"Best score": 20})");
    fs::create_symlink("real/ringshot.json", file);
    {
        FileSettingsStore store(file.string(), log);
        EXPECT_EQ(store.getInt("Best score"), 20);
        store.setInt("Best score", 21);
        store.save();
        EXPECT_FALSE(store.lastSaveFailed());
    }
    EXPECT_TRUE(fs::is_symlink(file));
    // Read through the real path first: this shows the new score went into the target, and the
    // next line shows the link still leads there.
    EXPECT_EQ(FileSettingsStore(real.string(), log).getInt("Best score"), 21);
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 21);
    EXPECT_TRUE(warnings.empty());
}

// A file edited by hand or by another tool may write whole numbers as 57.0 or 1e3.
TEST_F(Settings, WholeValuedNumbersAreReadAsIntegers) {
    writeText(file, R"({"Best score": 57.0, "a": 1e3, "b": -0.0, "c": -2147483648.0})");
    FileSettingsStore store(file.string(), log);
    // None of the expected values is -1, so a key that was skipped cannot pass for one that was
    // read, not even the zero.
    EXPECT_EQ(store.getInt("Best score", -1), 57);
    EXPECT_EQ(store.getInt("a", -1), 1000);
    EXPECT_EQ(store.getInt("b", -1), 0);
    EXPECT_EQ(store.getInt("c", -1), INT32_MIN);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, OnlyTheBadKeysOfAFileAreSkipped) {
    // The limits themselves are valid and their neighbours are not: 2147483648 is one above the
    // highest 32-bit value and -2147483649 one below the lowest. "huge" is 2 to the power 64,
    // which does not fit an unsigned 64-bit integer either, and "fabove" is whole but too large.
    const std::string text = R"({"ok": 1, "max": 2147483647, "min": -2147483648,
        "float": 1.5, "text": "x", "flag": true, "list": [1], "fabove": 2147483648.0,
        "above": 2147483648, "below": -2147483649, "huge": 18446744073709551616})";
    writeText(file, text);
    FileSettingsStore store(file.string(), log);
    EXPECT_EQ(store.getInt("ok"), 1);
    EXPECT_EQ(store.getInt("max"), INT32_MAX);
    EXPECT_EQ(store.getInt("min"), INT32_MIN);
    std::string kept;
    EXPECT_TRUE(store.getString("text", kept));  // a text is a value of its own kind
    EXPECT_EQ(kept, "x");
    for (const char* key : {"float", "flag", "list", "fabove", "above", "below", "huge"}) {
        EXPECT_FALSE(store.hasKey(key)) << key;
        // One warning names all the skipped keys; the count stays at one however many there are.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
    store.setInt("ok", 2);
    store.save();
    EXPECT_EQ(readText(file.string() + ".corrupt"), text);  // the skipped values are not lost
}

TEST_F(Settings, DefaultPathFollowsXdgDataHomeThenHome) {
    // Copies the value, because the pointer from getenv may not survive the setenv calls below,
    // and keeps "not set" apart from "set to nothing".
    auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/data/ringshot/settings.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as not set, so the path falls back to the one under HOME and
    // does not depend on the current folder.
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/home/player/.local/share/ringshot/settings.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileSettingsStore::defaultPath(), "/home/player/.local/share/ringshot/settings.json");
    // A variable that was absent is removed again and not set to an empty text. The environment
    // belongs to the whole process, so tests that run later would see a leftover.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST(SettingsRecording, PassesThroughAndRecordsSetsAndSaves) {
    // Keeps copies of the events in the order they arrive, so the test can check both their number
    // and their sequence.
    struct List : Recorder {
        std::vector<TraceEvent> events;
        void record(const TraceEvent& e) override { events.push_back(e); }
    } recorder;
    MemorySettingsStore memory;
    RecordingSettingsStore store(memory, recorder);
    store.setInt("Best score", 12);
    store.save();
    EXPECT_EQ(memory.getInt("Best score"), 12);
    EXPECT_EQ(store.getInt("Best score"), 12);
    // Two events for one set and one save: the reads above passed through without being recorded.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].kind, TraceEvent::Kind::SettingsSet);
    EXPECT_EQ(recorder.events[0].name, "Best score");
    EXPECT_EQ(recorder.events[0].value, 12);
    EXPECT_EQ(recorder.events[1].kind, TraceEvent::Kind::SettingsSave);
}

namespace {

// Of the stored value and ours, the higher stands. Keys that belong to a day name that day's key
// as the second value instead.
const SettingsMerge kHighest{SettingsMerge::Kind::Highest, {}};

}  // namespace

// Two games on one file, each saving what it changed: neither undoes the other's keys, a
// lower best never replaces a higher one, and the switch flipped last stands.
TEST_F(Settings, TwoGamesOnOneFileKeepEachOthersValues) {
    // Both stores load before either saves, so each goes on working from values the other has
    // since changed in the file.
    FileSettingsStore a(file.string(), log), b(file.string(), log);
    for (FileSettingsStore* s : {&a, &b}) s->setMerge("Best score", kHighest);
    a.setInt("Best score", 2);
    a.save();
    b.setInt("Sound mute", 1);  // b loaded before a scored
    b.save();
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 2);
    // Lower than the 2 that a stored, so the merge keeps 2 although this save comes later.
    b.setInt("Best score", 1);
    b.save();
    // No rule was given for this key, so a changed value simply replaces the stored one: this 0
    // comes after b's 1 and stands.
    a.setInt("Sound mute", 0);
    a.save();
    a.setInt("Music mute", 1);
    a.save();
    FileSettingsStore c(file.string(), log);
    EXPECT_EQ(c.getInt("Best score"), 2);
    EXPECT_EQ(c.getInt("Sound mute"), 0);
    EXPECT_EQ(c.getInt("Music mute"), 1);
    // Only the lock stays beside the file: no temporary, nothing kept aside.
    EXPECT_EQ(listing(), (std::vector<std::string>{"settings.json", "settings.json.lock"}));
    EXPECT_TRUE(warnings.empty());
}

// The same with kept runs: the best run stays the one that set the best, whichever game saves
// last, and what is read back is the text written.
TEST_F(Settings, TwoGamesOnOneFileKeepTheBestRunWithTheBest) {
    FileSettingsStore a(file.string(), log), b(file.string(), log);
    for (FileSettingsStore* s : {&a, &b}) {
        s->setMerge("Best score", kHighest);
        // The last value ties the run to "Best score": the run is kept only from the side whose
        // score stands. INT32_MAX leaves the ceiling out of play.
        s->setMerge("Best run", {SettingsMerge::Kind::Newer, {}, INT32_MAX, "Best score"});
    }
    // 3011 characters, well under the limit of 65536, with a dash and an underscore to show that
    // such characters come back unchanged.
    const std::string run12 = "UlNSUAE-" + std::string(3000, 'x') + "_12";
    a.setInt("Best score", 12);
    a.setString("Best run", run12);
    a.save();
    b.setInt("Best score", 10);  // b loaded before a scored
    // b's 10 loses to the stored 12, so this run is dropped with it, while "Last run" has no such
    // tie and is written.
    b.setString("Best run", "r10");
    b.setString("Last run", "r10");
    b.save();
    // No run is set for 14. The stored one belongs to 12, so it has to leave the file when 14 goes
    // in.
    b.setInt("Best score", 14);  // b beats it, and is killed before its run ends
    b.save();
    FileSettingsStore c(file.string(), log);
    std::string text;
    EXPECT_EQ(c.getInt("Best score"), 14);
    EXPECT_FALSE(c.getString("Best run", text)) << "14 paired with the run of 12";
    a.setString("Last run", run12);
    // a still knows 12 and its run, but the file says 14. Writing the run back would pair it with
    // a score it did not set, so only "Last run" goes through.
    a.save();  // a is behind on the best: its run does not come back
    FileSettingsStore d(file.string(), log);
    EXPECT_FALSE(d.getString("Best run", text));
    ASSERT_TRUE(d.getString("Last run", text));
    EXPECT_EQ(text, run12);
    EXPECT_TRUE(warnings.empty());
}

// How a save settles each key with what another game stored meanwhile.
TEST(SettingsMerge, EachKeyByTheRuleTheGameGave) {
    // "loaded" is what our game read at its start, "set" what it changed since, and "stored" what
    // the file holds at the moment of saving.
    struct Case {
        const char* what;
        SettingsValues::Map loaded, set, stored, expected;
    };
    // The day is settled before the keys that depend on it. Our day 11 beats the stored 10, so a
    // best of 0 replaces 50; the other way round, 70 from day 10 does not beat 3 from day 11.
    const Case cases[] = {
        {"keys we did not change stay as stored",
         {{"Best score", 5}, {"Sound mute", 0}},
         {},
         {{"Best score", 9}, {"Sound mute", 1}},
         {{"Best score", 9}, {"Sound mute", 1}}},
        {"a key the stored values lack is ours", {{"Best score", 5}}, {}, {}, {{"Best score", 5}}},
        {"a switch we flipped: ours",
         {{"Sound mute", 0}},
         {{"Sound mute", 1}},
         {{"Sound mute", 0}},
         {{"Sound mute", 1}}},
        {"a best: the higher", {}, {{"Best score", 3}}, {{"Best score", 7}}, {{"Best score", 7}}},
        {"a best: ours when higher",
         {},
         {{"Best score", 8}},
         {{"Best score", 7}},
         {{"Best score", 8}}},
        {"a daily best on the same day: the higher",
         {},
         {{"Daily day", 10}, {"Daily best", 4}},
         {{"Daily day", 10}, {"Daily best", 6}},
         {{"Daily day", 10}, {"Daily best", 6}}},
        {"a new day's first best replaces the day before's",
         {},
         {{"Daily day", 11}, {"Daily best", 0}, {"Daily streak", 2}},
         {{"Daily day", 10}, {"Daily best", 50}, {"Daily streak", 1}},
         {{"Daily day", 11}, {"Daily best", 0}, {"Daily streak", 2}}},
        {"a game still on the day before changes nothing of the new day",
         {},
         {{"Daily day", 10}, {"Daily best", 70}, {"Daily streak", 1}},
         {{"Daily day", 11}, {"Daily best", 3}, {"Daily streak", 2}},
         {{"Daily day", 11}, {"Daily best", 3}, {"Daily streak", 2}}},
        {"nor adds a day's best the new day lacks",
         {},
         {{"Daily day", 10}, {"Daily best", 70}},
         {{"Daily day", 11}},
         {{"Daily day", 11}}},
        // Days after 20 (today, say) are not believed: a clock that ran ahead left them.
        {"a stored day after the ceiling loses to ours, and its best and streak with it",
         {},
         {{"Daily day", 12}, {"Daily best", 0}, {"Daily streak", 1}},
         {{"Daily day", 40}, {"Daily best", 9}, {"Daily streak", 5}},
         {{"Daily day", 12}, {"Daily best", 0}, {"Daily streak", 1}}},
        {"a stored day within the ceiling still wins",
         {},
         {{"Daily day", 12}, {"Daily best", 0}},
         {{"Daily day", 20}, {"Daily best", 9}},
         {{"Daily day", 20}, {"Daily best", 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the protected map directly. Going through setInt would make the loaded values
        // count as changes of ours, and the cases about unchanged keys would test nothing.
        struct Store : MemorySettingsStore {
            explicit Store(const SettingsValues::Map& v) { values_ = v; }
        } store(c.loaded);
        store.setMerge("Best score", kHighest);
        // The ceiling of 20 is inclusive: a stored 20 beats our 12, while a stored 40 is not
        // believed and our 12 stands.
        store.setMerge("Daily day", {SettingsMerge::Kind::Highest, {}, 20});
        // The higher best wins only when both sides are on the same day: 4 against 6 on day 10
        // gives 6. On different days the best follows the day that won.
        store.setMerge("Daily best", {SettingsMerge::Kind::Highest, "Daily day"});
        // A streak is not a record, so the larger number has no claim: with the day settled as
        // ours, a changed 1 replaces a stored 5.
        store.setMerge("Daily streak", {SettingsMerge::Kind::Newer, "Daily day"});
        for (const auto& [key, value] : c.set) store.setInt(key, value);
        EXPECT_EQ(store.mergedWith(c.stored), c.expected);
    }
}

// A kept run stands or falls with the score it set, so a best score is never paired with
// another run's replay; the last run is simply the newer.
TEST(SettingsMerge, ARunGoesWithTheScoreItSet) {
    // Numbers and strings are given separately for each of the three states, since the store keeps
    // them in two maps. Only the merged strings are compared here.
    struct Case {
        const char* what;
        SettingsValues::Map loaded;
        SettingsValues::Texts loadedTexts;
        SettingsValues::Map set;
        SettingsValues::Texts setTexts;
        SettingsValues::Map stored;
        SettingsValues::Texts storedTexts, expected;
    };
    // In the first case our 12 beats the stored 10 and brings "r12". In the third, 12 wins as well
    // but has no run yet, so both copies of "r10" go and nothing takes their place: no run is
    // better than the wrong one.
    const Case cases[] = {
        {"our higher best brings its run",
         {{"Best score", 5}},
         {{"Best run", "r5"}},
         {{"Best score", 12}},
         {{"Best run", "r12"}},
         {{"Best score", 10}},
         {{"Best run", "r10"}},
         {{"Best run", "r12"}}},
        {"our lower best leaves the stored run",
         {},
         {},
         {{"Best score", 8}},
         {{"Best run", "r8"}},
         {{"Best score", 10}},
         {{"Best run", "r10"}},
         {{"Best run", "r10"}}},
        {"a best raised before its run ended takes the old best's run away",
         {{"Best score", 10}},
         {{"Best run", "r10"}},
         {{"Best score", 12}},
         {},
         {{"Best score", 10}},
         {{"Best run", "r10"}},
         {}},
        {"a game behind on the best keeps the stored run, and writes its last run",
         {{"Best score", 10}},
         {{"Best run", "r10"}, {"Last run", "a"}},
         {},
         {{"Last run", "b"}},
         {{"Best score", 15}},
         {{"Best run", "r15"}, {"Last run", "c"}},
         {{"Best run", "r15"}, {"Last run", "b"}}},
        {"the same best: our run when we kept one, else the stored one",
         {{"Best score", 10}},
         {},
         {{"Best score", 12}},
         {},
         {{"Best score", 12}},
         {{"Best run", "r12"}},
         {{"Best run", "r12"}}},
        {"a new day takes the day before's best run away",
         {{"Daily day", 10}, {"Daily best", 5}},
         {{"Daily best run", "d5"}},
         {{"Daily day", 11}, {"Daily best", 0}},
         {},
         {{"Daily day", 10}, {"Daily best", 5}},
         {{"Daily best run", "d5"}},
         {}},
        {"a game on the day before leaves the new day's run",
         {},
         {},
         {{"Daily day", 10}, {"Daily best", 70}},
         {{"Daily best run", "d70"}},
         {{"Daily day", 11}, {"Daily best", 3}},
         {{"Daily best run", "d3"}},
         {{"Daily best run", "d3"}}},
        {"the same day, our higher best: our run",
         {},
         {},
         {{"Daily day", 11}, {"Daily best", 9}},
         {{"Daily best run", "d9"}},
         {{"Daily day", 11}, {"Daily best", 3}},
         {{"Daily best run", "d3"}},
         {{"Daily best run", "d9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeds both maps directly, so that the loaded scores and runs do not count as changes
        // made by this game.
        struct Store : MemorySettingsStore {
            Store(const SettingsValues::Map& v, const SettingsValues::Texts& t) {
                values_ = v;
                texts_ = t;
            }
        } store(c.loaded, c.loadedTexts);
        store.setMerge("Best score", kHighest);
        store.setMerge("Daily day", {SettingsMerge::Kind::Highest, {}});
        store.setMerge("Daily best", {SettingsMerge::Kind::Highest, "Daily day"});
        store.setMerge("Best run", {SettingsMerge::Kind::Newer, {}, INT32_MAX, "Best score"});
        // The links form a chain: the run follows "Daily best", which follows "Daily day". When
        // day 11 replaces day 10, the best of 5 goes, and "d5" goes with it although nobody
        // touched the run.
        store.setMerge("Daily best run", {SettingsMerge::Kind::Newer, {}, INT32_MAX, "Daily best"});
        for (const auto& [key, value] : c.set) store.setInt(key, value);
        // The runs are set after their scores, in the same order as in the test with two games, so
        // each run belongs to the score already in place.
        for (const auto& [key, value] : c.setTexts) store.setString(key, value);
        // The merged numbers are worked out first and passed in, because which run survives
        // depends on which score did.
        EXPECT_EQ(store.mergedTexts(c.stored, c.storedTexts, store.mergedWith(c.stored)),
                  c.expected);
    }
}

// Under the lock no live game is between making its temporary and renaming it: what a game
// that died mid-save left is cleared; a live game's (an older version's, say) is left alone.
TEST_F(Settings, TemporariesOfGamesThatDiedAreCleared) {
    writeText(file, R"({"Best score": 4})");
    // The number in the name is the process that made the file. 999999999 is above the highest
    // process number Linux gives out, so no running process can match it.
    const std::string dead = file.string() + ".999999999.00000000deadbeef.tmp";
    // The parent of the test process is certainly another process, and it is normally still
    // running while the test does, so this file stands for a game in the middle of a save.
    const std::string live = file.string() + "." + std::to_string(::getppid()) + ".0000abcd.tmp";
    writeText(dead, "");
    writeText(live, "");
    FileSettingsStore store(file.string(), log);
    store.setInt("Sound mute", 1);
    store.save();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    // Clearing the leftovers must not cost the real file its score, which this store loaded but
    // did not change.
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 4);
    EXPECT_TRUE(warnings.empty());
}

// A save waits for another game's save to finish (the lock) rather than racing it.
TEST_F(Settings, ASaveWaitsForTheLockOfAnotherGame) {
    const std::string lockName = file.string() + ".lock";
    // flock ties the lock to this opening of the file and not to the process, so the store's own
    // opening of the same name has to wait just as it would for another game.
    int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Holds the lock for about 200 ms after the main thread took it, then writes the file and
    // releases the lock by closing its only descriptor.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writeText(file, R"({"Best score": 30})");  // its save, just before it lets go
        ::close(fd);
    });
    // Built while the other side is still asleep, so it loads no score. The 30 can be seen only if
    // save reads the file again once it has the lock.
    FileSettingsStore store(file.string(), log);
    store.setMerge("Best score", kHighest);
    store.setInt("Best score", 20);
    const auto start = std::chrono::steady_clock::now();
    store.save();
    const auto waited = std::chrono::steady_clock::now() - start;
    other.join();
    // Less than the full 200 ms, because the thread may begin its sleep a little before the clock
    // is read here.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_FALSE(store.lastSaveFailed());
    // Our 20 met the 30 written under the lock and the higher one stayed. A save that had not
    // waited would have left a different order of writes, and one that skipped the merge would
    // have left 20.
    EXPECT_EQ(FileSettingsStore(file.string(), log).getInt("Best score"), 30);
    EXPECT_TRUE(warnings.empty());
}
