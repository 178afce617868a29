#pragma once
// Recorded runs in the report: each replay of a folder played back without a screen, its
// figures taken from what the game does as it plays, not from what the file says.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "workbench/Bot.h"

namespace ringshot::bot {

// The recorded players' runs stand in the report as this skill.
inline const char* const kPlayers = "players";
constexpr double kPlayersLevel = -1;  // below every bot skill, so they come first

// One throw as the finger let go: where, relative to the ring's centre, and the pull
// (press minus release), in world units.
struct ThrowPoint {
    std::string step;
    double x = 0, y = 0, pullX = 0, pullY = 0;
    bool scored = false;
};

struct RecordedRun {
    std::string file;      // its name in the folder
    std::string rejected;  // not empty: why it is not counted
    RunRecord run;
    std::vector<ThrowPoint> throws;

    nlohmann::json toJson() const;
    static RecordedRun fromJson(const nlohmann::json& j);
};

// The replays of a folder, by name: every regular file in it (a file that is not a replay is
// listed as rejected, not skipped).
std::vector<std::string> recordedFiles(const std::string& dir);

// Plays replays on one load of the data (the shipped data, or `dataFile` over it).
class RecordedPlayer {
  public:
    explicit RecordedPlayer(const std::string& dataFile);
    RecordedRun play(const std::string& dir, const std::string& file) const;

  private:
    std::string dataFile_;
    nlohmann::json data_, animations_;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace ringshot::bot
