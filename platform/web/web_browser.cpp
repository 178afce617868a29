/*
 * Passes engine requests to the page's JavaScript and turns its answers into C++ values. Outgoing
 * views are copied into a std::string first, because a string_view need not end in the zero byte
 * that C strings need. Incoming strings are allocated with malloc and belong to the caller, so
 * they are copied and freed at once.
 */
#include "platform/web/web_browser.h"

#include <array>
#include <cstdlib>

#include "platform/web/web_vibration.h"

namespace platform {

// A missing entry gives nullopt, while an entry stored empty gives an empty string.
std::optional<std::string> LocalStorage::read(std::string_view key) {
    char* value = ringshot_web_storage_read(std::string(key).c_str());
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

bool LocalStorage::write(std::string_view key, std::string_view value) {
    return ringshot_web_storage_write(std::string(key).c_str(), std::string(value).c_str()) != 0;
}

void LocalStorage::watch(std::string_view key, std::function<void()> changed) {
    // Each function has its own allocation because the page keeps its raw address: were they held
    // in the vector directly, growth would move them. Nothing unregisters a watcher, so this
    // object must outlive the page's calls.
    watchers_.push_back(std::make_unique<std::function<void()>>(std::move(changed)));
    ringshot_web_storage_watch(
        std::string(key).c_str(), [](void* f) { (*static_cast<std::function<void()>*>(f))(); },
        watchers_.back().get());
}

bool WebAppHost::openUrl(std::string_view url) {
    // Script, data and relative addresses are turned away before the page sees them.
    if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
    return ringshot_web_open_url(std::string(url).c_str()) != 0;
}

namespace {

// The JavaScript side's codes.
std::optional<ShareOutcome> shareOutcome(int code) {
    switch (code) {
        case 1:
            return ShareOutcome::Shared;
        case 2:
            return ShareOutcome::Copied;
        case 3:
            return ShareOutcome::Cancelled;
        case 4:
            return ShareOutcome::Pending;
        case 0:
            return ShareOutcome::Failed;
        // Also takes the -1 of an unanswered share, which is why failure has its own case 0:
        // shareAnswer() can tell "failed" from "not yet".
        default:
            return std::nullopt;
    }
}

}  // namespace

ShareOutcome WebAppHost::share(std::string_view text, std::string_view url) {
    return shareOutcome(ringshot_web_share(std::string(text).c_str(), std::string(url).c_str()))
        .value_or(ShareOutcome::Failed);
}

std::optional<ShareOutcome> WebAppHost::shareAnswer() {
    return shareOutcome(ringshot_web_share_answer());
}

std::string pageAddress() {
    char* value = ringshot_web_page_address();
    if (!value) return {};
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<std::string> pageQuery(std::string_view key) {
    char* value = ringshot_web_page_query(std::string(key).c_str());
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

void dropPageQuery(std::string_view key) { ringshot_web_drop_page_query(std::string(key).c_str()); }

Reachability WebAppHost::reachability() const {
    switch (ringshot_web_network()) {
        case 0:
            return Reachability::NotReachable;
        case 2:
            return Reachability::ViaCarrierData;
        // An unknown code counts as connected, so only a plain 0 reports the game offline.
        default:
            return Reachability::ViaLocalAreaNetwork;
    }
}

void WebVibrator::vibrate(std::span<const int64_t> pattern, int /*repeat*/) {
    // At most 32 entries reach the browser; a count of zero makes no call.
    std::array<int32_t, 32> buffer;
    const int n = browserVibrationPattern(pattern, buffer);
    if (n > 0) ringshot_web_vibrate(buffer.data(), n);
}

}  // namespace platform
