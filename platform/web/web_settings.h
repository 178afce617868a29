#pragma once
// Settings kept in the browser's storage (localStorage): one entry holding the same small JSON
// object as the desktop's settings file, {"Best score": 12, "Sound mute": 0, "Last run": "..."}.
//
// Every tab of the game shares the entry. A save reads it again and merges in the keys this
// tab changed (mergedWith), so a switch flipped in one tab never takes away a best score set
// in another. When another tab stores the entry, this one looks again: a best of its own that
// the other's write lowered, or a key of its own the other's write lost, is written back. (Two
// tabs flipping the same switch within the moment a write takes to reach the other tab: the
// browser's order decides.)
//
// A stored object with values that cannot be read is read as far as it can be, reported once
// with the keys, and kept aside under "<entry>.corrupt" (then ".corrupt.1", ...) before the
// first save replaces it.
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
    // Calls `changed` whenever another page of the site changes the entry `key`.
    virtual void watch(std::string_view /*key*/, std::function<void()> /*changed*/) {}
};

class WebSettingsStore : public SettingsValues {
  public:
    // Reads the entry now. What cannot be read is reported once and skipped.
    WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry = "ringshot.settings");

    // Writes when something changed since the last good save.
    void save() override;
    // Another page stored the entry: writes back what that write undid of this page's.
    void otherPageSaved();

    bool dirty() const { return !changed_.empty(); }
    // Whether the last save was refused (the values live in memory only).
    bool inMemoryOnly() const { return failing_; }

    // The stored text for a set of values.
    static std::string serialize(const Map& values, const Texts& texts = {});

    // Copies kept aside are numbered up to this; past it the newest is not kept.
    static constexpr int kMaxKeptAside = 10;

  private:
    bool keepAside(const std::string& text);

    KeyValueStorage* storage_;
    Log* log_;
    std::string entry_;
    Map written_;  // what this page last stored for each key it changed
    Texts writtenTexts_;
    bool failing_ = false;
};

}  // namespace platform
