#pragma once
// A recorder for the game's unit tests: keeps every outward effect, and answers the questions
// the tests ask of them.

#include <string>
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

}  // namespace gametest
