/*
 * Reads probabilities and audio types written as words in designer data. Each overload starts from
 * the current value and assigns the result only on success, so a failed read leaves it unchanged.
 */
#include "game/level/FieldTable.h"

bool readValue(const platform::DataNode& n, std::string_view key, Probability& out) {
    int32_t v = static_cast<int32_t>(out);
    if (!n.readEnum(key, v,
                    {{"never", 0}, {"few", 25}, {"medium", 50}, {"mostly", 75}, {"always", 100}}))
        return false;
    out = static_cast<Probability>(v);
    return true;
}

bool readValue(const platform::DataNode& n, std::string_view key, AudioType& out) {
    int32_t v = static_cast<int32_t>(out);
    if (!n.readEnum(key, v, {{"Music", 0}, {"Sound", 1}})) return false;
    out = static_cast<AudioType>(v);
    return true;
}
