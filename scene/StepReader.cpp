// The level designer's step list, read through the step tables.
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"

namespace ringshot {

void readSteps(const platform::DataNode& ld, std::vector<Step>& steps) {
    platform::DataNode list = ld.child("steps");
    if (!list.json()) return;
    if (!list.expectArray()) return;
    steps.clear();
    const std::vector<Fields<Step>> tables = stepTables();
    for (size_t i = 0; i < list.size(); ++i) {
        platform::DataNode n = list.at(i);
        Step s;
        // A step that is not an object still holds its place, so later steps keep their numbers.
        if (n.expectObject()) readFields(n, std::span<const Fields<Step>>(tables), s);
        steps.push_back(std::move(s));
    }
}

}  // namespace ringshot
