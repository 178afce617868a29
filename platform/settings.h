#pragma once
// Settings stores: in memory, file-backed with atomic saves, and a recording decorator.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

// What every store keeps in memory: names to 32-bit integers, and whether they changed since
// the last good save. The stores differ only in where they save.
class SettingsValues : public SettingsStore {
  public:
    using Map = std::map<std::string, int32_t, std::less<>>;

    bool hasKey(std::string_view key) const override { return values_.contains(key); }
    int32_t getInt(std::string_view key, int32_t fallback = 0) const override {
        auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    // Marks the values changed only when the value really changes.
    void setInt(std::string_view key, int32_t value) override;

    // Reads the members of a settings object. What is not a whole number in the 32-bit range is
    // skipped and described in `problems` ("\"key\" why; ..."); another tool may well write 57
    // as 57.0, which reads as 57.
    static void readObject(const nlohmann::json& doc, Map& values, std::string& problems);
    // The settings object for a set of values. Keys come from code; a stray invalid byte must
    // not stop a save.
    static std::string writeObject(const Map& values, int indent);

  protected:
    Map values_;
    bool dirty_ = false;
};

class MemorySettingsStore : public SettingsValues {
  public:
    void save() override { dirty_ = false; }
};

// A small readable JSON file: {"Best score": 12, "Sound mute": 0}.
//
// Saving writes a temporary file beside the real one, syncs it and renames it over the old file,
// so a crash leaves either the old or the new file, never half of one. A file that cannot be
// read is reported once and treated as empty (bad keys alone are skipped); it is kept aside as
// "<file>.corrupt" (then ".corrupt.1", ".corrupt.2", ...: earlier ones are never overwritten)
// before the first save replaces it.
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

  private:
    void load();
    bool writeFile(std::string& error);
    bool keepAside(std::string& error);
    void useMemoryOnly(const std::string& why);

    std::string path_;
    std::string file_;  // what is read and replaced: the path, or the file its link names
    Log* log_;
    bool keepAside_ = false;  // the file on disk holds something we could not read
    bool failing_ = false;
    bool memoryOnly_ = false;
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
    void save() override;
    SettingsStore& inner() const { return *inner_; }

  private:
    SettingsStore* inner_;
    Recorder* recorder_;
};

}  // namespace platform
