#pragma once
// Settings stores: in memory, and file-backed with atomic saves. (Stub.)

#include <map>
#include <string>

#include "platform/services.h"

namespace platform {

class MemorySettingsStore : public SettingsStore {
  public:
    bool hasKey(std::string_view key) const override { return values_.count(std::string(key)) > 0; }
    int32_t getInt(std::string_view key, int32_t fallback) const override {
        auto it = values_.find(std::string(key));
        return it == values_.end() ? fallback : it->second;
    }
    void setInt(std::string_view key, int32_t value) override { values_[std::string(key)] = value; }
    void save() override {}

  private:
    std::map<std::string, int32_t> values_;
};

}  // namespace platform
