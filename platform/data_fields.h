#pragma once
// A designer object as a table of its keys: each entry names a key and the field it fills, with
// the field's editor range and limits, or the function that reads it, so the unknown-key check,
// the reading and the check of the docs all come from one list. A missing key keeps the field's
// default.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"

namespace platform {

// A key the object allows that another reader takes or that nothing reads.
struct ReadElsewhere {};

// `Extra` are further value types a user of the tables reads with its own
// `readValue(const DataNode&, std::string_view key, T&)`, found by argument-dependent lookup.
template <class S, class... Extra>
struct Field {
    // Reads a value with rules of its own (required, above 0, a name out of a list); false when
    // the value is unusable.
    using Reader = bool (*)(const DataNode& n, const Field& f, S& out);
    using Member = std::variant<ReadElsewhere, Reader, bool S::*, int32_t S::*, float S::*,
                                std::string S::*, Vec2 S::*, Color S::*, std::vector<int32_t> S::*,
                                std::vector<float> S::*, std::vector<Color> S::*, Extra S::*...>;
    std::string_view key;
    Member member = ReadElsewhere{};
    std::optional<DataNode::Range> range = {};
    std::optional<DataNode::Limit> limit = {};
};

// Reads one key; false when its reader found it unusable (a plain value never is).
template <class S, class... E>
bool readField(const DataNode& n, const Field<S, E...>& f, S& out) {
    return std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, ReadElsewhere>) {
                return true;
            } else if constexpr (std::is_same_v<M, typename Field<S, E...>::Reader>) {
                return m(n, f, out);
            } else {
                auto& v = out.*m;
                using V = std::remove_reference_t<decltype(v)>;
                if constexpr (std::is_same_v<V, Vec2>)
                    n.read(f.key, v, f.limit);
                else if constexpr (std::is_same_v<V, std::vector<int32_t>>)
                    n.read(f.key, v, f.range);
                else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, float> ||
                                   std::is_same_v<V, std::vector<float>>)
                    n.read(f.key, v, f.range, f.limit);
                else if constexpr ((std::is_same_v<V, E> || ...))
                    readValue(n, f.key, v);
                else
                    n.read(f.key, v);
                return true;
            }
        },
        f.member);
}

template <class S, class... E>
using Fields = std::span<const Field<S, E...>>;

// The struct a member pointer points into, for readers made from a member: required<&S::x>.
template <class>
struct MemberOf;
template <class S, class V>
struct MemberOf<V S::*> {
    using Owner = S;
};
template <auto M>
using OwnerOf = typename MemberOf<decltype(M)>::Owner;

template <class S, class... E>
std::vector<std::string_view> keysOf(std::span<const Fields<S, E...>> tables) {
    std::vector<std::string_view> keys;
    for (const auto& t : tables)
        for (const auto& f : t) keys.push_back(f.key);
    return keys;
}
template <class S, class... E>
std::vector<std::string_view> keysOf(std::initializer_list<Fields<S, E...>> tables) {
    return keysOf(std::span<const Fields<S, E...>>(tables.begin(), tables.size()));
}

// Warns of keys in none of the tables.
template <class S, class... E>
void allowFields(const DataNode& n, std::span<const Fields<S, E...>> tables) {
    n.allowKeys(keysOf(tables));
}
template <class S, class... E>
void allowFields(const DataNode& n, std::initializer_list<Fields<S, E...>> tables) {
    n.allowKeys(keysOf(tables));
}

// Reads every key of the table in its order; false when a reader found its value unusable.
template <class S, class... E>
bool readEach(const DataNode& n, Fields<S, E...> table, S& out) {
    bool ok = true;
    for (const auto& f : table) ok = readField(n, f, out) && ok;
    return ok;
}

// Warns of keys not in the tables, then reads every key of them in their order.
template <class S, class... E>
bool readFields(const DataNode& n, std::span<const Fields<S, E...>> tables, S& out) {
    allowFields(n, tables);
    bool ok = true;
    for (const auto& t : tables) ok = readEach(n, t, out) && ok;
    return ok;
}
template <class S, class... E>
bool readFields(const DataNode& n, std::initializer_list<Fields<S, E...>> tables, S& out) {
    return readFields(n, std::span<const Fields<S, E...>>(tables.begin(), tables.size()), out);
}

template <class S, class... E, size_t N>
bool readFields(const DataNode& n, const Field<S, E...> (&table)[N], S& out) {
    return readFields(n, {Fields<S, E...>(table)}, out);
}

}  // namespace platform
