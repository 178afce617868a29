#pragma once
// The bot's inner eye: a scratch Box2D world built from what is on screen (the walls, the
// obstacles, the target's guards turning at their speed, its trigger, the station), in which a
// throw is flown ahead of time.

#include <memory>
#include <vector>

#include "workbench/Sight.h"

class b2World;
class b2Body;

namespace ringshot::bot {

// How the things on screen will move, frame by frame from now (frame 0: the last state seen).
struct Motion {
    std::vector<P2> centre;  // the target's centre at the end of each frame; the last repeats
    double rotation = 0;     // the target's rotator at frame 0, degrees
    double omega = 0;        // its turning speed, degrees per second
    double frameTime = 1.0 / 60;

    struct Bar {
        P2 centre;
        double width = 0, height = 0, angle = 0;
        bool follows = false;  // stays on the line from the station to the gliding target
        double above = 0;      // its height above the station, when it follows
        bool round = false;    // a disc, its width the diameter
        int kind = 0;          // its place among the kinds of obstacle
    };
    std::vector<Bar> obstacles;

    P2 centreAt(double frame) const;
    double rotationAt(double frame) const { return rotation + omega * frame * frameTime; }
    P2 obstacleAt(const Bar& b, P2 station, double frame) const;
};

struct Scenery {
    double wallX = 0, wallY = 0;  // walls at x = ±wallX, centred on wallY
    P2 station;
    int guards = 0, selected = -1;
    Motion motion;
};

struct Outcome {
    enum Kind { Score, Missed, Unsettled };  // missed: back in its station, or fallen
    Kind kind = Unsettled;
    bool struckGuard = false;
};

class FlightModel {
  public:
    explicit FlightModel(const Rules& rules);
    ~FlightModel();
    FlightModel(const FlightModel&) = delete;
    FlightModel& operator=(const FlightModel&) = delete;

    void setScenery(const Scenery& scenery);
    // The throw released in frame `releaseFrame` (from now), leaving `start` at `velocity`.
    Outcome fly(P2 start, P2 velocity, int releaseFrame, double maxSeconds = 3.0);

  private:
    struct Listener;
    void poseMovers(double frame, double dt, bool teleport);

    Rules rules_;
    Scenery scenery_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    b2Body* walls_ = nullptr;
    std::vector<b2Body*> guardBodies_;
    std::vector<double> guardOffsets_;  // degrees from the rotator
    std::vector<b2Body*> barrierBodies_;
    b2Body* ball_ = nullptr;
};

}  // namespace ringshot::bot
