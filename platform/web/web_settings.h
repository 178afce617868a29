#pragma once
// Settings kept in the browser's storage (localStorage): one entry holding the same small JSON
// object as the desktop's settings file, {"Best score": 12, "Sound mute": 0}.
//
// Browsers may refuse storage (private windows, storage turned off, a full quota). The store
// then keeps the values in memory for the session, says so once, and tries again at each save.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

// The browser's key-value storage, behind an interface so tests can refuse writes.
class KeyValueStorage {
  public:
    virtual ~KeyValueStorage() = default;
    // nullopt when there is no such entry or the storage cannot be read.
    virtual std::optional<std::string> read(std::string_view key) = 0;
    // False when the storage refused the value.
    virtual bool write(std::string_view key, std::string_view value) = 0;
};

class WebSettingsStore : public SettingsStore {
  public:
    // Reads the entry now. Unreadable or malformed contents are reported once and treated as
    // empty (bad keys alone are skipped).
    WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry = "ringshot.settings");

    bool hasKey(std::string_view key) const override { return values_.contains(key); }
    int32_t getInt(std::string_view key, int32_t fallback = 0) const override {
        auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    void setInt(std::string_view key, int32_t value) override;
    // Writes when something changed since the last good save.
    void save() override;

    bool dirty() const { return dirty_; }
    // Whether the last save was refused (the values live in memory only).
    bool inMemoryOnly() const { return failing_; }

    // The stored text for a set of values, and back. Parsing skips what is not a 32-bit
    // integer and describes it in `problems`; false when the text is not a JSON object.
    static std::string serialize(const std::map<std::string, int32_t, std::less<>>& values);
    static bool parse(std::string_view text, std::map<std::string, int32_t, std::less<>>& values,
                      std::string& problems);

  private:
    KeyValueStorage* storage_;
    Log* log_;
    std::string entry_;
    std::map<std::string, int32_t, std::less<>> values_;
    bool dirty_ = false;
    bool failing_ = false;
};

}  // namespace platform
