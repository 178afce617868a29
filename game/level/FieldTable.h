#pragma once
// The game's designer tables: platform's field tables (platform/data_fields.h) with the game's
// own value types on top, so a game class's own file may hold the tables of its values.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "game/audio/AudioType.h"
#include "game/level/Probability.h"
#include "platform/data_fields.h"

// Probabilities are written by name ("never", "few", ...), audio types too ("Music", "Sound").
// Beside the types, where the tables' reading finds them.
bool readValue(const platform::DataNode& n, std::string_view key, Probability& out);
bool readValue(const platform::DataNode& n, std::string_view key, AudioType& out);

template <class S>
using Field = platform::Field<S, Probability, AudioType>;
template <class S>
using Fields = platform::Fields<S, Probability, AudioType>;

// Drawing sorts by 16-bit orders; the game adds one to some, so wider values could overflow.
constexpr platform::DataNode::Limit kSortingOrders{-32768, 32767};
// The step validation must see a step's values as written, so the few too large for the
// game's arithmetic (a target placed at infinity) are refused rather than clamped.
constexpr platform::DataNode::Limit kStepNumbers{-1e6, 1e6, true};

template <class S, size_t N>
std::vector<std::string_view> keysOf(const Field<S> (&table)[N]) {
    return platform::keysOf({Fields<S>(table)});
}
