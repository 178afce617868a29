/*
 * Tells music, which fades, from sounds that play at once.
 */
#pragma once
#include <cstdint>

enum class AudioType : int32_t { Music = 0, Sound = 1 };
