#pragma once
// A designer section as a table of its keys: each entry names a key, the field it fills and
// the field's editor range and limits, so the unknown-key check, the reading and the check of
// the docs all come from one list. A missing key keeps the field's default.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "game/audio/AudioType.h"
#include "game/level/Probability.h"
#include "platform/data.h"

namespace ringshot {

// A key the section allows that another reader takes (a nested object, a recipe) or that
// nothing reads.
struct ReadElsewhere {};

template <class S>
struct Field {
    using Member =
        std::variant<ReadElsewhere, bool S::*, int32_t S::*, float S::*, std::string S::*,
                     platform::Vec2 S::*, platform::Color S::*, std::vector<int32_t> S::*,
                     std::vector<float> S::*, std::vector<platform::Color> S::*, Probability S::*,
                     AudioType S::*>;
    std::string_view key;
    Member member = ReadElsewhere{};
    std::optional<platform::DataNode::Range> range = {};
    std::optional<platform::DataNode::Limit> limit = {};
};

// Probabilities are written by name ("never", "few", ...), audio types too ("Music", "Sound").
bool readProbability(const platform::DataNode& n, std::string_view key, Probability& out);
bool readAudioType(const platform::DataNode& n, std::string_view key, AudioType& out);

template <class S>
void readField(const platform::DataNode& n, const Field<S>& f, S& out) {
    std::visit(
        [&](auto m) {
            if constexpr (!std::is_same_v<decltype(m), ReadElsewhere>) {
                auto& v = out.*m;
                using V = std::remove_reference_t<decltype(v)>;
                if constexpr (std::is_same_v<V, Probability>)
                    readProbability(n, f.key, v);
                else if constexpr (std::is_same_v<V, AudioType>)
                    readAudioType(n, f.key, v);
                else if constexpr (std::is_same_v<V, platform::Vec2>)
                    n.read(f.key, v, f.limit);
                else if constexpr (std::is_same_v<V, std::vector<int32_t>>)
                    n.read(f.key, v, f.range);
                else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, float> ||
                                   std::is_same_v<V, std::vector<float>>)
                    n.read(f.key, v, f.range, f.limit);
                else
                    n.read(f.key, v);
            }
        },
        f.member);
}

template <class S>
std::vector<std::string_view> keysOf(std::span<const Field<S>> table) {
    std::vector<std::string_view> keys;
    keys.reserve(table.size());
    for (const auto& f : table) keys.push_back(f.key);
    return keys;
}

// Warns of keys not in the table, then reads every key of it in the table's order.
template <class S>
void readFields(const platform::DataNode& n, std::span<const Field<S>> table, S& out) {
    n.allowKeys(keysOf(table));
    for (const auto& f : table) readField(n, f, out);
}

template <class S, size_t N>
void readFields(const platform::DataNode& n, const Field<S> (&table)[N], S& out) {
    readFields(n, std::span<const Field<S>>(table), out);
}

}  // namespace ringshot
