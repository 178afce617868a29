#pragma once
// Where the board keeps its runs: one table, the same SQL on SQLite (one server) and PostgreSQL
// (several servers sharing it). Every value goes in as a parameter, never into the text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace board {

// A player's best run of a day.
struct Run {
    int32_t day = 0;     // days since 1970-01-01
    std::string player;  // 32 lower-case hex digits
    std::string id;      // 16 lower-case hex digits, new for every run kept
    std::string name;
    int64_t score = 0;
    int64_t at = 0;      // when it was kept, milliseconds since 1970 (ties: the first ranks first)
    std::string replay;  // its text form
};

using Param = std::variant<int64_t, std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Why a statement failed. `down`: the database could not be reached or was busy, and the same
// statement may well work in a moment; otherwise the statement itself failed.
struct DbError {
    std::string text;
    bool down = false;
};

// One database: runs a prepared statement with $1.. parameters and gives its rows as text. A
// connection found broken is dropped and the statement tried once on a new one.
class Database {
  public:
    virtual ~Database() = default;
    virtual bool query(const std::string& sql, const std::vector<Param>& params, Rows& rows,
                       DbError& error) = 0;
    virtual const char* kind() const = 0;
};

// "postgresql://..." (or "postgres://..."): PostgreSQL; anything else: a SQLite file.
std::unique_ptr<Database> openDatabase(const std::string& where, std::string& error);

class Store {
  public:
    // Reads of the board (the day's top, a player's rank, a run) go to `reads` when given: a
    // replica of `db`. A post's own answer reads `db`, which has it.
    explicit Store(std::unique_ptr<Database> db, std::unique_ptr<Database> reads = nullptr)
        : db_(std::move(db)), reads_(std::move(reads)) {}
    // Creates the table and its index where they are missing.
    bool prepare(DbError& error);
    // Keeps `run` if it beats the player's best of its day (a tie keeps the first). `best` is
    // the player's best afterwards, `rank` its place on the day.
    bool submit(const Run& run, Run& best, int64_t& rank, bool& kept, DbError& error);
    bool top(int32_t day, int n, std::vector<Run>& runs, DbError& error);
    // The player's best of the day (no replay), if any, and its rank.
    bool playerBest(int32_t day, const std::string& player, std::optional<Run>& best, int64_t& rank,
                    DbError& error, bool fromPrimary = false);
    bool run(const std::string& id, std::optional<Run>& run, DbError& error);
    // Up to `n` of the day's runs with their replays, in the order of their ids, after `afterId`
    // (empty: from the first): a day is read a page at a time.
    bool dayRuns(int32_t day, const std::string& afterId, int n, std::vector<Run>& runs,
                 DbError& error);
    const char* kind() const { return db_->kind(); }

  private:
    bool rankOf(Database& db, const Run& r, int64_t& rank, DbError& error);
    Database& reads() { return reads_ ? *reads_ : *db_; }
    std::unique_ptr<Database> db_, reads_;
};

}  // namespace board
