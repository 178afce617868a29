// The two databases behind Store: SQLite (one file, WAL) and PostgreSQL (libpq, a few
// connections kept open). Both prepare each statement once and then only bind its values.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "board/Store.h"

namespace board {

namespace {

class Sqlite : public Database {
  public:
    ~Sqlite() override {
        for (auto& [sql, st] : statements_) sqlite3_finalize(st);
        if (db_) sqlite3_close(db_);
    }
    bool open(const std::string& file, std::string& error) {
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = file + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot be opened");
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        Rows rows;
        DbError e;
        // WAL: readers do not wait for the writer; NORMAL is durable at each checkpoint.
        const bool ok = query("PRAGMA journal_mode=WAL", {}, rows, e) &&
                        query("PRAGMA synchronous=NORMAL", {}, rows, e);
        if (!ok) error = file + ": " + e.text;
        return ok;
    }
    const char* kind() const override { return "sqlite"; }

    bool query(const std::string& sql, const std::vector<Param>& params, Rows& rows,
               DbError& error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        rows.clear();
        sqlite3_stmt*& st = statements_[sql];
        if (!st && sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            fail(error);
            statements_.erase(sql);
            return false;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(st, name.c_str());
            if (at == 0) continue;
            if (const auto* n = std::get_if<int64_t>(&params[i]))
                sqlite3_bind_int64(st, at, *n);
            else {
                const std::string& s = std::get<std::string>(params[i]);
                sqlite3_bind_text(st, at, s.data(), int(s.size()), SQLITE_TRANSIENT);
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = sqlite3_column_text(st, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                                 size_t(sqlite3_column_bytes(st, c)));
            }
            rows.push_back(std::move(row));
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok) fail(error);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return ok;
    }

  private:
    void fail(DbError& error) {
        error.text = sqlite3_errmsg(db_);
        // Locked past the busy timeout, or the disk failing: worth another try later.
        const int rc = sqlite3_errcode(db_) & 0xff;
        error.down = rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_IOERR ||
                     rc == SQLITE_FULL || rc == SQLITE_CANTOPEN;
    }
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*> statements_;
};

class Postgres : public Database {
  public:
    explicit Postgres(std::string url) : url_(std::move(url)) {}
    ~Postgres() override {
        for (Connection& c : idle_) PQfinish(c.pg);
    }
    const char* kind() const override { return "postgresql"; }

    bool query(const std::string& sql, const std::vector<Param>& params, Rows& rows,
               DbError& error) override {
        rows.clear();
        std::vector<std::string> text;
        text.reserve(params.size());
        for (const Param& p : params)
            text.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p))
                                                              : std::get<std::string>(p));
        std::vector<const char*> values;
        for (const std::string& t : text) values.push_back(t.c_str());
        const std::string name = statementName(sql);
        // A kept connection may have gone with a restarted server: then once more on a new one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Connection c;
            if (!take(c, error)) return false;
            bool ok = c.prepared.count(name) > 0;
            if (!ok) {
                PGresult* res =
                    PQprepare(c.pg, name.c_str(), sql.c_str(), int(values.size()), nullptr);
                ok = PQresultStatus(res) == PGRES_COMMAND_OK;
                if (ok)
                    c.prepared.insert(name);
                else
                    fail(c, res, error);
                PQclear(res);
            }
            if (ok) {
                PGresult* res = PQexecPrepared(c.pg, name.c_str(), int(values.size()),
                                               values.data(), nullptr, nullptr, 0);
                const ExecStatusType st = PQresultStatus(res);
                ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
                if (ok) {
                    for (int r = 0; r < PQntuples(res); ++r) {
                        std::vector<std::string> row;
                        for (int f = 0; f < PQnfields(res); ++f)
                            row.emplace_back(PQgetvalue(res, r, f), size_t(PQgetlength(res, r, f)));
                        rows.push_back(std::move(row));
                    }
                } else {
                    fail(c, res, error);
                }
                PQclear(res);
            }
            const bool broken = PQstatus(c.pg) != CONNECTION_OK;
            give(std::move(c));
            if (ok || !broken) return ok;
            // The kept ones went with it, most likely: the next try is on a new connection.
            dropIdle();
            error.down = true;
        }
        return false;
    }

    bool connectOnce(std::string& error) {
        Connection c;
        DbError e;
        if (!take(c, e)) {
            error = e.text;
            return false;
        }
        give(std::move(c));
        return true;
    }

  private:
    struct Connection {
        PGconn* pg = nullptr;
        std::set<std::string> prepared;  // the statements made on it
    };

    // The primary message only: the detail may quote a row's values (a player's id).
    static void fail(Connection& c, PGresult* res, DbError& error) {
        const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        error.text = primary ? primary : PQerrorMessage(c.pg);
        while (!error.text.empty() && error.text.back() == '\n') error.text.pop_back();
        // Class 08 is a connection's failure, 57P a server shutting down or starting.
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        error.down = PQstatus(c.pg) != CONNECTION_OK || code.rfind("08", 0) == 0 ||
                     code.rfind("57P", 0) == 0 || code == "53300";
    }

    std::string statementName(const std::string& sql) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, added] = names_.emplace(sql, "");
        if (added) it->second = "s" + std::to_string(names_.size());
        return it->second;
    }

    // An idle connection, or a new one; a broken one is dropped when it comes back.
    bool take(Connection& c, DbError& error) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                c = std::move(idle_.back());
                idle_.pop_back();
                return true;
            }
        }
        // A database that does not answer holds a thread for at most this long; a URL that
        // sets its own connect_timeout has the last word.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* vals[] = {"5", url_.c_str(), nullptr};
        PGconn* pg = PQconnectdbParams(keys, vals, 1);
        if (PQstatus(pg) != CONNECTION_OK) {
            error.text = std::string("PostgreSQL: ") + PQerrorMessage(pg);
            while (!error.text.empty() && error.text.back() == '\n') error.text.pop_back();
            error.down = true;
            PQfinish(pg);
            return false;
        }
        // Not the notices ("already exists, skipping") on the server's standard error.
        PQsetNoticeProcessor(
            pg, [](void*, const char*) {}, nullptr);
        c = {pg, {}};
        return true;
    }
    void dropIdle() {
        std::vector<Connection> idle;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle.swap(idle_);
        }
        for (Connection& c : idle) PQfinish(c.pg);
    }
    void give(Connection&& c) {
        if (PQstatus(c.pg) != CONNECTION_OK) {
            PQfinish(c.pg);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(c));
    }
    std::string url_;
    std::mutex mutex_;
    std::vector<Connection> idle_;
    std::map<std::string, std::string> names_;  // a statement's text to its prepared name
};

}  // namespace

std::unique_ptr<Database> openDatabase(const std::string& where, std::string& error) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        auto pg = std::make_unique<Postgres>(where);
        if (!pg->connectOnce(error)) return nullptr;
        return pg;
    }
    auto lite = std::make_unique<Sqlite>();
    if (!lite->open(where, error)) return nullptr;
    return lite;
}

}  // namespace board
