#pragma once
#include <cstdint>

// Chance in percent that a yes/no option of a step occurs in a level.
enum class Probability : int32_t { never = 0, few = 25, medium = 50, mostly = 75, always = 100 };
