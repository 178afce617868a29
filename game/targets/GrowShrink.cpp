/*
 * Moves both scale axes by speed times dt per call, showing before hiding, and clears the caller's
 * flag when that end is reached.
 */
#include "game/targets/GrowShrink.h"

using platform::Vec2;

GrowStep growOrShrink(platform::GameObject& o, bool& showing, bool& hiding, float speed,
                      platform::Vec3 full, float dt) {
    if (!showing && !hiding) return GrowStep::None;
    const float step = speed * dt;
    const Vec2 s = o.localScale().xy();
    if (showing) {
        const Vec2 grown{s.x + step, s.y + step};
        o.setLocalScale({grown, 0});
        // With full at 1 and steps of 0.1, it snaps at 0.9, where the diagonal distance is 0.14.
        if (Vec2::distance(grown, full.xy()) <= 2 * step) {
            o.setLocalScale(full);
            showing = false;
        }
        return GrowStep::Stepped;
    }
    const Vec2 shrunk{s.x - step, s.y - step};
    o.setLocalScale({shrunk, 0});
    if (shrunk.magnitude() <= 2 * step) {
        o.setLocalScale({0, 0, 0});
        hiding = false;
        return GrowStep::Vanished;
    }
    return GrowStep::Stepped;
}
