#pragma once
// The game's designer tables: platform's field tables (platform/data_fields.h) with the game's
// own value types on top.

#include <string_view>

#include "game/audio/AudioType.h"
#include "game/level/Probability.h"
#include "platform/data_fields.h"

// Probabilities are written by name ("never", "few", ...), audio types too ("Music", "Sound").
// Beside the types, where the tables' reading finds them.
bool readValue(const platform::DataNode& n, std::string_view key, Probability& out);
bool readValue(const platform::DataNode& n, std::string_view key, AudioType& out);

namespace ringshot {

using platform::ReadElsewhere;

template <class S>
using Field = platform::Field<S, Probability, AudioType>;

using platform::keysOf;
using platform::readFields;

}  // namespace ringshot
