/*
 * Turns the board's questions into SQL and the text rows that come back into Run values. prepare
 * has to succeed first, since the other calls expect the table. A post goes through submit, which
 * writes with one upsert, reads the player's row back through playerBest and gets its place from
 * rankOf. Board reads use the replica when there is one, while writes and the paging in dayRuns
 * stay on the main database.
 */
#include "board/Store.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace board {

namespace {

// The one schema of both databases. The primary key is the player's day: a player holds one
// row a day, their best; the index serves the day's order and a rank's count.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS runs ("
    " day INTEGER NOT NULL, player TEXT NOT NULL, id TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " score BIGINT NOT NULL, at BIGINT NOT NULL, replay TEXT NOT NULL,"
    " PRIMARY KEY (day, player))",
    "CREATE INDEX IF NOT EXISTS runs_by_rank ON runs (day, score DESC, at, id)",
};

// Ahead: a higher score, or the same score kept earlier (then the lower id, to be total).
const char* const kAhead = "(score > $2 OR (score = $2 AND (at < $3 OR (at = $3 AND id < $4))))";

int64_t toInt(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

// Columns are found by position, so a SELECT that feeds this must list them in this order. A row
// of six leaves replay empty.
Run fromRow(const std::vector<std::string>& row) {
    // day, player, id, name, score, at[, replay]
    Run r;
    r.day = static_cast<int32_t>(toInt(row[0]));
    r.player = row[1];
    r.id = row[2];
    r.name = row[3];
    r.score = toInt(row[4]);
    r.at = toInt(row[5]);
    if (row.size() > 6) r.replay = row[6];
    return r;
}

}  // namespace

bool Store::prepare(DbError& error) {
    // Servers started together on one PostgreSQL race to create the table; the loser of the
    // race sees it made on its second try.
    for (int attempt = 0;; ++attempt) {
        Rows rows;
        bool ok = true;
        // After a failure the remaining statements are skipped, so error keeps that failure's
        // text. IF NOT EXISTS makes it harmless to repeat a finished statement on the next try.
        for (const char* sql : kSchema) ok = ok && db_->query(sql, {}, rows, error);
        if (ok) return true;
        if (attempt == 2) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The rank is one more than the number of runs ahead: with 900, 700 and a later 700 on the day,
// the last has two ahead and ranks 3.
bool Store::rankOf(Database& db, const Run& r, int64_t& rank, DbError& error) {
    Rows rows;
    if (!db.query(std::string("SELECT COUNT(*) FROM runs WHERE day = $1 AND ") + kAhead,
                  {int64_t(r.day), r.score, r.at, r.id}, rows, error))
        return false;
    rank = rows.empty() ? 1 : toInt(rows[0][0]) + 1;
    return true;
}

bool Store::submit(const Run& run, Run& best, int64_t& rank, bool& kept, DbError& error) {
    Rows rows;
    // Comparing and replacing are one statement, so of two posts at once the worse cannot
    // overwrite the better. Against a stored 500, another 500 changes nothing and 501 replaces
    // everything but the key.
    if (!db_->query("INSERT INTO runs (day, player, id, name, score, at, replay)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7)"
                    " ON CONFLICT (day, player) DO UPDATE SET id = excluded.id,"
                    " name = excluded.name, score = excluded.score, at = excluded.at,"
                    " replay = excluded.replay WHERE excluded.score > runs.score",
                    {int64_t(run.day), run.player, run.id, run.name, run.score, run.at, run.replay},
                    rows, error))
        return false;
    std::optional<Run> b;
    if (!playerBest(run.day, run.player, b, rank, error, true)) return false;
    if (!b) {
        error = {"the run was not found after it was stored", false};
        return false;
    }
    best = *b;
    // A row that was left alone still has its earlier id, which tells a kept run from a beaten
    // one.
    kept = best.id == run.id;
    return true;
}

bool Store::top(int32_t day, int n, std::vector<Run>& runs, DbError& error) {
    Rows rows;
    // This order must agree with kAhead, or a run's place in the list would differ from its rank.
    if (!reads().query("SELECT day, player, id, name, score, at FROM runs WHERE day = $1"
                       " ORDER BY score DESC, at, id LIMIT $2",
                       {int64_t(day), int64_t(n)}, rows, error))
        return false;
    runs.clear();
    for (const auto& row : rows) runs.push_back(fromRow(row));
    return true;
}

bool Store::playerBest(int32_t day, const std::string& player, std::optional<Run>& best,
                       int64_t& rank, DbError& error, bool fromPrimary) {
    Database& db = fromPrimary ? *db_ : reads();
    Rows rows;
    if (!db.query("SELECT day, player, id, name, score, at FROM runs"
                  " WHERE day = $1 AND player = $2",
                  {int64_t(day), player}, rows, error))
        return false;
    // No run that day is a success with best empty and rank 0; false is only for a failed query.
    best.reset();
    rank = 0;
    if (rows.empty()) return true;
    best = fromRow(rows[0]);
    return rankOf(db, *best, rank, error);
}

bool Store::run(const std::string& id, std::optional<Run>& r, DbError& error) {
    Rows rows;
    if (!reads().query("SELECT day, player, id, name, score, at, replay FROM runs WHERE id = $1",
                       {id}, rows, error))
        return false;
    r.reset();
    if (!rows.empty()) r = fromRow(rows[0]);
    return true;
}

// The caller passes the last id of one page to get the next. A run improved between two pages has
// a new id, so it may turn up again or be passed over.
bool Store::dayRuns(int32_t day, const std::string& afterId, int n, std::vector<Run>& runs,
                    DbError& error) {
    Rows rows;
    if (!db_->query("SELECT day, player, id, name, score, at, replay FROM runs"
                    " WHERE day = $1 AND id > $2 ORDER BY id LIMIT $3",
                    {int64_t(day), afterId, int64_t(n)}, rows, error))
        return false;
    runs.clear();
    for (const auto& row : rows) runs.push_back(fromRow(row));
    return true;
}

}  // namespace board
