/*
 * Keeps the settings in one storage entry that several open pages may share. Loading fills values_
 * and texts_; save() reads the entry again, lays only the keys in changed_ over it and notes what
 * it wrote in written_ and writtenTexts_. When another page saves, otherPageSaved() checks those
 * notes against the new content and saves again whatever was lost.
 */
#include "platform/web/web_settings.h"

namespace platform {

WebSettingsStore::WebSettingsStore(KeyValueStorage& storage, Log& log, std::string entry)
    : storage_(&storage), log_(&log), entry_(std::move(entry)) {
    // The callback holds `this`, so the store must not move or die while the storage can still
    // call it.
    storage_->watch(entry_, [this] { otherPageSaved(); });
    std::optional<std::string> text = storage_->read(entry_);
    if (!text) return;  // first visit, or no storage at all (the first save says so)
    const std::string why = describe(*text, readText(*text, values_, &texts_));
    if (!why.empty()) log_->warning("stored settings (" + entry_ + "): " + why);
}

// Tries the entry's name with ".corrupt", then ".corrupt.1", ".corrupt.2" and so on, skipping
// names taken by other texts. False means only that a write failed; with all names taken it
// returns true, so that saving is not blocked for good.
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
    Texts storedTexts;
    std::optional<std::string> text = storage_->read(entry_);
    bool kept = true;
    // What could not be read is kept aside first (an empty entry holds nothing to keep).
    if (text && !readText(*text, stored, &storedTexts).clean() &&
        text->find_first_not_of(" \t\r\n") != std::string::npos)
        kept = keepAside(*text);
    const Map merged = mergedWith(stored);
    // If the copy could not be made, the entry is not overwritten, as it holds the only copy of
    // the unreadable text.
    if (kept &&
        storage_->write(entry_, serialize(merged, mergedTexts(stored, storedTexts, merged)))) {
        for (const std::string& key : changed_) {
            if (auto v = values_.find(key); v != values_.end()) written_[key] = v->second;
            if (auto t = texts_.find(key); t != texts_.end())
                writtenTexts_[key] = t->second;
            else
                writtenTexts_.erase(key);
        }
        // Cleared only after a successful write: a failed save keeps its keys for the next
        // attempt.
        changed_.clear();
        failing_ = false;
        return;
    }
    // Warns once per run of failures, not at each retry.
    if (!failing_)
        log_->warning(
            "this browser refuses to store the settings; they are kept until the "
            "page closes");
    failing_ = true;
}

void WebSettingsStore::otherPageSaved() {
    std::optional<std::string> text = storage_->read(entry_);
    if (!text) {
        // With the notes forgotten, a later event does not bring the cleared values back.
        written_.clear();  // the site's data was cleared: that is the player's word
        writtenTexts_.clear();
        return;
    }
    Map stored;
    Texts storedTexts;
    readText(*text, stored, &storedTexts);
    for (const auto& [key, ours] : written_) {
        auto there = stored.find(key);
        auto rule = rules_.find(key);
        // A missing key was lost. One that is present counts as lost only under a Highest rule:
        // with 50 written here, a stored 30 is undone and a stored 70 stands. Without such a rule
        // the other page's value wins.
        bool undone = there == stored.end();
        if (!undone && rule != rules_.end() && rule->second.kind == SettingsMerge::Kind::Highest) {
            const std::string& scope = rule->second.scope;
            auto ourScope = values_.find(scope);
            auto theirScope = stored.find(scope);
            // Values from different scopes are not compared; an empty scope, or one unknown on
            // either side, counts as the same.
            const bool sameScope = scope.empty() || ourScope == values_.end() ||
                                   theirScope == stored.end() ||
                                   ourScope->second == believed(scope, theirScope->second);
            undone = sameScope && believed(key, there->second) < ours;
        }
        if (undone) changed_.insert(key);
    }
    // A text lost, or one that follows a key whose value here is still the one that stands.
    for (const auto& [key, ours] : writtenTexts_) {
        auto there = storedTexts.find(key);
        if (there != storedTexts.end() && there->second == ours) continue;
        auto rule = rules_.find(key);
        const bool follows = rule != rules_.end() && !rule->second.follows.empty();
        if (!follows ? there == storedTexts.end()
                     : side(rule->second.follows, stored, mergedWith(stored)) > 0)
            changed_.insert(key);
    }
    // Changes made here but not yet saved go out with this save too.
    if (!changed_.empty()) save();
}

std::string WebSettingsStore::serialize(const Map& values, const Texts& texts) {
    return writeObject(values, -1, &texts);
}

}  // namespace platform
