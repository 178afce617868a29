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

#include "platform/settings.h"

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

class WebSettingsStore : public SettingsValues {
  public:
    // Reads the entry now. Unreadable or malformed contents are reported once and treated as
    // empty (bad keys alone are skipped).
    WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry = "ringshot.settings");

    // Writes when something changed since the last good save.
    void save() override;

    bool dirty() const { return dirty_; }
    // Whether the last save was refused (the values live in memory only).
    bool inMemoryOnly() const { return failing_; }

    // The stored text for a set of values, and back. Parsing skips what is not a 32-bit
    // integer and describes it in `problems`; false when the text is not a JSON object.
    static std::string serialize(const Map& values);
    static bool parse(std::string_view text, Map& values, std::string& problems);

  private:
    KeyValueStorage* storage_;
    Log* log_;
    std::string entry_;
    bool failing_ = false;
};

}  // namespace platform
