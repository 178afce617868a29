#pragma once
// The day's board over HTTP: runs posted as replays, proved by playing them, ranked
// (docs/board.md has the endpoints).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/daily/DailyDate.h"

namespace board {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8090;  // 0: any free port, printed on the first line
    std::string db = "board.sqlite";
    std::string readDb;    // a replica of db for the board's reads (empty: db itself)
    std::string site;      // a built page to serve beside the API
    std::string dataFile;  // the designer data runs are played on (empty: the shipped data)
    int workers = 0;       // 0: one a core
    int queue = 0;         // 0: eight runs a worker
    int limitMs = 20000;   // a run's time to play
    std::optional<daily::Date> today;  // testing aid: the server's date instead of the clock's
    int graceMinutes = 5;
    std::string program;               // this program, for the workers
    std::vector<std::string> origins;  // pages on other sites that may call the API (CORS)
    int postsPerMinute = 10;           // a player's; 0: no limit
    int addressPostsPerMinute = 120;   // an address's (many players behind one NAT); 0: none
    bool trustProxy = false;           // the address is X-Forwarded-For's last hop, not the peer
};

// The name a player goes by: trimmed, 1 to 16 characters of letters (Latin, with Turkish),
// digits, spaces and a few signs. Empty when it is fine, else why not.
std::string checkName(const std::string& raw, std::string& name);

// The days a run may be posted for at `nowMs` (ms since 1970, UTC): today and yesterday, and
// the day either side within the grace minutes of midnight.
bool dayAccepted(int32_t day, int64_t nowMs, int graceMinutes);

// What a log line may show of text from outside: printable ASCII, the rest as \xNN, cut to
// `max` bytes.
std::string printable(std::string_view text, size_t max = 200);

// Posts a minute per key (a player, an address), as a bucket of tokens that refills at that
// rate. The table is fixed: memory stays bounded whatever arrives, and a key that finds its
// place taken by busier ones is let through rather than an innocent refused.
class RateLimit {
  public:
    explicit RateLimit(int perMinute);
    // 0 when one more post may go now, else the whole seconds until it may.
    int take(std::string_view key, double nowSeconds);

  private:
    struct Slot {
        uint64_t key = 0;  // 0: free
        double tokens = 0, at = 0;
    };
    static constexpr size_t kSets = 4096, kWays = 4;
    double perSecond_, capacity_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
};

int runServer(const ServerOptions& options);

}  // namespace board
