#include "board/Server.h"

#include <httplib.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "board/Store.h"
#include "board/Verifier.h"
#include "platform/replay.h"

namespace board {

namespace {

using json = nlohmann::json;

// A day's run is small; this leaves room for a long one.
constexpr size_t kMaxReplayBytes = size_t(1) << 20;
// The JSON around a replay's text form.
constexpr size_t kMaxBody = kMaxReplayBytes / 3 * 4 + 8192;
constexpr int kMaxTop = 100;
// How long a day's top and a player's rank are answered from memory.
constexpr auto kCacheFor = std::chrono::seconds(2);

std::string hex64(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// What the log shows of a player id: enough to tell two apart, not enough to post as them.
std::string shortId(const std::string& player) { return player.substr(0, 6) + "…"; }

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool isHex(const std::string& s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// UTF-8 to code points; false on a malformed or overlong sequence.
bool decodeUtf8(const std::string& s, std::vector<char32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = uint8_t(s[i]);
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1f) : n == 2 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            const auto t = uint8_t(s[i + size_t(k)]);
            if ((t >> 6) != 2) return false;
            c = (c << 6) | (t & 0x3f);
        }
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        out.push_back(c);
        i += size_t(n) + 1;
    }
    return true;
}

bool allowedInName(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return true;
    if (std::u32string_view(U"-_.!?'&+#@()*:").find(c) != std::u32string_view::npos) return true;
    // Latin letters with marks (Latin-1 and Extended-A: Turkish's ç ğ ı İ ö ş ü among them),
    // but not × and ÷.
    if (c >= 0xc0 && c <= 0x17f && c != 0xd7 && c != 0xf7) return true;
    return false;
}

struct Cached {
    std::chrono::steady_clock::time_point until;
    std::string body;
};

// The day's top and players' ranks, answered from memory for a moment: a read then costs no
// query. Runs kept by this server clear their day at once; those kept by another server show
// when the moment passes.
class ReadCache {
  public:
    bool get(const std::string& key, std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(key);
        if (it == map_.end() || it->second.until < std::chrono::steady_clock::now()) return false;
        body = it->second.body;
        return true;
    }
    void put(const std::string& key, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (map_.size() > 10000) map_.clear();
        map_[key] = {std::chrono::steady_clock::now() + kCacheFor, body};
    }
    void dropDay(int32_t day) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string prefix = std::to_string(day) + "/";
        for (auto it = map_.lower_bound(prefix);
             it != map_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
            it = map_.erase(it);
    }

  private:
    std::mutex mutex_;
    std::map<std::string, Cached> map_;
};

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
    reply(res, status, json{{"error", why}});
}

const char* typeOf(const std::filesystem::path& p) {
    static const std::map<std::string, const char*> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".data", "application/octet-stream"}};
    auto it = types.find(p.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

bool accepts(const std::string& header, const std::string& coding) {
    size_t start = 0;
    while (start <= header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(start, end - start);
        const size_t semi = part.find(';');
        std::string token = lower(part.substr(0, semi));
        token.erase(0, token.find_first_not_of(' '));
        token.erase(token.find_last_not_of(' ') + 1);
        const bool zero = semi != std::string::npos &&
                          part.find("q=0", semi) != std::string::npos &&
                          part.find_first_of("123456789", semi) == std::string::npos;
        if (token == coding && !zero) return true;
        start = end + 1;
    }
    return false;
}

bool readFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A refusal that says when to come back.
void refuseFor(httplib::Response& res, int status, int seconds, const std::string& why) {
    res.set_header("Retry-After", std::to_string(seconds));
    refuse(res, status, why);
}

// A database that failed: a busy or unreachable one is a 503 to try again, anything else the
// server's own fault. Neither answer shows what the database said; the log has it.
void refuseDb(httplib::Response& res, const DbError& e, const char* doing) {
    std::cerr << "ringshot-board: " << doing << ": " << printable(e.text) << "\n";
    if (e.down) return refuseFor(res, 503, 5, "the board's database is not answering: try again");
    refuse(res, 500, "the board cannot be read");
}

// The address a post counts against: the peer, or behind a trusted balancer the last hop it
// wrote into X-Forwarded-For (hops before it are the client's to forge).
std::string addressOf(const httplib::Request& req, bool trustProxy) {
    if (trustProxy) {
        std::string last;
        auto range = req.headers.equal_range("X-Forwarded-For");
        for (auto it = range.first; it != range.second; ++it) last = it->second;
        const size_t comma = last.rfind(',');
        if (comma != std::string::npos) last.erase(0, comma + 1);
        last.erase(0, last.find_first_not_of(" \t"));
        last.erase(last.find_last_not_of(" \t") + 1);
        if (!last.empty()) return last;
    }
    return req.remote_addr;
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string printable(std::string_view text, size_t max) {
    std::string out;
    size_t i = 0;
    for (; i < text.size() && out.size() < max; ++i) {
        const auto c = uint8_t(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (i < text.size()) out += "…";
    return out;
}

RateLimit::RateLimit(int perMinute)
    : perSecond_(perMinute / 60.0),
      capacity_(perMinute),
      slots_(perMinute > 0 ? kSets * kWays : 0) {}

int RateLimit::take(std::string_view key, double now) {
    if (slots_.empty()) return 0;
    uint64_t h = std::hash<std::string_view>{}(key);
    if (h == 0) h = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* set = &slots_[(h % kSets) * kWays];
    auto refilled = [&](const Slot& s) {
        return std::min(capacity_, s.tokens + (now - s.at) * perSecond_);
    };
    Slot* slot = nullptr;
    for (size_t i = 0; i < kWays && !slot; ++i)
        if (set[i].key == h) slot = &set[i];
    if (!slot) {
        // A new key takes the place that holds the least: free, or the most refilled.
        slot = &set[0];
        for (size_t i = 0; i < kWays; ++i)
            if (set[i].key == 0 || refilled(set[i]) > refilled(*slot)) {
                slot = &set[i];
                if (set[i].key == 0) break;
            }
        *slot = {h, capacity_, now};
    }
    slot->tokens = refilled(*slot);
    slot->at = now;
    if (slot->tokens >= 1) {
        slot->tokens -= 1;
        return 0;
    }
    return std::max(1, int(std::ceil((1 - slot->tokens) / perSecond_)));
}

std::string checkName(const std::string& raw, std::string& name) {
    std::vector<char32_t> cps;
    if (!decodeUtf8(raw, cps)) return "the name is not UTF-8 text";
    size_t a = 0, b = cps.size();
    while (a < b && cps[a] == ' ') ++a;
    while (b > a && cps[b - 1] == ' ') --b;
    if (a == b) return "the name is empty";
    if (b - a > 16) return "the name is longer than 16 characters";
    for (size_t i = a; i < b; ++i)
        if (!allowedInName(cps[i]))
            return "the name may hold only letters, digits, spaces and - _ . ! ? ' & + # @ ( ) * :";
    // Back to UTF-8, trimmed.
    size_t from = 0, to = 0, seen = 0;
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || (uint8_t(raw[i]) & 0xc0) != 0x80) {
            if (seen == a) from = i;
            if (seen == b) to = i;
            ++seen;
        }
    }
    name = raw.substr(from, to - from);
    return "";
}

bool dayAccepted(int32_t day, int64_t now, int graceMinutes) {
    const int64_t dayMs = 86400000;
    const int64_t grace = int64_t(graceMinutes) * 60000;
    const int64_t start = int64_t(day) * dayMs;
    // From just before the day began (a clock ahead) to the end of the next day, a moment after
    // (a run begun yesterday, finished and posted after midnight).
    return now >= start - grace && now < start + 2 * dayMs + grace;
}

int runServer(const ServerOptions& o) {
    std::string error;
    std::unique_ptr<Database> db = openDatabase(o.db, error);
    if (!db) {
        std::cerr << "ringshot-board: --db " << error << "\n";
        return 2;
    }
    std::unique_ptr<Database> reads;
    if (!o.readDb.empty() && !(reads = openDatabase(o.readDb, error))) {
        std::cerr << "ringshot-board: --read-db " << error << "\n";
        return 2;
    }
    Store store(std::move(db), std::move(reads));
    DbError dbError;
    if (!store.prepare(dbError)) {
        std::cerr << "ringshot-board: the database cannot be prepared: " << dbError.text << "\n";
        return 2;
    }
    VerifyPool::Options po;
    po.program = o.program;
    po.dataFile = o.dataFile;
    // The cores this process may run on: fewer than the machine's under taskset or a container.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0
                          ? std::max(1, CPU_COUNT(&set))
                          : int(std::max(1u, std::thread::hardware_concurrency()));
    po.workers = o.workers > 0 ? o.workers : cores;
    po.queue = o.queue > 0 ? o.queue : po.workers * 8;
    po.limit = std::chrono::milliseconds(o.limitMs);
    VerifyPool pool(po);
    uint64_t dataHash = 0;
    if (!pool.start(dataHash, error)) {
        std::cerr << "ringshot-board: " << error << "\n";
        return 2;
    }
    ReadCache cache;
    std::mutex idMutex;
    std::mt19937_64 ids{(uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};

    // The server's time: the clock's, or noon of --today's date.
    auto now = [&]() -> int64_t {
        if (o.today) return int64_t(daily::dayNumber(*o.today)) * 86400000 + 43200000;
        return nowMs();
    };

    httplib::Server http;
    // A thread for every run a worker plays or the queue holds, and some for reads: the queue,
    // not the threads, is what turns a run away. A kept-alive connection holds its thread, so
    // it is let go soon.
    const size_t threads = size_t(po.workers + po.queue + 16);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_keep_alive_timeout(2);
    // A reader's connection serves a good many reads before it must connect again.
    http.set_keep_alive_max_count(1000);
    // Small answers go at once, not after the peer's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(kMaxBody);
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413)
            refuse(res, 413, "the request is larger than a run may be");
        else if (res.status == 404)
            refuse(res, 404, "no such address");
        else
            refuse(res, res.status, "the request cannot be answered");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                  std::exception_ptr) { refuse(res, 500, "the server failed"); });

    // Pages of other sites (--origin) may call the API; any other origin gets no CORS header at
    // all, so its page cannot read an answer.
    auto allowedOrigin = [&o](const httplib::Request& req) -> const std::string* {
        if (o.origins.empty() || !req.has_header("Origin")) return nullptr;
        const std::string origin = req.get_header_value("Origin");
        for (const std::string& a : o.origins)
            if (a == origin) return &a;
        return nullptr;
    };
    http.set_post_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (o.origins.empty() || req.path.rfind("/v1/", 0) != 0) return;
        res.set_header("Vary", "Origin");
        if (const std::string* origin = allowedOrigin(req))
            res.set_header("Access-Control-Allow-Origin", *origin);
    });
    http.Options(R"(/v1/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        if (!allowedOrigin(req)) return refuse(res, 403, "that page may not call the board");
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });

    RateLimit byPlayer(o.postsPerMinute), byAddress(o.addressPostsPerMinute);

    http.Get("/v1/health", [&](const httplib::Request&, httplib::Response& res) {
        reply(res, 200,
              json{{"dataHash", hex64(dataHash)},
                   {"today", daily::formatDate(daily::dateOfDay(int32_t(now() / 86400000)))},
                   {"db", store.kind()}});
    });

    http.Post("/v1/runs", [&](const httplib::Request& req, httplib::Response& res) {
        // Counted before anything costs: a flood from one address is turned away unread.
        if (const int wait = byAddress.take(addressOf(req, o.trustProxy), nowSeconds()))
            return refuseFor(res, 429, wait, "too many runs from this address: try again later");
        const json j = json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            return refuse(res, 400, "the body is not a JSON object");
        auto field = [&](const char* key, json::value_t type, const char* what) -> const json* {
            auto it = j.find(key);
            if (it == j.end()) {
                refuse(res, 400, std::string("\"") + key + "\" is missing");
                return nullptr;
            }
            const bool ok = type == json::value_t::number_integer ? it->is_number_integer()
                                                                  : it->type() == type;
            if (!ok) {
                refuse(res, 400, std::string("\"") + key + "\" must be " + what);
                return nullptr;
            }
            return &*it;
        };
        const json* player = field("player", json::value_t::string, "a string");
        if (!player) return;
        const json* rawName = field("name", json::value_t::string, "a string");
        if (!rawName) return;
        const json* date = field("date", json::value_t::string, "a string");
        if (!date) return;
        const json* score = field("score", json::value_t::number_integer, "a whole number");
        if (!score) return;
        const json* text = field("replay", json::value_t::string, "a string");
        if (!text) return;

        Run run;
        run.player = lower(player->get<std::string>());
        if (!isHex(run.player, 32))
            return refuse(res, 400, "\"player\" must be 32 hexadecimal digits");
        if (const int wait = byPlayer.take(run.player, nowSeconds()))
            return refuseFor(res, 429, wait, "too many runs from this player: try again later");
        const std::string whyName = checkName(rawName->get<std::string>(), run.name);
        if (!whyName.empty()) return refuse(res, 400, whyName);
        std::string why;
        const auto d = daily::parseDate(date->get<std::string>(), &why);
        if (!d) return refuse(res, 400, "\"date\": " + why);
        run.day = daily::dayNumber(*d);
        if (!dayAccepted(run.day, now(), o.graceMinutes))
            return refuse(res, 422, "the board takes only today's and yesterday's runs");
        if (score->is_number_unsigned() ? score->get<uint64_t>() > uint64_t(INT32_MAX)
                                        : score->get<int64_t>() < 0)
            return refuse(res, 400, "\"score\" is out of range");
        run.score = score->get<int64_t>();

        run.replay = text->get<std::string>();
        if (run.replay.size() > kMaxReplayBytes / 3 * 4 + 4)
            return refuse(res, 413, "the replay is larger than a run may be");
        platform::Replay r;
        if (!platform::decodeReplayText(run.replay, r, why))
            return refuse(res, 400, "the replay cannot be read: " + why);
        if (r.dataHash != dataHash)
            return refuse(res, 422,
                          "the replay was recorded on other game data (" + hex64(r.dataHash) +
                              "; this board plays " + hex64(dataHash) + ")");
        // A replay that names its day from its start (a day's link) is checked before it is
        // played; one whose day was begun from the start screen's entry, once played.
        if (r.dailyDay >= 0 && r.dailyDay != run.day)
            return refuse(res, 422, "the replay is not of that day's run");
        if (r.dailyDay >= 0 && r.startScore != 0)
            return refuse(res, 422, "a day's run starts from nothing");
        if (int64_t(r.score) != run.score)
            return refuse(res, 422, "the replay ends with another score than the one posted");
        const std::vector<uint8_t> bytes = platform::encodeReplay(r);
        if (bytes.size() > kMaxReplayBytes)
            return refuse(res, 413, "the replay is larger than a run may be");

        const Verdict v = pool.verify(bytes);
        // What the proof cost, apart from the rest of the answer (the load harness reads it).
        char timing[80];
        std::snprintf(timing, sizeof timing, "queue;dur=%.2f, verify;dur=%.2f", v.waitMs, v.playMs);
        res.set_header("Server-Timing", timing);
        switch (v.kind) {
            case Verdict::Kind::Busy:
                return refuseFor(res, 503, 5, "the board is busy: try again in a few seconds");
            case Verdict::Kind::TooLong:
                return refuse(res, 422, v.error);
            case Verdict::Kind::Failed:
                // What the decoder says of the replay is the poster's to know; anything else
                // (the data failing to load for it) is the server's, and stays in its log.
                if (v.error.rfind("the replay cannot be read", 0) == 0)
                    return refuse(res, 422, v.error);
                std::cerr << "ringshot-board: a run could not be played: " << printable(v.error)
                          << "\n";
                return refuse(res, 422, "the run could not be played");
            case Verdict::Kind::Played:
                break;
        }
        if (v.day != run.day) return refuse(res, 422, "the replay is not of that day's run");
        if (!v.asRecorded || v.score != run.score)
            return refuse(res, 422,
                          "the replay plays to a score of " + std::to_string(v.score) +
                              ", not the " + std::to_string(run.score) + " it claims");
        // Kept as it was sent but in the canonical text form (its bytes re-encoded).
        run.replay = platform::encodeReplayText(r);
        {
            std::lock_guard<std::mutex> lock(idMutex);
            run.id = hex64(ids());
        }
        run.at = nowMs();
        Run best;
        int64_t rank = 0;
        bool kept = false;
        DbError e;
        if (!store.submit(run, best, rank, kept, e)) {
            std::cerr << "ringshot-board: storing a run: " << printable(e.text) << "\n";
            if (e.down)
                return refuseFor(res, 503, 5, "the board's database is not answering: try again");
            return refuse(res, 500, "the run could not be stored");
        }
        if (kept) cache.dropDay(run.day);
        std::cerr << "ringshot-board: " << daily::formatDate(*d) << " " << shortId(run.player)
                  << " " << run.score << (kept ? " kept" : " below their best") << ", rank " << rank
                  << "\n";
        reply(res, kept ? 201 : 200,
              json{{"id", best.id},
                   {"rank", rank},
                   {"score", best.score},
                   {"name", best.name},
                   {"date", daily::formatDate(*d)},
                   {"kept", kept}});
    });

    // GET /v1/days/DATE/top?n=N
    http.Get(R"(/v1/days/([0-9-]{10})/top)",
             [&](const httplib::Request& req, httplib::Response& res) {
                 std::string why;
                 const auto d = daily::parseDate(req.matches[1].str(), &why);
                 if (!d) return refuse(res, 400, "the date: " + why);
                 int n = 10;
                 if (req.has_param("n")) {
                     const std::string s = req.get_param_value("n");
                     char* end = nullptr;
                     const long v = std::strtol(s.c_str(), &end, 10);
                     if (s.empty() || *end || v < 1 || v > kMaxTop)
                         return refuse(res, 400, "n must be from 1 to " + std::to_string(kMaxTop));
                     n = int(v);
                 }
                 const int32_t day = daily::dayNumber(*d);
                 const std::string key = std::to_string(day) + "/top/" + std::to_string(n);
                 std::string body;
                 if (!cache.get(key, body)) {
                     std::vector<Run> runs;
                     DbError e;
                     if (!store.top(day, n, runs, e))
                         return refuseDb(res, e, "reading a day's top");
                     json list = json::array();
                     for (size_t i = 0; i < runs.size(); ++i)
                         list.push_back({{"rank", i + 1},
                                         {"name", runs[i].name},
                                         {"score", runs[i].score},
                                         {"id", runs[i].id}});
                     body = json{{"date", daily::formatDate(*d)}, {"runs", list}}.dump();
                     cache.put(key, body);
                 }
                 res.set_header("Cache-Control", "public, max-age=2");
                 res.set_content(body, "application/json");
             });

    // GET /v1/days/DATE/players/PLAYER
    http.Get(R"(/v1/days/([0-9-]{10})/players/([0-9A-Fa-f]{32}))",
             [&](const httplib::Request& req, httplib::Response& res) {
                 std::string why;
                 const auto d = daily::parseDate(req.matches[1].str(), &why);
                 if (!d) return refuse(res, 400, "the date: " + why);
                 const int32_t day = daily::dayNumber(*d);
                 const std::string player = lower(req.matches[2].str());
                 const std::string key = std::to_string(day) + "/player/" + player;
                 std::string body;
                 if (!cache.get(key, body)) {
                     std::optional<Run> best;
                     int64_t rank = 0;
                     DbError e;
                     if (!store.playerBest(day, player, best, rank, e))
                         return refuseDb(res, e, "reading a rank");
                     if (!best) return refuse(res, 404, "no run of that player on that day");
                     body = json{{"date", daily::formatDate(*d)},
                                 {"rank", rank},
                                 {"name", best->name},
                                 {"score", best->score},
                                 {"id", best->id}}
                                .dump();
                     cache.put(key, body);
                 }
                 res.set_header("Cache-Control", "private, max-age=2");
                 res.set_content(body, "application/json");
             });

    // GET /v1/runs/ID: a kept run and its replay, to watch. A run's id is never reused.
    http.Get(
        R"(/v1/runs/([0-9a-f]{16}))", [&](const httplib::Request& req, httplib::Response& res) {
            std::optional<Run> r;
            DbError e;
            if (!store.run(req.matches[1].str(), r, e)) return refuseDb(res, e, "reading a run");
            if (!r) return refuse(res, 404, "no such run (a better one of its player replaces it)");
            res.set_header("Cache-Control", "public, max-age=31536000, immutable");
            reply(res, 200,
                  json{{"id", r->id},
                       {"date", daily::formatDate(daily::dateOfDay(r->day))},
                       {"name", r->name},
                       {"score", r->score},
                       {"replay", r->replay}});
        });

    if (!o.site.empty()) {
        const std::filesystem::path site = std::filesystem::weakly_canonical(o.site);
        // The page served here posts to this server, unless its build named another board.
        std::string config;
        const json named =
            readFile(site / "config.json", config) ? json::parse(config, nullptr, false) : json();
        if (!named.is_object() || !named.contains("board") || !named["board"].is_string() ||
            named["board"].get<std::string>().empty())
            http.Get("/config.json", [](const httplib::Request&, httplib::Response& res) {
                res.set_header("Cache-Control", "no-cache");
                reply(res, 200, json{{"board", "self"}});
            });
        http.Get(R"(/(?!v1/).*)", [site](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.path;
            if (name.find("..") != std::string::npos) return refuse(res, 403, "not served");
            if (name.empty() || name.back() == '/') name += "index.html";
            const std::filesystem::path file = site / name.substr(1);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return refuse(res, 404, "not found");
            const char* type = typeOf(file);
            // Always ask: the page's service worker keeps the offline copy, not the HTTP cache.
            res.set_header("Cache-Control", "no-cache");
            res.set_header("Vary", "Accept-Encoding");
            const std::string accept = req.get_header_value("Accept-Encoding");
            // Sent by a provider of known length: httplib then leaves the body as it is (a
            // set body it would compress again, whatever the file already is).
            auto send = [&res, type](std::string body) {
                auto kept = std::make_shared<std::string>(std::move(body));
                res.set_content_provider(
                    kept->size(), type,
                    [kept](size_t offset, size_t length, httplib::DataSink& sink) {
                        return sink.write(kept->data() + offset, length);
                    });
            };
            std::string body;
            for (const auto& [coding, ext] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
                if (file.extension() == ".png" || !accepts(accept, coding)) continue;
                if (readFile(file.string() + ext, body)) {
                    res.set_header("Content-Encoding", coding);
                    return send(std::move(body));
                }
            }
            if (!readFile(file, body)) return refuse(res, 500, "cannot be read");
            send(std::move(body));
        });
    }

    // The library listens with a backlog of 5: a burst of new connections past that waits a
    // second for the SYN to be sent again. The socket is kept here to listen again with more.
    int listening = -1;
    http.set_socket_options([&listening](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    const int port = o.port == 0 ? http.bind_to_any_port(o.host) : o.port;
    if (o.port != 0 && !http.bind_to_port(o.host, o.port)) {
        std::cerr << "ringshot-board: cannot listen on " << o.host << ":" << o.port
                  << " (is another program on that port? pick another with --port)\n";
        return 2;
    }
    if (port <= 0) {
        std::cerr << "ringshot-board: cannot listen on " << o.host << "\n";
        return 2;
    }
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    std::cout << "ringshot-board: http://" << o.host << ":" << port << "/ (" << store.kind() << ", "
              << "verifying workers: " << po.workers << ", data " << hex64(dataHash) << ")"
              << std::endl;
    // SIGTERM and SIGINT stop it: waited for by a thread of its own, not handled in a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        http.stop();
    });
    http.listen_after_bind();
    // Stopped some other way: wake the waiter.
    ::kill(::getpid(), SIGTERM);
    waiter.join();
    return 0;
}

}  // namespace board
