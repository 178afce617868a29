/*
 * Copies one day's stored runs out of a board's database into a folder, one replay file per run.
 * The database and the folder are checked first; then the runs are fetched in pages, and each
 * replay is decoded from its stored text before it is written. The first failure ends the export,
 * and files already written stay.
 */
#include "board/Export.h"

#include <filesystem>
#include <ostream>

#include "board/Store.h"
#include "platform/replay.h"
#include "scene/headless/ReplayCli.h"

namespace board {

int exportDay(const std::string& db, daily::Date day, const std::string& dir, std::ostream& out,
              std::ostream& err) {
    std::string why;
    // Reading a board should not make one: a SQLite file that is not there is a mistake.
    std::error_code ec;
    // The same prefixes as in openDatabase: if the two tests differed, a URL could be looked up as
    // a file.
    const bool postgres = db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
    if (!postgres && !std::filesystem::is_regular_file(db, ec)) {
        err << "ringshot-board: --db " << db << ": no such board\n";
        return 2;
    }
    std::unique_ptr<Database> d = openDatabase(db, why);
    if (!d) {
        err << "ringshot-board: --db " << why << "\n";
        return 2;
    }
    // The result in ec is not read: the check below catches a folder that could not be made.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        err << "ringshot-board: " << dir << ": not a folder that can be written\n";
        return 2;
    }
    Store store(std::move(d));
    DbError e;
    if (!store.prepare(e)) {
        err << "ringshot-board: the database cannot be read: " << e.text << "\n";
        return 2;
    }
    // A page at a time: a busy day's replays need not fit in memory together.
    std::vector<Run> runs;
    std::string after;
    size_t written = 0;
    for (;;) {
        if (!store.dayRuns(daily::dayNumber(day), after, 500, runs, e)) {
            err << "ringshot-board: the day's runs cannot be read: " << e.text << "\n";
            return 2;
        }
        if (runs.empty()) break;
        for (const Run& r : runs) {
            platform::Replay replay;
            if (!platform::decodeReplayText(r.replay, replay, why)) {
                err << "ringshot-board: run " << r.id << " holds no readable replay: " << why
                    << "\n";
                return 2;
            }
            const std::string file = (std::filesystem::path(dir) / (r.id + ".rsr")).string();
            if (!ringshot::writeReplayFile(file, replay, why)) {
                err << "ringshot-board: " << why << "\n";
                return 2;
            }
            ++written;
        }
        // The last id is the cursor for the next page: 1200 runs come as 500, 500 and 200, then an
        // empty page ends the loop.
        after = runs.back().id;
    }
    out << "ringshot-board: " << written << " runs of " << daily::formatDate(day) << " in " << dir
        << "\n";
    return 0;
}

}  // namespace board
