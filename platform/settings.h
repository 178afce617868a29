#pragma once
// Settings stores: in memory, file-backed with atomic saves, and a recording decorator.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

// What every store keeps in memory: names to 32-bit integers or texts, the keys this game
// changed since the last good save, and how each key merges. The stores differ only in where
// they save.
class SettingsValues : public SettingsStore {
  public:
    using Map = std::map<std::string, int32_t, std::less<>>;
    using Texts = std::map<std::string, std::string, std::less<>>;
    using Keys = std::set<std::string, std::less<>>;

    // The longest text a key holds; a longer one is neither kept nor read.
    static constexpr size_t kMaxTextBytes = 65536;

    bool hasKey(std::string_view key) const override {
        return values_.contains(key) || texts_.contains(key);
    }
    int32_t getInt(std::string_view key, int32_t fallback = 0) const override {
        auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    // Marks the key changed only when the value really changes; drops the keys that follow it.
    void setInt(std::string_view key, int32_t value) override;
    bool getString(std::string_view key, std::string& out) const override;
    // A text over kMaxTextBytes is refused (the key keeps what it held).
    void setString(std::string_view key, std::string_view value) override;
    void setMerge(std::string_view key, SettingsMerge rule) override;

    // What reading a stored settings object found besides its values.
    struct ReadReport {
        bool object = false;  // false: not an object at all, nothing was read
        std::string skipped;  // members not read: "\"key\" why; ..."
        std::string broken;   // where the text stops being JSON ("at byte 40: ..."), else empty
        bool clean() const { return object && skipped.empty() && broken.empty(); }
    };
    // Reads what it can of a settings object, member by member: a value that is not a whole
    // number in the 32-bit range ("x": 1e400, "y": true) or a text (into `texts`, when given)
    // of at most kMaxTextBytes costs only its own key, and a text cut short keeps the members
    // before the cut. Another tool may well write 57 as 57.0, which reads as 57.
    static ReadReport readText(std::string_view text, Map& values, Texts* texts = nullptr);
    // The warning for what a read found ("skipped \"x\" is out of the 32-bit range"), or
    // empty when the text was read whole.
    static std::string describe(std::string_view text, const ReadReport& report);
    // The settings object for a set of values. Keys come from code; a stray invalid byte must
    // not stop a save.
    static std::string writeObject(const Map& values, int indent, const Texts* texts = nullptr);

    // What a save writes over `stored` (what the file or entry holds now): the keys this game
    // changed, settled with the stored ones by their rules; the stored value of every other
    // key; this game's own value for a key missing there.
    Map mergedWith(const Map& stored) const;
    // The same for the texts, given `merged` = mergedWith(stored). A text that follows a key
    // goes with that key's value: this game's where its value stood, the stored one where
    // that stood; on a tie this game's when it changed it.
    Texts mergedTexts(const Map& stored, const Texts& storedTexts, const Map& merged) const;

  protected:
    // A stored value as the merge takes it: one above its key's ceiling counts as lowest.
    int32_t believed(std::string_view key, int32_t stored) const;
    // Whose value of `leader` a merge with `stored` keeps: 1 this game's, -1 the stored one,
    // 0 the same value (and scope) on both sides, or on neither.
    int side(std::string_view leader, const Map& stored, const Map& merged) const;

    Map values_;
    Texts texts_;
    Keys changed_;
    std::map<std::string, SettingsMerge, std::less<>> rules_;
};

class MemorySettingsStore : public SettingsValues {
  public:
    void save() override { changed_.clear(); }
};

// A small readable JSON file: {"Best score": 12, "Sound mute": 0, "Last run": "UlNSUAE..."}.
//
// Any number of games may share the file. A save takes a lock on "<file>.lock" (made once and
// left there: removing it would let two games hold it at once), reads the file again, merges
// in the keys this game changed (mergedWith), writes a temporary of its own beside the file
// ("<file>.<pid>.<random>.tmp"), syncs it and renames it over the file, then syncs the folder:
// a crash leaves either the old or the new file, never half of one, and no save undoes
// another's. Temporaries left by games that died mid-save are removed by the next game's first
// save.
//
// A file that cannot be read whole is reported once and read as far as it can be (bad keys
// alone are skipped); before a save replaces it, it is kept aside as "<file>.corrupt" (then
// ".corrupt.1", ".corrupt.2", ...: earlier ones are never overwritten). An empty file holds
// nothing to keep and is not kept aside.
//
// Only a regular file is ever read or replaced. A symbolic link is followed to the file it
// names, which is then the one replaced (the link stays). Anything else at the path - a FIFO, a
// device, a folder, a link to nothing - is reported once and left alone, and the settings live
// in memory for the session.
class FileSettingsStore : public SettingsValues {
  public:
    FileSettingsStore(std::string path, Log& log);

    // $XDG_DATA_HOME/ringshot/settings.json, else $HOME/.local/share/ringshot/settings.json.
    // The folders are made by the first save.
    static std::string defaultPath();

    // Writes only when something changed since the last good save. A failure is logged once
    // (until a save works again); the values stay in memory.
    void save() override;

    const std::string& path() const { return path_; }
    // Whether the last save attempt reached the disk.
    bool lastSaveFailed() const { return failing_; }
    // Whether the path holds something that is not ours to replace (nothing is ever written).
    bool inMemoryOnly() const { return memoryOnly_; }

  protected:
    // Writes the whole text to an open file. A seam for tests that fail a save midway.
    virtual bool writeAll(int fd, std::string_view bytes);

    // How long a save waits for another game's save to finish before it gives up (and tries
    // again at the next save).
    static constexpr int kLockWaitMs = 5000;

  private:
    void load();
    bool writeFile(std::string& error);
    bool keepAside(std::string& error);
    void removeDeadTemporaries();
    void useMemoryOnly(const std::string& why);

    std::string path_;
    std::string file_;  // what is read and replaced: the path, or the file its link names
    Log* log_;
    bool failing_ = false;
    bool memoryOnly_ = false;
    bool clearedTemporaries_ = false;
};

// Passes everything to another store and records sets and saves.
class RecordingSettingsStore : public SettingsStore {
  public:
    RecordingSettingsStore(SettingsStore& inner, Recorder& recorder)
        : inner_(&inner), recorder_(&recorder) {}
    bool hasKey(std::string_view key) const override { return inner_->hasKey(key); }
    int32_t getInt(std::string_view key, int32_t fallback = 0) const override {
        return inner_->getInt(key, fallback);
    }
    void setInt(std::string_view key, int32_t value) override;
    bool getString(std::string_view key, std::string& out) const override {
        return inner_->getString(key, out);
    }
    void setString(std::string_view key, std::string_view value) override;
    void save() override;
    void setMerge(std::string_view key, SettingsMerge rule) override {
        inner_->setMerge(key, std::move(rule));
    }
    SettingsStore& inner() const { return *inner_; }

  private:
    SettingsStore* inner_;
    Recorder* recorder_;
};

}  // namespace platform
