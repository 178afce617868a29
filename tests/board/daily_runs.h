#pragma once
// Real daily runs for the board's tests and its load harness: the tests' aiming player throws,
// then its script is played again in a session of its own so that the replay is the session's.

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/daily/DailyDate.h"
#include "game/ui/UIManeger.h"
#include "platform/headless.h"
#include "platform/replay.h"
#include "scenario/autoplay.h"
#include "scene/headless/HeadlessSession.h"

namespace boardtest {

// A daily run of `day`: up to `throws` throws aimed to be caught. Made once per day and count.
// `ordinary`: the same throws in an ordinary run on that day, not the day's run.
inline platform::Replay dailyRun(daily::Date day, int throws, bool ordinary = false) {
    static std::map<std::tuple<int32_t, int, bool>, platform::Replay> made;
    const auto key = std::make_tuple(daily::dayNumber(day), throws, ordinary);
    if (auto it = made.find(key); it != made.end()) return it->second;
    ringshot::HeadlessOptions o;
    if (!ordinary) o.daily = day;
    o.today = day;
    o.seed = 7;
    std::string script;
    {
        ringshot::HeadlessSession s(o);
        s.runtime().onLog([](platform::LogLevel, std::string_view) {});
        platform::DataIssues issues;
        if (!s.buildScene(issues)) return {};
        scenario::AutoPlayer player(s.runtime(), s.scene());
        player.run(30);
        for (int i = 0; i < throws; ++i) {
            if (!player.waitUntilReady() || !player.throwBall()) break;
            player.run(150);
            if (s.scene().ui->_isLossMenuShowed) break;
        }
        player.run(30);
        script = player.script();
    }
    ringshot::HeadlessSession s(o);
    s.runtime().onLog([](platform::LogLevel, std::string_view) {});
    std::istringstream in(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ws(line);
        std::vector<std::string> w;
        for (std::string word; ws >> word;) w.push_back(word);
        if (!w.empty()) s.execute(w, out, err);
    }
    return made[key] = s.replay();
}

}  // namespace boardtest
