#pragma once
// The first levels of a day's run as data, so two builds (native, WebAssembly) can be compared.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/daily/DailyDate.h"
#include "platform/math.h"

namespace ringshot {

// One fact an obstacle's kind records of it: a point (positions and scales, compared within
// the tolerance), a number or a flag (exactly).
struct ObstacleFact {
    enum Type { Point, Number, Flag } type = Number;
    platform::Vec2 point;
    float number = 0;
    bool flag = false;
};

struct LevelRecord {
    int32_t level = 0;
    platform::Vec2 position;              // the target ring (a gliding one: where it starts)
    std::vector<platform::Color> guards;  // in child order
    int32_t selected = -1;                // the open guard's child index
    float speed = 0;                      // of the guards, degrees per second
    // The level's obstacles by kind ("barrier"), each its facts by name.
    std::map<std::string, std::map<std::string, ObstacleFact>> obstacles;
    bool glide = false;
    platform::Vec2 glideFrom, glideTo;
    float glideTime = 0;
};

// The first `count` levels (level 0 is the start level) of the daily run of `date`, from the
// shipped data on a 1080x1920 screen. Level k is entered with the score kScorePerLevel * k, so
// 30 levels climb through every step of the shipped data (barriers from 35, glides from 70).
// Empty, with `error` set, when the game's data cannot be built.
constexpr int32_t kScorePerLevel = 7;
std::vector<LevelRecord> dailyLevels(daily::Date date, int count, std::string& error);

// One JSON document; parseLevels reads it back (false, with `error`, on a bad one).
std::string formatLevels(const std::vector<LevelRecord>& levels);
bool parseLevels(const std::string& text, std::vector<LevelRecord>& out, std::string& error);

// Empty when `a` and `b` are the same levels: positions, scales and times within `tolerance`,
// colours, counts, choices and speeds exactly. Otherwise the first difference.
std::string compareLevels(const std::vector<LevelRecord>& a, const std::vector<LevelRecord>& b,
                          float tolerance = 1e-4f);

}  // namespace ringshot
