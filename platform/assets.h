#pragma once
// Named resources shared by the scene: sprites, textures, clips, animation data, fonts.
// Any type can be stored; each kind has its own namespace of names.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace platform {

class Assets {
  public:
    // Stores (or replaces) a resource under a name and returns it. The address stays valid for
    // the life of the store.
    template <class T>
    T& add(std::string name, T value) {
        auto& slot = table(typeid(T))[std::move(name)];
        auto holder = std::make_shared<T>(std::move(value));
        T& ref = *holder;
        slot = std::move(holder);
        return ref;
    }
    template <class T>
    T* get(std::string_view name) const {
        auto it = tables_.find(typeid(T));
        if (it == tables_.end()) return nullptr;
        auto found = it->second.find(std::string(name));
        return found == it->second.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    template <class T>
    const std::unordered_map<std::string, std::shared_ptr<void>>* all() const {
        auto it = tables_.find(typeid(T));
        return it == tables_.end() ? nullptr : &it->second;
    }

  private:
    std::unordered_map<std::string, std::shared_ptr<void>>& table(std::type_index t) {
        return tables_[t];
    }
    std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<void>>>
        tables_;
};

}  // namespace platform
