#include "platform/sprite.h"

#include <atomic>

namespace platform {

uint32_t Texture::nextId() {
    static std::atomic<uint32_t> next{1};
    return next++;
}

}  // namespace platform
