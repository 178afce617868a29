#pragma once
// What the bot knows: the game's `state` as a player sees the screen, and the sizes, springs
// and pull of the designer data, which a player learns by looking and by throwing.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/aim/Throw.h"

namespace ringshot::bot {

struct P2 {
    double x = 0, y = 0;
};
inline P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
inline P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
inline P2 operator*(P2 a, double s) { return {a.x * s, a.y * s}; }
double length(P2 a);

// The designer's values that decide a flight.
struct Rules {
    ThrowModel throwing{0, 0, 0, 1, 1};  // the pull, its impulse and the ball's mass
    double ballRadius = 0.5, ballGravityScale = 1, ballDrag = 0, ballBounce = 0;
    double wallBounce = 0.6;
    double triggerRadius = 0.5, guardRadius = 0.6, guardThickness = 0.09, guardGap = 6;
    int guardSegments = 24;
    double guardBounce = 0.5;
    std::vector<double> obstacleBounce;  // of each kind of obstacle, in the kinds' order
    P2 gravity{0, -9.81};
    double physicsStep = 1.0 / 120, frameTime = 1.0 / 60;
    double dotsSpacing = 0.05;  // the preview's flight time between two dots
};

// Reads them from the merged designer data through the scene's own tables (its defaults for
// missing keys, its limits).
Rules readRules(const nlohmann::json& data);

// An obstacle of any kind, as drawn.
struct ObstacleSight {
    P2 centre;
    double width = 0, height = 0, angle = 0;
    bool round = false;  // a disc, its width the diameter
    int kind = 0;        // its place among the kinds of obstacle
};

// One `state` line, as the bot needs it.
struct Sight {
    long frame = 0;
    int score = 0, numberLevel = 0;
    bool dragArea = false, dragging = false;
    P2 ball;
    bool ballSimulated = false, ballGliding = false;
    P2 station, target;
    double stationScale = 0, targetScale = 0;
    int guards = 0, selectedGuard = -1;
    double rotation = 0;                        // degrees
    bool gliding = false, hasObstacle = false;  // hasObstacle: an obstacle of any kind
    P2 glideA, glideB;
    std::vector<ObstacleSight> obstacles;  // every obstacle standing, of any kind
    std::string step;
    P2 camera;
    double wallX = 0;  // the right wall; the left one mirrors it
    P2 screenToWorld;
    std::vector<P2> dots;  // the trajectory preview as drawn, nearest first (folded at a wall)
    bool pauseMenu = false, lossMenu = false, exitDialog = false, settingMenu = false;

    // Resting in its station with the drag area open and the target shown: a throw can go.
    bool readyToThrow() const;
    bool menuUp() const { return pauseMenu || lossMenu || exitDialog || settingMenu; }
};

Sight readSight(const nlohmann::json& state);

}  // namespace ringshot::bot
