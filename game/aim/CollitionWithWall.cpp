#include "game/aim/CollitionWithWall.h"

void CollitionWithWall::start() {
    // The marker art faces right, away from the left wall; the right wall gets it turned.
    if (position.x < 0)
        gameObject().setRotation(0);
    else if (position.x > 0)
        gameObject().setRotation(180);
    gameObject().setPosition({position.x, position.y, 0});
}

void CollitionWithWall::Destroy() { scene().destroy(gameObject()); }

const platform::EventTable* CollitionWithWall::events() const {
    static const platform::EventTable table =
        platform::makeEvents<CollitionWithWall>({{"Destroy", &CollitionWithWall::Destroy}});
    return &table;
}
