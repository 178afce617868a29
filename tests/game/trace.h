#pragma once
// Recorders for the game's unit tests: every outward effect, and the settings written, with the
// questions the tests ask of them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace gametest {

using Names = std::vector<std::string>;

class Trace : public platform::Recorder {
  public:
    using Kind = platform::TraceEvent::Kind;
    std::vector<platform::TraceEvent> events;
    void record(const platform::TraceEvent& e) override { events.push_back(e); }

    int count(Kind kind, const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.kind == kind && e.name == name;
        return n;
    }
    Names all(Kind kind) const {
        Names out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e.name);
        return out;
    }
    // The names of one kind since the last take of that kind.
    Names take(Kind kind) {
        Names out;
        for (size_t i = taken_[int(kind)]; i < events.size(); ++i)
            if (events[i].kind == kind) out.push_back(events[i].name);
        taken_[int(kind)] = events.size();
        return out;
    }
    Names takeTriggers() { return take(Kind::Trigger); }

  private:
    size_t taken_[16] = {};
};

// Remembers every write and save, in order.
class JournalStore : public platform::SettingsStore {
  public:
    std::map<std::string, int32_t, std::less<>> values;
    std::vector<std::string> journal;
    bool hasKey(std::string_view key) const override { return values.count(key) > 0; }
    int32_t getInt(std::string_view key, int32_t fallback) const override {
        auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    void setInt(std::string_view key, int32_t value) override {
        values[std::string(key)] = value;
        journal.push_back(std::string(key) + "=" + std::to_string(value));
    }
    void save() override { journal.push_back("save"); }
};

}  // namespace gametest
