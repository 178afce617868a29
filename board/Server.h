#pragma once
// The day's board over HTTP: runs posted as replays, proved by playing them, ranked
// (docs/board.md has the endpoints).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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
    std::string program;  // this program, for the workers
};

// The name a player goes by: trimmed, 1 to 16 characters of letters (Latin, with Turkish),
// digits, spaces and a few signs. Empty when it is fine, else why not.
std::string checkName(const std::string& raw, std::string& name);

// The days a run may be posted for at `nowMs` (ms since 1970, UTC): today and yesterday, and
// the day either side within the grace minutes of midnight.
bool dayAccepted(int32_t day, int64_t nowMs, int graceMinutes);

int runServer(const ServerOptions& options);

}  // namespace board
