// The two databases behind Store: SQLite (one file, WAL) and PostgreSQL (libpq, a few
// connections kept open).
#include <libpq-fe.h>
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "board/Store.h"

namespace board {

namespace {

class Sqlite : public Database {
  public:
    ~Sqlite() override {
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
        // WAL: readers do not wait for the writer; NORMAL is durable at each checkpoint.
        return query("PRAGMA journal_mode=WAL", {}, rows, error) &&
               query("PRAGMA synchronous=NORMAL", {}, rows, error);
    }
    const char* kind() const override { return "sqlite"; }

    bool query(const std::string& sql, const std::vector<Param>& params, Rows& rows,
               std::string& error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        rows.clear();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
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
        if (!ok) error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return ok;
    }

  private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

class Postgres : public Database {
  public:
    explicit Postgres(std::string url) : url_(std::move(url)) {}
    ~Postgres() override {
        for (PGconn* c : idle_) PQfinish(c);
    }
    const char* kind() const override { return "postgresql"; }

    bool query(const std::string& sql, const std::vector<Param>& params, Rows& rows,
               std::string& error) override {
        rows.clear();
        PGconn* c = take(error);
        if (!c) return false;
        std::vector<std::string> text;
        text.reserve(params.size());
        for (const Param& p : params)
            text.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p))
                                                              : std::get<std::string>(p));
        std::vector<const char*> values;
        for (const std::string& t : text) values.push_back(t.c_str());
        PGresult* res = PQexecParams(c, sql.c_str(), int(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(res);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (ok) {
            for (int r = 0; r < PQntuples(res); ++r) {
                std::vector<std::string> row;
                for (int f = 0; f < PQnfields(res); ++f)
                    row.emplace_back(PQgetvalue(res, r, f), size_t(PQgetlength(res, r, f)));
                rows.push_back(std::move(row));
            }
        } else {
            // The primary message only: the detail may quote a row's values (a player's id).
            const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
            error = primary ? primary : PQerrorMessage(c);
            while (!error.empty() && error.back() == '\n') error.pop_back();
        }
        PQclear(res);
        give(c);
        return ok;
    }

    bool connectOnce(std::string& error) {
        PGconn* c = take(error);
        if (!c) return false;
        give(c);
        return true;
    }

  private:
    // An idle connection, or a new one; a broken one is dropped when it comes back.
    PGconn* take(std::string& error) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                PGconn* c = idle_.back();
                idle_.pop_back();
                return c;
            }
        }
        PGconn* c = PQconnectdb(url_.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            error = std::string("PostgreSQL: ") + PQerrorMessage(c);
            while (!error.empty() && error.back() == '\n') error.pop_back();
            PQfinish(c);
            return nullptr;
        }
        // Not the notices ("already exists, skipping") on the server's standard error.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        return c;
    }
    void give(PGconn* c) {
        if (PQstatus(c) != CONNECTION_OK) {
            PQfinish(c);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(c);
    }
    std::string url_;
    std::mutex mutex_;
    std::vector<PGconn*> idle_;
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
