#include "platform/web/web_settings.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace platform {

WebSettingsStore::WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry)
    : storage_(&storage), log_(&log), entry_(std::move(entry)) {
    std::optional<std::string> text = storage_->read(entry_);
    if (!text) return;  // first visit, or no storage at all (the first save says so)
    std::string problems;
    if (!parse(*text, values_, problems)) {
        values_.clear();
        log_->warning("stored settings (" + entry_ +
                      ") are not a JSON object of integers; "
                      "starting with empty settings");
        return;
    }
    if (!problems.empty()) log_->warning("stored settings (" + entry_ + "): skipped " + problems);
}

void WebSettingsStore::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    dirty_ = true;
}

void WebSettingsStore::save() {
    if (!dirty_) return;
    if (storage_->write(entry_, serialize(values_))) {
        dirty_ = false;
        failing_ = false;
        return;
    }
    if (!failing_)
        log_->warning(
            "this browser refuses to store the settings; they are kept until the "
            "page closes");
    failing_ = true;
}

std::string WebSettingsStore::serialize(const std::map<std::string, int32_t, std::less<>>& values) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WebSettingsStore::parse(std::string_view text,
                             std::map<std::string, int32_t, std::less<>>& values,
                             std::string& problems) {
    // No exceptions: the web build has them off, and the text is whatever the browser kept.
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto skip = [&](const std::string& key, const char* why) {
        if (!problems.empty()) problems += "; ";
        problems += "\"" + key + "\" " + why;
    };
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > static_cast<uint64_t>(hi))
                skip(key, "is out of the 32-bit range");
            else
                values[key] = static_cast<int32_t>(value.get<uint64_t>());
        } else if (value.is_number_integer()) {
            const int64_t v = value.get<int64_t>();
            if (v < lo || v > hi)
                skip(key, "is out of the 32-bit range");
            else
                values[key] = static_cast<int32_t>(v);
        } else {
            skip(key, "is not an integer");
        }
    }
    return true;
}

}  // namespace platform
