#pragma once
// Scene objects, components and object templates.
//
// A Scene owns every GameObject. Objects form a tree (parent, children by index). Each object
// carries components; the game's classes derive from Component and override the hooks they need.
// Templates are object trees kept outside the play (never active, never updated) that
// Scene::instantiate copies, components and field values included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace platform {

class Engine;
class GameObject;
class Scene;
class Component;
class CloneMap;
class RoutineHandle;
class Routine;

// Contact of a solid collider with another, reported once per new contact after a physics step.
struct Collision {
    GameObject* other = nullptr;
    Vec2 point;   // first contact point, world units
    Vec2 normal;  // from this object towards the other
    Vec2 relativeVelocity;
    int pointCount = 0;
    Vec2 points[2];
};

// Named methods that animation events, buttons and screen controls call ("a method by name").
struct EventTable {
    struct Entry {
        const char* name;
        std::function<void(Component&)> call;
    };
    std::vector<Entry> entries;
    const Entry* find(std::string_view name) const {
        for (const auto& e : entries)
            if (name == e.name) return &e;
        return nullptr;
    }
};

// Builds an EventTable from member functions: makeEvents<Ball>({{"changeColor",
// &Ball::changeColor}}). Build it once per class, in a function-local static of events().
template <class T>
EventTable makeEvents(std::initializer_list<std::pair<const char*, void (T::*)()>> list);

class Component {
  public:
    Component() = default;
    Component(const Component&) = default;  // copies field values; the owner is set by the copy
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Scene& scene() const;
    Engine& engine() const;

    // Hooks called by the engine.
    virtual void awake() {}        // creation step
    virtual void start() {}        // before the first per-frame step
    virtual void update() {}       // every frame
    virtual void fixedUpdate() {}  // every physics step, before the world steps
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onTriggerExit(GameObject& /*other*/) {}
    // Called when the owning object becomes active / inactive in the hierarchy (after awake).
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Called when the object is destroyed (end of frame) or the scene goes away.
    virtual void onDestroy() {}

    // Methods callable by name. Return nullptr when the class has none.
    virtual const EventTable* events() const { return nullptr; }

    // After a template copy: point references that lead into the copied tree at the copies.
    virtual void remap(const CloneMap&) {}

    // Animation clips set properties by name ("color", "alpha", "fillAmount", ...). A component
    // that owns the property applies the values and returns true. Transform properties
    // (position, scale, rotation, active) are handled by the animator itself.
    virtual bool animate(std::string_view /*property*/, const float* /*values*/, int /*count*/) {
        return false;
    }

    // Timed routines owned by this component; stopped when the object is destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle& handle);

    bool enabled = true;

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    uint32_t order_ = 0;  // creation order, for scene-ordered hooks
};

class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Scene& scene() const { return *scene_; }

    std::string name;
    const std::string& tag() const { return tag_; }
    void setTag(std::string_view t) { tag_.assign(t.data(), t.size()); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    // Activation.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    // Re-parents. keepWorld keeps the world position, rotation and scale.
    void setParent(GameObject* parent, bool keepWorld = false);
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const {
        return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
    }
    const std::vector<GameObject*>& children() const { return children_; }
    // Path lookup below this object: "Rotator180/Guard 1".
    GameObject* find(std::string_view path) const;
    // The names from the root down to this object, for messages: "Canvas/Start menu/Play".
    std::string path() const;
    bool isTemplate() const { return isTemplate_; }
    bool isDestroyed() const { return destroyed_; }

    // Placement. Rotation is about z in degrees.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        markDirty();
    }
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees) {
        localRotation_ = degrees;
        markDirty();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        markDirty();
    }

    Vec3 position() const;  // world
    void setPosition(Vec3 world);
    float rotation() const;  // world, degrees
    void setRotation(float worldDegrees);
    Vec2 lossyScale() const;  // world scale (x, y)
    const Affine2& localToWorld() const;
    const Affine2& worldToLocal() const;
    // Counts transform changes, so systems (physics) can tell when to resync.
    uint32_t transformVersion() const { return transformVersion_; }

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren() const;  // this object first, then descendants depth-first
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls a named method on every component of this object that has it. Returns whether any did.
    bool sendMessage(std::string_view method);

  private:
    friend class Scene;
    void markDirty() const;
    void updateHierarchyActive(bool parentActive);
    void attachComponent(std::unique_ptr<Component> c, std::type_index type,
                         std::unique_ptr<Component> (*cloner)(const Component&));

    Scene* scene_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;

    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    mutable bool worldDirty_ = true;
    mutable bool inverseDirty_ = true;
    mutable Affine2 localToWorld_;
    mutable Affine2 worldToLocal_;
    mutable uint32_t transformVersion_ = 0;

    struct TypedComponent {
        std::type_index type;
        std::unique_ptr<Component> (*cloner)(const Component&);
    };
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<TypedComponent> componentTypes_;
};

// A stored object tree that Scene::instantiate copies. Built like any object, but under the
// scene's template store, so it never runs.
class Template {
  public:
    Template() = default;
    explicit Template(GameObject* root) : root_(root) {}
    GameObject* root() const { return root_; }
    explicit operator bool() const { return root_ != nullptr; }

  private:
    GameObject* root_ = nullptr;
};

// Maps objects and components of a template tree to their copies.
class CloneMap {
  public:
    GameObject* operator()(GameObject* original) const;
    template <class T>
    T* operator()(T* original) const requires std::is_base_of_v<Component, T> {
        return static_cast<T*>(mapComponent(original));
    }

  private:
    friend class Scene;
    Component* mapComponent(Component* c) const;
    std::vector<std::pair<const GameObject*, GameObject*>> objects_;
    std::vector<std::pair<const Component*, Component*>> components_;
};

class Scene {
  public:
    explicit Scene(Engine& engine);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    Engine& engine() const { return *engine_; }

    // A new object at the top level (or under parent). Its components' creation steps run when
    // they are added, once the scene has started and the object is active.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A new template root; build its tree with createObject(..., templateRoot).
    Template createTemplate(std::string name);
    // Copies a template under parent. The copy's creation steps run before this returns.
    GameObject& instantiate(const Template& t, GameObject* parent = nullptr);
    // Removes the object and its children at the end of the frame. Safe from any callback.
    void destroy(GameObject& object);

    const std::vector<GameObject*>& roots() const { return roots_; }
    GameObject* find(std::string_view path) const;  // "Canvas/Start menu/Play"

    // Runs every pending creation step, then every pending first-frame step, in scene order.
    void runPendingAwakes();
    void runPendingStarts();
    // Hooks for every active, started component in creation order.
    void callUpdate();
    void callFixedUpdate();
    // Finishes deferred destruction.
    void flushDestroyed();

    bool started() const { return started_; }
    // Grows each time destroyed objects are freed; caches of object pointers re-resolve then.
    uint64_t destructionEpoch() const { return destructionEpoch_; }
    void begin();  // the first frame: creation steps of the scene, then first-frame steps

    // Every component in creation order (including ones of inactive objects, excluding templates).
    const std::vector<Component*>& allComponents() const { return ordered_; }
    size_t objectCount() const { return objects_.size(); }

    // Find the first component of a type anywhere in the live scene.
    template <class T>
    T* findComponent() const {
        for (Component* c : ordered_)
            if (auto* t = dynamic_cast<T*>(c); t && c->gameObject().activeInHierarchy()) return t;
        return nullptr;
    }

  private:
    friend class GameObject;
    void registerComponent(Component& c);
    void onActivated(GameObject& o);
    void onDeactivated(GameObject& o);
    void awakeTree(GameObject& o);
    GameObject& cloneTree(const GameObject& src, GameObject* parent, CloneMap& map);
    void collectDestroy(GameObject& o);

    Engine* engine_;
    bool started_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> templateRoots_;
    std::vector<Component*> ordered_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingDestroy_;
    uint32_t nextOrder_ = 0;
    bool cloning_ = false;
    uint64_t destructionEpoch_ = 0;  // inside instantiate: creation steps wait for the whole copy
};

// Keeps a list of some of the scene's components without searching them all every frame: each
// update hands `add` every component made since the last one, after calling `reset` (the caller
// empties its list) when objects have been destroyed since, so the walk starts again.
class ComponentScan {
  public:
    template <class Reset, class Add>
    void update(const Scene& scene, Reset&& reset, Add&& add) {
        const std::vector<Component*>& all = scene.allComponents();
        if (scene.destructionEpoch() != epoch_ || all.size() < scanned_) {
            epoch_ = scene.destructionEpoch();
            scanned_ = 0;
            reset();
        }
        for (; scanned_ < all.size(); ++scanned_) add(all[scanned_]);
    }

  private:
    uint64_t epoch_ = 0;
    size_t scanned_ = 0;
};

// ---- template implementations ----

template <class T>
EventTable makeEvents(std::initializer_list<std::pair<const char*, void (T::*)()>> list) {
    EventTable table;
    for (const auto& [name, method] : list)
        table.entries.push_back({name, [m = method](Component& c) { (static_cast<T&>(c).*m)(); }});
    return table;
}

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attachComponent(std::move(c), std::type_index(typeid(T)),
                    [](const Component& src) -> std::unique_ptr<Component> {
                        return std::make_unique<T>(static_cast<const T&>(src));
                    });
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (GameObject* ch : children_)
        if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace platform
