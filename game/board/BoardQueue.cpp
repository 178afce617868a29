/*
 * Holds finished runs that still have to reach the server and moves them between memory and one
 * JSON text in the settings; it also builds the request body and checks player names. Runs are
 * appended at the back, so the front is the oldest, which store relies on when it sheds runs. add
 * and drop change only memory: a change outlives the session once store has been called.
 */
#include "game/board/BoardQueue.h"

#include <nlohmann/json.hpp>

#include "platform/services.h"
#include "platform/settings.h"

void BoardQueue::load(const platform::SettingsStore& settings, platform::Log& log) {
    posts_.clear();
    std::string text;
    if (!settings.getString(KEY, text) || text.empty()) return;
    // With exceptions off, text that does not parse gives a discarded value, which is not an array
    // and so takes the warning below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_array()) {
        log.warning(std::string("settings: \"") + KEY + "\" is not a list of runs; dropped");
        return;
    }
    for (const nlohmann::json& p : j) {
        // The null default makes a missing key fail the type test just as a wrong type does;
        // is_object comes first because value throws on anything else.
        if (!p.is_object() || !p.value("date", nlohmann::json()).is_string() ||
            !p.value("score", nlohmann::json()).is_number_integer() ||
            !p.value("name", nlohmann::json()).is_string() ||
            !p.value("replay", nlohmann::json()).is_string()) {
            log.warning(std::string("settings: \"") + KEY +
                        "\" holds a run that does not read; dropped");
            continue;
        }
        posts_.push_back({p["date"], p["score"], p["name"], p["replay"]});
    }
}

bool BoardQueue::add(BoardPost post) {
    for (const BoardPost& p : posts_)
        if (p == post) return false;
    posts_.push_back(std::move(post));
    return true;
}

void BoardQueue::drop(const BoardPost& post) {
    // Finding no match is no error: store may already have shed the run while its request was out.
    for (auto it = posts_.begin(); it != posts_.end(); ++it)
        if (*it == post) {
            posts_.erase(it);
            return;
        }
}

void BoardQueue::store(platform::SettingsStore& settings, platform::Log& log) {
    while (posts_.size() > kMaxPosts) {
        log.warning("board: the queue is full; the run of " + posts_.front().date +
                    " that waited longest is dropped");
        posts_.erase(posts_.begin());
    }
    // What the store cannot hold is still sent this session; only the newest that fit outlive it.
    for (size_t first = 0; first <= posts_.size(); ++first) {
        // Each round leaves out one more of the oldest runs until the text fits. With three runs
        // of which only the newest two fit, first ends at 1 and posts_ still keeps all three.
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = first; i < posts_.size(); ++i) {
            const BoardPost& p = posts_[i];
            list.push_back(
                {{"date", p.date}, {"score", p.score}, {"name", p.name}, {"replay", p.replay}});
        }
        const std::string text = list.dump();
        if (text.size() > platform::SettingsValues::kMaxTextBytes) continue;
        if (first > 0)
            log.warning(
                "board: " + std::to_string(first) +
                " waiting run(s) are too long to keep in the settings; sent while the game runs");
        settings.setString(KEY, text);
        settings.save();
        return;
    }
}

std::string BoardQueue::body(const BoardPost& post, std::string_view player) {
    return nlohmann::json{{"player", player},
                          {"name", post.name},
                          {"date", post.date},
                          {"score", post.score},
                          {"replay", post.replay}}
        .dump();
}

namespace {

// The next code point of UTF-8 text, or -1 where it is not valid UTF-8.
int32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // Bytes 0x80 to 0xC1 cannot begin a character: they are continuation bytes or would start an
    // overlong form.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (extra < 0 || b > 0xF4) return -1;
    // Keeps the payload bits of the lead byte. For é, 0xC3 0xA9, that is 3, and the loop makes 3 *
    // 64 + 41 = 233, which is U+00E9.
    int32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return -1;
        const auto c = static_cast<unsigned char>(s[i++]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

bool allowedCodePoint(int32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return true;
    // The -1 of broken UTF-8 ends up here as well and matches none of the characters.
    if (c < 0x80)
        return std::string_view("-_.!?'&+#@()*:").find(static_cast<char>(c)) !=
               std::string_view::npos;
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;  // not × and ÷
    return c >= 0x100 && c <= 0x17F;
}

}  // namespace

bool boardNameAllowed(std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        name.clear();
        return false;
    }
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    int count = 0;
    for (size_t i = 0; i < name.size();) {
        if (!allowedCodePoint(nextCodePoint(name, i))) return false;
        // Counts characters, not bytes: sixteen é take 32 bytes and still pass.
        ++count;
    }
    return count >= 1 && count <= 16;
}
