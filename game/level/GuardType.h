#pragma once
#include <cstdint>

// Number of guards around a target.
enum class GuardType : int32_t { _2Guard = 2, _3Guard = 3, _4Guard = 4 };
