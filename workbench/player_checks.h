#pragma once
// What a player would notice, checked after every command of a session: the soak's random
// streams and the bot's runs both feed it. It reads only what the game shows: the `state` JSON,
// the lines the game prints (log and trace, as the headless command line writes them) and the
// settings as stored on the device.
//
//   score         the score moves only by the points of a catch of a throw made in this run
//   start screen  the start screen stands at level 0, score 0, the ball in the start ring
//   menus         one of start, pause and loss menus at a time; the exit dialog and the
//                 settings panel only over the start or pause menu
//   dead state    every screen has a control that changes something; the back key answers on
//                 every screen but the exit dialog
//   best          a stored best (all time, the day's) never falls, nor the best shown
//   daily record  a future-dated run stores nothing, the stored day never goes back, the
//                 streak counts consecutive days
//   share line    the numbers of the shared result are those on the loss menu's card
//   after restart nothing of a run (catch, points, sounds) comes after its restart

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/daily/DailyDate.h"

namespace soak {

struct Fault {
    std::string check, detail;
};

// The game's own calendar: days since 1970-01-01 of a "YYYY-MM-DD" date, or nullopt.
inline std::optional<int32_t> dayNumber(const std::string& date) {
    const std::optional<daily::Date> d = daily::parseDate(date);
    return d ? std::optional<int32_t>(daily::dayNumber(*d)) : std::nullopt;
}

// "YYYY-MM-DD" of a day number.
inline std::string formatDay(int32_t z) { return daily::formatDate(daily::dateOfDay(z)); }

// Today's UTC day number, by the same clock the game reads.
inline int32_t todayUtc() { return daily::dayNumber(daily::todayUtc()); }

class PlayerChecks {
  public:
    struct Options {
        int32_t startScore = 0;  // the first run begins at this score (the bot's --start-score)
        std::optional<int32_t> dailyDay;  // the session's --daily date, as a day number
        bool buttons = true;              // the state lists the reachable buttons
    };

    explicit PlayerChecks(Options o) : o_(std::move(o)) {}

    // What the device had stored before the session (sessions may share a settings file).
    void storedAtStart(const nlohmann::json& stored) {
        atStart_ = stored;
        if (!stored_.is_object()) stored_ = stored;
    }
    // Bests seen by earlier sessions on the same settings file.
    int32_t bestShown = -1;

    // One command, the lines the game printed while it ran, the `state` after it and the
    // settings stored after it. The first fault, if any.
    std::optional<Fault> step(const std::string& command, const std::vector<std::string>& lines,
                              const nlohmann::json& state, const nlohmann::json& stored) {
        fault_.reset();
        const bool released = isRelease(command, lines);
        if (released) ++releases_;
        bool changed = false;  // the player saw or heard something happen
        for (const std::string& l : lines) {
            // The restart buttons, or the start screen coming back by any other way.
            if (l == "info: restart_BtnClick" || l == "info: nothanks_BtnClick" ||
                l == "trace: trigger \"Game name (show)\"") {
                // A new run: what follows belongs to it.
                restarted_ = true;
                afterRestart_ = true;
                releases_ = catches_ = 0;
                expected_ = 0;
            } else if (l.rfind("info: new point is :", 0) == 0) {
                expected_ += std::atoi(l.c_str() + 20);
                ++catches_;
                if (afterRestart_)
                    fail("after restart", "a catch after the restart, before any throw: " + l);
                else if (catches_ > releases_)
                    fail("score", "catch " + std::to_string(catches_) + " of this run after " +
                                      std::to_string(releases_) + " throws: " + l);
            } else if (l == "trace: audio start \"Throwing\"") {
                afterRestart_ = false;
            } else if (afterRestart_ && oldRunSound(l)) {
                fail("after restart", "a sound of the last run after its restart: " + l);
            }
            if (l.rfind("trace: trigger ", 0) == 0 || l.rfind("trace: open ", 0) == 0 ||
                l.rfind("trace: share ", 0) == 0 || l == "trace: quit")
                changed = true;
            if (l.rfind("trace: share ", 0) == 0) checkShare(l, state);
        }
        if (released) afterRestart_ = false;  // (sounds muted: no "Throwing" to mark the throw)

        if (state.is_object()) {
            checkScore(state);
            checkStartScreen(state);
            checkMenus(state);
            checkBest(state, stored);
            checkDaily(state, stored);
            checkControls(command, lines, state, changed);
            prev_ = state;
        }
        if (stored.is_object()) stored_ = stored;
        return fault_;
    }

  private:
    using json = nlohmann::json;

    // The member, or null: a state without it (the bot's has no `ads.onScreen`) reads as null.
    static const json& at(const json& j, const char* key) {
        static const json none;
        if (!j.is_object()) return none;
        auto it = j.find(key);
        return it != j.end() ? *it : none;
    }
    static double num(const json& j, const char* key, double fallback = 0) {
        if (!j.is_object()) return fallback;
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : fallback;
    }
    static bool flag(const json& j, const char* key) {
        if (!j.is_object()) return false;
        auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    }
    static std::optional<int64_t> storedInt(const json& s, const char* key) {
        if (!s.is_object() || !s.contains(key) || !s[key].is_number()) return std::nullopt;
        return s[key].get<int64_t>();
    }
    static bool adUp(const json& s) { return !at(at(s, "ads"), "onScreen").is_null(); }

    void fail(const std::string& check, const std::string& detail) {
        if (!fault_)
            fault_ = Fault{check, detail};
        else if (fault_->detail.find(detail) == std::string::npos)
            fault_->detail += "; and " + check + ": " + detail;
    }

    // A pointer release the game took: a drag or a release line that was not refused.
    static bool isRelease(const std::string& command, const std::vector<std::string>& lines) {
        if (command.rfind("drag ", 0) != 0 && command.rfind("release", 0) != 0) return false;
        for (const std::string& l : lines)
            if (l.rfind("error: usage: ", 0) == 0) return false;
        return true;
    }

    // The sounds a run makes that a new run cannot make before its first throw.
    static bool oldRunSound(const std::string& l) {
        static const char* const names[] = {"Goal sound ",
                                            "Total VFX Score Receive",
                                            "Excellent VFX Score Receive",
                                            "jump VFX Score Receive",
                                            "New record VFX",
                                            "Loss\""};
        if (l.rfind("trace: audio start \"", 0) != 0) return false;
        const std::string name = l.substr(20);
        for (const char* n : names)
            if (name.rfind(n, 0) == 0) return true;
        return false;
    }

    void checkScore(const json& s) {
        const double score = num(s, "score");
        // A run begun at a later score gets it in its first frame.
        if (o_.startScore > 0 && !restarted_ && catches_ == 0 && score == o_.startScore)
            expected_ = o_.startScore;
        if (score != expected_)
            fail("score", "the score is " + fmt(score) + " where the catches since the run " +
                              "began add up to " + std::to_string(expected_));
        expected_ = static_cast<int64_t>(score);  // one report per fault
    }

    void checkStartScreen(const json& s) {
        const json& ui = at(s, "ui");
        if (!flag(ui, "isStartMenuShowed") || (o_.startScore > 0 && !restarted_)) return;
        const json& st = at(s, "station");
        const json& first = at(s, "firstPositionOfStation");
        const json& ball = at(s, "ball");
        if (!first.is_array() || first.size() != 2) return;
        const double fx = first[0].get<double>(), fy = first[1].get<double>();
        std::string wrong;
        if (num(s, "score") != 0) wrong += " score " + fmt(num(s, "score")) + ";";
        if (num(s, "numberLevel") != 0) wrong += " level " + fmt(num(s, "numberLevel")) + ";";
        if (std::fabs(num(st, "x") - fx) > 1e-3 || std::fabs(num(st, "y") - fy) > 1e-3)
            wrong += " the station at (" + fmt(num(st, "x")) + ", " + fmt(num(st, "y")) +
                     "), not the first one (" + fmt(fx) + ", " + fmt(fy) + ");";
        // Resting in the ring, or falling straight into it; a pull that has not thrown yet
        // holds it back, and a pull let go short glides it home.
        const bool held = flag(s, "dragging") || flag(ball, "gliding");
        if (!held && (std::fabs(num(ball, "x") - num(st, "x")) > 0.05 ||
                      num(ball, "y") < num(st, "y") - 0.25))
            wrong += " the ball at (" + fmt(num(ball, "x")) + ", " + fmt(num(ball, "y")) +
                     "), not in its ring;";
        if (!wrong.empty()) fail("start screen", "on the start screen:" + wrong);
    }

    void checkMenus(const json& s) {
        const json& ui = at(s, "ui");
        const bool start = flag(ui, "isStartMenuShowed"), pause = flag(ui, "isPauseMenuShowed"),
                   loss = flag(ui, "isLossMenuShowed"), exit = flag(ui, "isExitDialogShowed"),
                   settings = flag(ui, "isSettingMenuShowed");
        if (int(start) + int(pause) + int(loss) > 1 || (exit && !start && !pause) ||
            (settings && !start && !pause))
            fail("menus", "menus up together: " + ui.dump());
    }

    void checkBest(const json& s, const json& stored) {
        const int32_t shown = static_cast<int32_t>(num(s, "bestScore", -1));
        if (shown < bestShown)
            fail("best", "the best score shows " + std::to_string(shown) + " after " +
                             std::to_string(bestShown));
        bestShown = std::max(bestShown, shown);
        auto before = storedInt(stored_, "Best score"), now = storedInt(stored, "Best score");
        if (before && (!now || *now < *before))
            fail("best", "the stored best score fell from " + std::to_string(*before) + " to " +
                             (now ? std::to_string(*now) : std::string("nothing")));
        auto dayBefore = storedInt(stored_, "Daily day"), day = storedInt(stored, "Daily day");
        auto dBefore = storedInt(stored_, "Daily best"), dNow = storedInt(stored, "Daily best");
        if (dayBefore && day && *day == *dayBefore && dBefore && (!dNow || *dNow < *dBefore))
            fail("best", "the day's stored best fell from " + std::to_string(*dBefore) + " to " +
                             (dNow ? std::to_string(*dNow) : std::string("nothing")));
    }

    void checkDaily(const json& s, const json& stored) {
        if (!stored.is_object()) return;
        const char* const keys[] = {"Daily day", "Daily best", "Daily streak"};
        // A player a time zone ahead plays tomorrow's run: a day's grace.
        const int32_t today = todayUtc() + 1;
        if (o_.dailyDay && *o_.dailyDay > today)
            for (const char* k : keys)
                if (storedInt(atStart_, k) != storedInt(stored, k))
                    fail("daily record", std::string("a run dated after today changed \"") + k +
                                             "\" to " +
                                             std::to_string(storedInt(stored, k).value_or(-1)));
        auto dayBefore = storedInt(stored_, "Daily day"), day = storedInt(stored, "Daily day");
        auto streakBefore = storedInt(stored_, "Daily streak"),
             streak = storedInt(stored, "Daily streak");
        if (day && *day > today)
            fail("daily record", "the stored day " + std::to_string(*day) +
                                     " lies after tomorrow, " + std::to_string(today));
        if (dayBefore && (!day || *day < *dayBefore))
            fail("daily record", "the stored day went from " + std::to_string(*dayBefore) +
                                     " back to " + (day ? std::to_string(*day) : "nothing"));
        if (day && (!dayBefore || *day != *dayBefore)) {
            const int64_t want =
                dayBefore && *day == *dayBefore + 1 ? streakBefore.value_or(0) + 1 : 1;
            if (streak != want)
                fail("daily record", "day " + std::to_string(dayBefore.value_or(-1)) + " then " +
                                         std::to_string(*day) + ": the streak is " +
                                         std::to_string(streak.value_or(-1)) + ", not " +
                                         std::to_string(want));
        } else if (day && streakBefore && streak != streakBefore) {
            fail("daily record", "the streak moved from " + std::to_string(*streakBefore) + " to " +
                                     std::to_string(streak.value_or(-1)) + " within day " +
                                     std::to_string(*day));
        }
        // A run of the stored day shows the stored streak.
        const json& d = at(s, "daily");
        if (flag(d, "active") && at(d, "date").is_string() && day &&
            dayNumber(at(d, "date").get<std::string>()) == *day && streak &&
            num(d, "streak") != *streak)
            fail("daily record", "the day's run shows a streak of " + fmt(num(d, "streak")) +
                                     " where " + std::to_string(*streak) + " is stored");
    }

    // Dates and whole numbers of a text, in order.
    static std::vector<std::string> numbers(const std::string& text) {
        static const std::regex token(R"(\d{4}-\d{2}-\d{2}|\d+)");
        std::vector<std::string> out;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), token);
             it != std::sregex_iterator(); ++it)
            out.push_back(it->str());
        return out;
    }

    void checkShare(const std::string& line, const json& s) {
        // trace: share "LINE" "ADDRESS"
        const size_t a = line.find('"'), b = line.find("\" \"", a + 1);
        if (a == std::string::npos || b == std::string::npos) return;
        const std::string shared = line.substr(a + 1, b - a - 1);
        const json& card = at(at(s, "ui"), "card");
        if (!card.is_object()) return;
        std::string onCard;
        for (const char* k : {"score", "best", "daily"})
            if (at(card, k).is_string()) onCard += at(card, k).get<std::string>() + " ";
        if (!at(card, "daily").is_string()) {
            fail("share line", "shared `" + shared + "` with no day on the card");
            return;
        }
        const auto have = numbers(onCard);
        const std::multiset<std::string> left(have.begin(), have.end());
        for (const std::string& n : numbers(shared))
            if (!left.count(n))
                fail("share line",
                     "shared `" + shared + "`: " + n + " is not on the card (" + card.dump() + ")");
    }

    // The screen as the player sees it, less what moves by itself.
    static json screen(const json& s) {
        return {at(s, "ui"),
                at(s, "timeScale"),
                at(at(s, "ads"), "onScreen"),
                at(s, "dragArea"),
                at(s, "score"),
                at(s, "numberLevel"),
                at(s, "settings"),
                at(at(s, "daily"), "active"),
                at(s, "buttons")};
    }

    void checkControls(const std::string& command, const std::vector<std::string>& lines,
                       const json& s, bool changed) {
        const json now = screen(s);
        const bool refused = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("error: ", 0) == 0;
        });
        // The back key: on every screen but the exit dialog (and an advertisement over all).
        if (command == "key back" && prev_.is_object() && !refused &&
            !flag(at(prev_, "ui"), "isExitDialogShowed") && !adUp(prev_) && !adUp(s) && !changed &&
            screen(prev_) == now)
            fail("dead state", "the back key changed nothing on " + where(prev_));

        if (!o_.buttons || !s.contains("buttons")) return;
        const double frames = prev_.is_object() ? num(s, "frame") - num(prev_, "frame") : 0;
        if (changed || now != episode_) {
            episode_ = now;
            tried_.clear();
            backTried_ = false;
            episodeFrames_ = sinceTry_ = 0;
            return;
        }
        episodeFrames_ += frames;
        sinceTry_ += frames;
        if (command.rfind("click ", 0) == 0 && !refused) {
            tried_.insert(command.substr(6));
            sinceTry_ = 0;
        }
        if (command == "key back") {
            backTried_ = true;
            sinceTry_ = 0;
        }
        // Something that moves on its own may still change the screen.
        const json& ball = at(s, "ball");
        if (adUp(s) || flag(s, "dragArea") || flag(ball, "simulated") || flag(ball, "gliding"))
            return;
        std::set<std::string> offered;
        for (const json& b : at(s, "buttons"))
            if (b.is_string() && b != "YesExitBtnClick") offered.insert(b.get<std::string>());
        for (const std::string& b : offered)
            if (!tried_.count(b)) return;
        const bool exit = flag(at(s, "ui"), "isExitDialogShowed");
        if ((backTried_ || exit) && episodeFrames_ >= 600 && sinceTry_ >= 120)
            fail("dead state",
                 "for " + fmt(episodeFrames_ / 60) + " s on " + where(s) +
                     " nothing changed; tried " +
                     (offered.empty() ? std::string("(no button in reach)") : json(tried_).dump()) +
                     (exit ? "" : " and the back key"));
    }

    static std::string where(const json& s) {
        const json& ui = at(s, "ui");
        std::string w;
        for (const char* k : {"isStartMenuShowed", "isPauseMenuShowed", "isLossMenuShowed",
                              "isExitDialogShowed", "isSettingMenuShowed"})
            if (flag(ui, k)) w += std::string(w.empty() ? "" : "+") + (k + 2);
        if (w.empty()) w = "the playfield";
        return w + " (buttons " + (s.contains("buttons") ? at(s, "buttons").dump() : "?") + ")";
    }

    static std::string fmt(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }

    Options o_;
    json prev_, stored_, atStart_;
    std::optional<Fault> fault_;
    int64_t expected_ = 0;  // the score the catches of this run add up to
    int releases_ = 0, catches_ = 0;
    bool restarted_ = false;
    bool afterRestart_ = false;  // since a restart, before the new run's first throw
    json episode_;               // the screen unchanged since
    std::set<std::string> tried_;
    bool backTried_ = false;
    double episodeFrames_ = 0, sinceTry_ = 0;
};

}  // namespace soak
