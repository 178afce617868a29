#include "platform/web/web_settings.h"

namespace platform {

WebSettingsStore::WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry)
    : storage_(&storage), log_(&log), entry_(std::move(entry)) {
    storage_->watch(entry_, [this] { otherPageSaved(); });
    std::optional<std::string> text = storage_->read(entry_);
    if (!text) return;  // first visit, or no storage at all (the first save says so)
    const std::string why = describe(*text, readText(*text, values_));
    if (!why.empty()) log_->warning("stored settings (" + entry_ + "): " + why);
}

bool WebSettingsStore::keepAside(const std::string& text) {
    for (int n = 0; n < kMaxKeptAside; ++n) {
        const std::string aside = entry_ + ".corrupt" + (n ? "." + std::to_string(n) : "");
        if (std::optional<std::string> there = storage_->read(aside)) {
            if (*there == text) return true;  // kept already
            continue;
        }
        if (!storage_->write(aside, text)) return false;
        log_->info("stored settings (" + entry_ + "): the unreadable values were kept as " + aside);
        return true;
    }
    log_->warning("stored settings (" + entry_ + "): " + std::to_string(kMaxKeptAside) +
                  " unreadable copies are kept aside already; this one is replaced");
    return true;
}

void WebSettingsStore::save() {
    if (changed_.empty() && !failing_) return;
    // Another tab may have stored since this one loaded: only our changes go over its values.
    Map stored;
    std::optional<std::string> text = storage_->read(entry_);
    bool kept = true;
    // What could not be read is kept aside first (an empty entry holds nothing to keep).
    if (text && !readText(*text, stored).clean() &&
        text->find_first_not_of(" \t\r\n") != std::string::npos)
        kept = keepAside(*text);
    if (kept && storage_->write(entry_, serialize(mergedWith(stored)))) {
        for (const std::string& key : changed_) written_[key] = values_.at(key);
        changed_.clear();
        failing_ = false;
        return;
    }
    if (!failing_)
        log_->warning(
            "this browser refuses to store the settings; they are kept until the "
            "page closes");
    failing_ = true;
}

void WebSettingsStore::otherPageSaved() {
    std::optional<std::string> text = storage_->read(entry_);
    if (!text) {
        written_.clear();  // the site's data was cleared: that is the player's word
        return;
    }
    Map stored;
    readText(*text, stored);
    for (const auto& [key, ours] : written_) {
        auto there = stored.find(key);
        auto rule = rules_.find(key);
        bool undone = there == stored.end();
        if (!undone && rule != rules_.end() && rule->second.kind == SettingsMerge::Kind::Highest) {
            const std::string& scope = rule->second.scope;
            auto ourScope = values_.find(scope);
            auto theirScope = stored.find(scope);
            const bool sameScope = scope.empty() || ourScope == values_.end() ||
                                   theirScope == stored.end() ||
                                   ourScope->second == believed(scope, theirScope->second);
            undone = sameScope && believed(key, there->second) < ours;
        }
        if (undone) changed_.insert(key);
    }
    if (!changed_.empty()) save();
}

std::string WebSettingsStore::serialize(const Map& values) { return writeObject(values, -1); }

}  // namespace platform
