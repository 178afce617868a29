#pragma once
// Shared pieces of scene building: sprites and animation controllers by name, particle
// set-ups, and generic object nodes (UI elements and their children) read from the data.

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "game/level/FieldTable.h"
#include "platform/data.h"
#include "platform/engine.h"

namespace platform {
struct Sprite;
struct AudioClip;
class Animator;
class ParticleSystem;
}  // namespace platform

namespace ringshot {

struct GameScene;
struct TrailSection;

class NodeBuilder {
  public:
    NodeBuilder(platform::Engine& engine, platform::DataIssues& issues)
        : engine_(engine), issues_(issues) {}

    platform::Engine& engine() { return engine_; }
    platform::DataIssues& issues() { return issues_; }

    void loadAnimations(const nlohmann::json& animations);
    // Unknown names are errors naming `path`; the result is then null.
    const platform::Sprite* sprite(const std::string& name, const std::string& path);
    void controller(platform::Animator& animator, const std::string& name, const std::string& path);
    // A continuous world-space trail of particles.
    void trail(platform::ParticleSystem& ps, const TrailSection& t, int sortingOrder);
    // A burst emitter from {"count", "lifetime", "speed", "size", "radius", "gravity", ...}.
    void burst(platform::ParticleSystem& ps, const platform::DataNode& n);

    // A UI element and its children (see docs/designer-data.md). Elements with "ref" are
    // remembered by that name.
    platform::GameObject& uiNode(const platform::DataNode& n, platform::GameObject& parent);
    platform::GameObject* ref(const std::string& name) const;
    // A reference that must exist: an error naming `path` when it does not.
    platform::GameObject* need(const std::string& name, const std::string& path);
    template <class T>
    T* needComponent(const std::string& name, const std::string& path);
    // Every button made so far gets this object as the target of its handler.
    void setButtonTarget(platform::GameObject& target);

    // The words the player sees, in the chosen language (see readWords).
    void setWords(const std::map<std::string, std::string>* chosen,
                  const std::map<std::string, std::string>* english) {
        words_ = chosen;
        english_ = english;
    }
    // The word for `key`: the chosen table's, else the English one's; an error naming `path`
    // when neither has it.
    std::string word(const std::string& key, const std::string& path);

    // With a sound output, catalogue clips are looked up (or read from WAV and OGG files under
    // the assets folder) and a missing one is a warning. A run that plays nothing gets no clip
    // but the same warnings: `made` names the synthesised clips that passed their checks.
    void setLoadClips(bool load) { loadClips_ = load; }
    void setCheckedClips(std::set<std::string> made) {
        checkedClips_ = std::move(made);
        checkClips_ = true;
    }
    const platform::AudioClip* clip(const std::string& name, const std::string& path);

  private:
    platform::Engine& engine_;
    platform::DataIssues& issues_;
    std::map<std::string, platform::GameObject*> refs_;
    std::vector<platform::GameObject*> buttons_;
    bool loadClips_ = false;
    bool checkClips_ = false;
    std::set<std::string> checkedClips_;  // with checkClips_: the clips that would be made
    const std::map<std::string, std::string>* words_ = nullptr;
    const std::map<std::string, std::string>* english_ = nullptr;
};

// The player's words: the `Words` section holds a table per language (`"en"`, `"tr"`, ...),
// each mapping keys to words. Picks the first of `languages` that has a table (English for
// none), checks the tables and tells `nodes` to use it. Returns the language picked.
std::string readWords(const platform::DataNode& root, const std::vector<std::string>& languages,
                      std::map<std::string, std::map<std::string, std::string>>& tables,
                      NodeBuilder& nodes);

template <class T>
T* NodeBuilder::needComponent(const std::string& name, const std::string& path) {
    platform::GameObject* o = need(name, path);
    if (!o) return nullptr;
    T* c = o->getComponent<T>();
    if (!c) issues_.error(path, "the element \"" + name + "\" lacks the component it needs");
    return c;
}

// The menus, the header, the popups (UIManeger and ScoreReceiveVFXManeger).
void buildInterface(NodeBuilder& nodes, const platform::DataNode& root, GameScene& out);
// Sound catalogue, advertising and the guard-hit burst.
// The daily run on the UI canvas: its entry, its loss-menu panel and its words (Daily.cpp).
void buildDaily(NodeBuilder& nodes, const platform::DataNode& ui, platform::GameObject& canvas,
                GameScene& out);
// The day's board on the UI canvas (Board.cpp).
void buildBoard(NodeBuilder& nodes, const platform::DataNode& ui, platform::GameObject& canvas,
                GameScene& out);
void buildServices(NodeBuilder& nodes, const platform::DataNode& root, GameScene& out);
// The colour symbols on the guards and the ball, and their settings switch (after the rest).
void buildColourSymbols(NodeBuilder& nodes, const platform::DataNode& root, GameScene& out);

}  // namespace ringshot
