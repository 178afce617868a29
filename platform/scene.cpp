/*
 * Keeps a tree of objects with cached transforms and runs the life cycle of their components.
 * Before begin() components are only registered; afterwards adding, activating or instantiating
 * them on active objects runs awake() and onEnable() at once, while start() waits for
 * runPendingStarts(). Deactivating calls onDisable() and stops the components' routines. Removal
 * is deferred: destroy() only queues, and flushDestroyed() runs the closing hooks and then frees
 * the memory, so pointers stay valid until then.
 */
#include "platform/scene.h"

#include <algorithm>

#include "platform/engine.h"

namespace platform {

// ---------------- Component ----------------

Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }

RoutineHandle Component::startRoutine(Routine routine) {
    return engine().routines().start(std::move(routine), this);
}

void Component::stopRoutine(RoutineHandle& handle) {
    if (handle) engine().routines().stop(handle);
    handle = RoutineHandle();
}

// ---------------- GameObject ----------------

GameObject::GameObject(Scene& scene, std::string name_) : name(std::move(name_)), scene_(&scene) {}

GameObject::~GameObject() = default;

void GameObject::markDirty() const {
    worldDirty_ = true;
    inverseDirty_ = true;
    // Bumped even when the caches are already stale, so code comparing versions sees each change.
    // The recursion carries it to the descendants, whose world placement changes too.
    ++transformVersion_;
    for (GameObject* c : children_) c->markDirty();
}

const Affine2& GameObject::localToWorld() const {
    if (worldDirty_) {
        Affine2 local = Affine2::trs(localPosition_.xy(), localRotation_, localScale_.xy());
        localToWorld_ = parent_ ? parent_->localToWorld() * local : local;
        worldDirty_ = false;
    }
    return localToWorld_;
}

const Affine2& GameObject::worldToLocal() const {
    if (inverseDirty_ || worldDirty_) {
        worldToLocal_ = localToWorld().inverse();
        inverseDirty_ = false;
    }
    return worldToLocal_;
}

// Depth lies outside the 2-D matrix, so z is a plain sum up the chain, untouched by parent scale
// or rotation: a child at -0.5 under a parent at 2 lies at 1.5.
Vec3 GameObject::position() const {
    const Affine2& m = localToWorld();
    float z = localPosition_.z;
    for (const GameObject* p = parent_; p; p = p->parent_) z += p->localPosition_.z;
    return {m.tx, m.ty, z};
}

void GameObject::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    Vec2 local = parent_->worldToLocal().apply(world.xy());
    float parentZ = parent_->position().z;
    setLocalPosition({local.x, local.y, world.z - parentZ});
}

float GameObject::rotation() const {
    float r = localRotation_;
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRotation_;
    return r;
}

void GameObject::setRotation(float worldDegrees) {
    setLocalRotation(worldDegrees - (parent_ ? parent_->rotation() : 0.0f));
}

Vec2 GameObject::lossyScale() const {
    Vec2 s = localScale_.xy();
    for (const GameObject* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
    }
    return s;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root counts as having an active parent unless it is a template. Hooks run only if the
    // effective state changes: switching on a child of an inactive parent just stores the flag.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : !isTemplate_;
    bool was = activeInHierarchy_;
    updateHierarchyActive(parentActive);
    if (isTemplate_ || was == activeInHierarchy_) return;
    if (activeInHierarchy_)
        scene_->onActivated(*this);
    else
        scene_->onDeactivated(*this);
}

// Sets flags only and calls no hooks, so the whole subtree is up to date before any component
// reacts.
void GameObject::updateHierarchyActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_ && !isTemplate_;
    for (GameObject* c : children_) c->updateHierarchyActive(activeInHierarchy_);
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // Taken before the links change, because these walk parent_. newParent must not lie inside
    // this object's own subtree, or such walks would never end.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec2 worldScale = lossyScale();
    bool wasActive = activeInHierarchy_;

    auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
    oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
    } else if (!isTemplate_) {
        scene_->roots_.push_back(this);
    }
    if (keepWorld) {
        Vec2 ps = parent_ ? parent_->lossyScale() : Vec2{1, 1};
        // World scale divided by the new parent's: 2 under a parent of 4 becomes 0.5. A zero
        // parent scale gives 0 instead of a division by zero.
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       localScale_.z};
        markDirty();
        setRotation(worldRot);
        setPosition(worldPos);
    }
    // Without keepWorld the local values stay as they were, so the world placement follows the new
    // parent and the caches must go.
    markDirty();
    updateHierarchyActive(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
    if (isTemplate_) return;
    if (!wasActive && activeInHierarchy_) scene_->onActivated(*this);
    if (wasActive && !activeInHierarchy_) scene_->onDeactivated(*this);
}

std::string GameObject::path() const {
    std::string path = name;
    for (const GameObject* p = parent_; p; p = p->parent_) path = p->name + "/" + path;
    return path;
}

// Descends one name per turn and takes the first live child that matches, without trying a later
// sibling of the same name if the rest fails. "Rotator180/Guard 1" finds Rotator180, then Guard 1
// below it; an empty path gives this object itself.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (c->name == part && !c->destroyed_) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

void GameObject::attachComponent(std::unique_ptr<Component> c, std::type_index type,
                                 std::unique_ptr<Component> (*cloner)(const Component&)) {
    Component& ref = *c;
    // Set before registration, which may call awake() right away.
    ref.owner_ = this;
    components_.push_back(std::move(c));
    // Shares its index with components_; cloneTree() pairs each component with its cloner by
    // position.
    componentTypes_.push_back({type, cloner});
    if (!isTemplate_) scene_->registerComponent(ref);
}

bool GameObject::sendMessage(std::string_view method) {
    bool any = false;
    // Index loop: a handler may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (const EventTable* t = c->events())
            if (const auto* e = t->find(method)) {
                e->call(*c);
                any = true;
            }
    }
    return any;
}

// ---------------- CloneMap ----------------

GameObject* CloneMap::operator()(GameObject* original) const {
    for (const auto& [from, to] : objects_)
        if (from == original) return to;
    // A reference leading out of the template is not in the map and stays as it is, as does null,
    // so remap() need not test its pointers.
    return original;
}

Component* CloneMap::mapComponent(Component* c) const {
    for (const auto& [from, to] : components_)
        if (from == c) return to;
    return c;
}

// ---------------- Scene ----------------

Scene::Scene(Engine& engine) : engine_(&engine) {
    ordered_.reserve(1024);
    pendingStart_.reserve(256);
    pendingDestroy_.reserve(64);
}

Scene::~Scene() {
    // Let components release what they registered elsewhere (physics, audio) while alive.
    for (Component* c : ordered_)
        if (c->awoken_) c->onDestroy();
    for (Component* c : ordered_) engine_->routines().stopAllOf(c);
}

GameObject& Scene::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    if (parent) {
        o.isTemplate_ = parent->isTemplate_;
        o.parent_ = parent;
        parent->children_.push_back(&o);
        o.updateHierarchyActive(parent->activeInHierarchy_);
    } else {
        roots_.push_back(&o);
    }
    return o;
}

Template Scene::createTemplate(std::string name) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    o.isTemplate_ = true;
    o.activeInHierarchy_ = false;
    templateRoots_.push_back(&o);
    return Template(&o);
}

void Scene::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    ordered_.push_back(&c);
    // Otherwise the creation step comes later: from begin() if the scene has not started, from
    // instantiate() after a copy, or from awakeTree() when the object becomes active.
    if (started_ && !cloning_ && c.owner_->activeInHierarchy_) {
        c.awoken_ = true;
        c.awake();
        // awake() may have switched its own object off. The start is queued regardless, as
        // runPendingStarts() checks again.
        if (c.owner_->activeInHierarchy_ && !c.owner_->destroyed_) c.onEnable();
        pendingStart_.push_back(&c);
    }
}

GameObject& Scene::cloneTree(const GameObject& src, GameObject* parent, CloneMap& map) {
    GameObject& o = createObject(src.name, parent);
    o.tag_ = src.tag_;
    o.activeSelf_ = src.activeSelf_;
    o.localPosition_ = src.localPosition_;
    o.localRotation_ = src.localRotation_;
    o.localScale_ = src.localScale_;
    // createObject() worked this out before activeSelf_ was copied, so the copy of a switched-off
    // object needs it redone.
    o.updateHierarchyActive(parent ? parent->activeInHierarchy_ : true);
    map.objects_.emplace_back(&src, &o);
    for (size_t i = 0; i < src.components_.size(); ++i) {
        const auto& t = src.componentTypes_[i];
        auto copy = t.cloner(*src.components_[i]);
        // The copy constructor brings these flags along; cleared, the copy goes through its own
        // awake and start.
        copy->awoken_ = false;
        copy->started_ = false;
        map.components_.emplace_back(src.components_[i].get(), copy.get());
        o.attachComponent(std::move(copy), t.type, t.cloner);
    }
    for (const GameObject* c : src.children_) cloneTree(*c, &o, map);
    return o;
}

GameObject& Scene::instantiate(const Template& t, GameObject* parent) {
    CloneMap map;
    bool wasCloning = cloning_;
    // Holds back creation steps while the tree is half built. remap() needs the complete map,
    // since a reference may lead to an object copied later, and awake() then finds its references
    // already pointing into the copy.
    cloning_ = true;
    GameObject& root = cloneTree(*t.root(), parent, map);
    cloning_ = wasCloning;
    // cloneTree() writes the placement fields directly, bypassing the setters that invalidate the
    // caches.
    root.markDirty();
    for (const auto& [from, to] : map.components_) to->remap(map);
    if (started_ && !cloning_ && root.activeInHierarchy_) awakeTree(root);
    return root;
}

void Scene::awakeTree(GameObject& o) {
    if (!o.activeInHierarchy_ || o.destroyed_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
            if (o.activeInHierarchy_) c->onEnable();
        } else {
            c->onEnable();
        }
        // Covers components whose queued start was dropped while the object was inactive. A
        // duplicate entry does no harm, since started_ guards start().
        if (!c->started_) pendingStart_.push_back(c);
    }
    // Index loop: a creation step may add children.
    for (size_t i = 0; i < o.children_.size(); ++i) awakeTree(*o.children_[i]);
}

void Scene::onActivated(GameObject& o) {
    if (!started_ || cloning_) return;
    awakeTree(o);
}

void Scene::onDeactivated(GameObject& o) {
    if (!started_) return;
    for (auto& c : o.components_) {
        if (c->awoken_) c->onDisable();
        // Routines are stopped, not paused; activating the object again does not bring them back.
        engine_->routines().stopAllOf(c.get());
    }
    // A child with activeSelf_ off was already inactive before this change, so nothing changes for
    // it.
    for (GameObject* ch : o.children_)
        if (ch->activeSelf_) onDeactivated(*ch);
}

void Scene::begin() {
    if (started_) return;
    // Set first, so that a component added during the awakes below gets its own through
    // registerComponent().
    started_ = true;
    runPendingAwakes();
    runPendingStarts();
}

void Scene::runPendingAwakes() {
    // Creation steps in scene order; objects created during them are awoken on creation.
    for (size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        GameObject& o = *c->owner_;
        if (c->awoken_ || !o.activeInHierarchy_ || o.destroyed_) continue;
        c->awoken_ = true;
        c->awake();
        if (o.activeInHierarchy_) c->onEnable();
        pendingStart_.push_back(c);
    }
}

void Scene::runPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // The entry of an inactive object is lost with the clear() below; awakeTree() queues it
        // again on activation.
        if (c->started_ || c->owner_->destroyed_ || !c->owner_->activeInHierarchy_) continue;
        c->started_ = true;
        c->start();
    }
    pendingStart_.clear();
}

void Scene::callUpdate() {
    for (size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        // A component added during this loop lands at its end but is passed over until
        // runPendingStarts() sets started_. An object queued by destroy() still updates until the
        // flush.
        if (c->started_ && c->enabled && c->owner_->activeInHierarchy_ && !c->owner_->destroyed_)
            c->update();
    }
}

void Scene::callFixedUpdate() {
    for (size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        if (c->started_ && c->enabled && c->owner_->activeInHierarchy_ && !c->owner_->destroyed_)
            c->fixedUpdate();
    }
}

void Scene::destroy(GameObject& object) {
    if (object.destroyed_ || object.pendingDestroy_) return;
    if (object.isTemplate_) return;
    object.pendingDestroy_ = true;
    pendingDestroy_.push_back(&object);
}

void Scene::collectDestroy(GameObject& o) {
    // A parent and its child may both be queued; the flag keeps the child from getting its hooks
    // twice.
    if (o.destroyed_) return;
    if (o.activeInHierarchy_ && started_)
        for (auto& c : o.components_)
            if (c->awoken_) c->onDisable();
    for (auto& c : o.components_) {
        if (c->awoken_) c->onDestroy();
        engine_->routines().stopAllOf(c.get());
    }
    o.destroyed_ = true;
    for (GameObject* ch : o.children_) collectDestroy(*ch);
}

void Scene::flushDestroyed() {
    if (pendingDestroy_.empty()) return;
    // Destroying may queue more (onDestroy of a component destroying another object).
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*> batch;
        // Swapped out, because hooks may push to pendingDestroy_ during the loop, which could
        // invalidate its iterators.
        batch.swap(pendingDestroy_);
        for (GameObject* o : batch) {
            collectDestroy(*o);
            auto& list = o->parent_ ? o->parent_->children_ : roots_;
            list.erase(std::remove(list.begin(), list.end(), o), list.end());
            o->parent_ = nullptr;
        }
    }
    // These filters read owner_, so they must run before the objects, and the components they own,
    // are freed.
    std::erase_if(ordered_, [](Component* c) { return c->owner_->destroyed_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->owner_->destroyed_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
    // Makes holders of component pointers, such as ComponentScan, rebuild their lists.
    ++destructionEpoch_;
}

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->name != first || r->destroyed_) continue;
        if (slash == std::string_view::npos) return r;
        // Unlike GameObject::find(), a failed search below one root goes on to the next root of
        // the same name.
        if (GameObject* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

}  // namespace platform
