// ringshot-board: the day's board server (docs/board.md).
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "board/Export.h"
#include "board/Server.h"
#include "board/Verifier.h"

namespace {

// The options here and the branches in main are kept in step by hand, so a new option needs a line
// in both. main also takes --verify-worker, which this text leaves out.
const char* kHelp = R"(Usage: ringshot-board [OPTION]...
The day's board: runs posted as replays, proved by playing them without a screen, ranked.

  --db WHERE        a SQLite file (board.sqlite), or postgresql://... for several servers
  --read-db URL     a replica of --db's PostgreSQL for the board's reads (the top, ranks, runs)
  --host ADDRESS    the address to listen on (127.0.0.1; 0.0.0.0 for every interface)
  --port N          the port (8090; 0: any free one, printed on the first line)
  --site DIR        also serve a built page (build/web), with its .br and .gz files
  --data FILE       the designer data runs are played on (the shipped data)
  --workers N       verifying worker processes (one a core)
  --queue N         runs that may wait for a worker before the board answers 503 (8 a worker)
  --limit-ms N      the time a run may take to play (20000)
  --origin URL      a page of another site that may call the API (CORS), as the browser
                    names it (https://ringshot.example); once for each; none by default
  --posts-per-minute N          a player's posts a minute before 429 (10; 0: no limit)
  --address-posts-per-minute N  an address's posts a minute before 429 (120; 0: no limit)
  --trust-proxy     behind a balancer: an address is X-Forwarded-For's last hop, not the peer
  --today DATE      testing aid: take DATE (YYYY-MM-DD, at noon UTC) as the day it is
  --export DATE DIR write DATE's stored runs to DIR as replay files (DIR/ID.rsr), then end
  --help            this text
)";

// Reads a whole decimal number from low to high, both ends included, and leaves out as it was when
// it returns false. The end pointer rejects trailing text ("80x") and a word with no digits, and
// the test of *s rejects an empty one. Where long is wider than int, a number too long for strtol
// comes back as its limit and so fails the range test.
bool number(const char* s, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < low || v > high) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    board::ServerOptions o;
    bool worker = false;
    // Being set is also what makes main export instead of serve.
    std::optional<daily::Date> exportDate;
    std::string exportDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves the loop's i past it, so the word is not read again as
        // an option. It takes whatever comes next, even a word that starts with dashes. It ends
        // the program with status 2 when there is none, so callers need no check.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "ringshot-board: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // Does not return, so the branches below carry on after it as if the value were good.
        auto bad = [&](const char* v) {
            std::cerr << "ringshot-board: " << a << " " << v << ": not a fitting value\n";
            std::exit(2);
        };
        // Acts at once: options before it have been checked, and those after it are not looked at.
        if (a == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--verify-worker") {
            worker = true;
        } else if (a == "--db") {
            o.db = value();
        } else if (a == "--read-db") {
            o.readDb = value();
        } else if (a == "--host") {
            o.host = value();
        } else if (a == "--port") {
            const char* v = value();
            if (!number(v, 0, 65535, o.port)) bad(v);
        } else if (a == "--site") {
            o.site = value();
        } else if (a == "--data") {
            o.dataFile = value();
        } else if (a == "--workers") {
            const char* v = value();
            if (!number(v, 1, 1024, o.workers)) bad(v);
        } else if (a == "--queue") {
            const char* v = value();
            if (!number(v, 1, 1 << 20, o.queue)) bad(v);
        } else if (a == "--limit-ms") {
            const char* v = value();
            if (!number(v, 1, INT_MAX, o.limitMs)) bad(v);
        } else if (a == "--origin") {
            o.origins.push_back(value());
        } else if (a == "--posts-per-minute") {
            const char* v = value();
            if (!number(v, 0, 1 << 20, o.postsPerMinute)) bad(v);
        } else if (a == "--address-posts-per-minute") {
            const char* v = value();
            if (!number(v, 0, 1 << 20, o.addressPostsPerMinute)) bad(v);
        } else if (a == "--trust-proxy") {
            o.trustProxy = true;
        } else if (a == "--export") {
            // Two values follow this option, and their order matters: the first value() call takes
            // DATE, the second takes DIR. DATE is parsed in between, so a bad date is reported
            // before a missing folder is.
            const char* v = value();
            std::string why;
            exportDate = daily::parseDate(v, &why);
            if (!exportDate) {
                std::cerr << "ringshot-board: --export " << v << ": " << why << "\n";
                return 2;
            }
            exportDir = value();
        } else if (a == "--today") {
            const char* v = value();
            std::string why;
            // An empty result means the date was refused, and why then holds the text for the
            // message.
            o.today = daily::parseDate(v, &why);
            if (!o.today) {
                std::cerr << "ringshot-board: --today " << v << ": " << why << "\n";
                return 2;
            }
        } else {
            std::cerr << "ringshot-board: unknown option " << a << " (see --help)\n";
            return 2;
        }
    }
    // The modes are chosen after the whole loop, so --data or --db may stand after the option that
    // picks the mode. A worker comes first if both it and an export were asked for.
    if (worker) return board::runVerifyWorker(o.dataFile);
    if (exportDate) return board::exportDay(o.db, *exportDate, exportDir, std::cout, std::cerr);
    char self[PATH_MAX];
    // readlink writes no closing NUL and returns the length, or -1 on failure. The path is
    // therefore taken below by its length n and not as a C string.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::cerr << "ringshot-board: cannot find its own program\n";
        return 2;
    }
    o.program.assign(self, size_t(n));
    return board::runServer(o);
}
