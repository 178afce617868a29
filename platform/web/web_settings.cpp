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

std::string WebSettingsStore::serialize(const Map& values) { return writeObject(values, -1); }

bool WebSettingsStore::parse(std::string_view text, Map& values, std::string& problems) {
    // No exceptions: the web build has them off, and the text is whatever the browser kept.
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    readObject(doc, values, problems);
    return true;
}

}  // namespace platform
