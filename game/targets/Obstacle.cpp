#include "game/targets/Obstacle.h"

#include <algorithm>
#include <vector>

#include "game/targets/Barrier.h"

namespace {

std::vector<const ObstacleKind*>& kinds() {
    // A new kind is one more entry here; its place is the place of its draws in a level.
    static std::vector<const ObstacleKind*> list{&Barrier::kind};
    return list;
}

}  // namespace

std::span<const ObstacleKind* const> obstacleKinds() { return kinds(); }

const ObstacleKind* obstacleKindOf(const platform::GameObject& o) {
    for (const ObstacleKind* k : kinds())
        if (o.compareTag(k->tag)) return k;
    return nullptr;
}

ExtraObstacleKind::ExtraObstacleKind(const ObstacleKind& kind) { kinds().push_back(&kind); }

ExtraObstacleKind::~ExtraObstacleKind() { kinds().pop_back(); }
