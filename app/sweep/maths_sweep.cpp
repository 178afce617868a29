// Prints a hash of the float maths' results over a sweep of arguments, one line a function, so
// that the native build and the WebAssembly build (run under Node) can be compared: scripts/web.sh
// test runs both and expects the same lines. The calls go through the C names, as the game's
// std::sin and Box2D's do, and through Box2D's rotations themselves.
//
//   ringshot_maths_sweep            every 4093rd float, of all of them (about a million)
//   ringshot_maths_sweep --long     every float in [-100, 100)
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/state_hash.h"

namespace {

float ofBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

struct Sweep {
    explicit Sweep(const char* n) : name(n) {}
    const char* name;
    platform::StateHash hash;
    uint64_t count = 0;
    void add(float v) {
        hash.add(v);
        ++count;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool full = argc == 2 && std::string(argv[1]) == "--long";
    if (argc > 2 || (argc == 2 && !full)) {
        std::fprintf(stderr, "usage: ringshot_maths_sweep [--long]\n");
        return 2;
    }
    Sweep sins{"sinf"}, coss{"cosf"}, sincoss{"sincosf"}, atans{"atanf"}, atan2s{"atan2f"},
        asins{"asinf"}, acoss{"acosf"}, exps{"expf"}, exp2s{"exp2f"}, log2s{"log2f"}, pows{"powf"},
        rots{"box2d rotation"};
    b2World world(b2Vec2(0, -10));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    auto each = [&](float x) {
        sins.add(std::sin(x));
        coss.add(std::cos(x));
        float s, c;
        sincosf(x, &s, &c);
        sincoss.add(s);
        sincoss.add(c);
        atans.add(std::atan(x));
        atan2s.add(std::atan2(x, 1.7f));
        atan2s.add(std::atan2(-0.37f, x));
        asins.add(std::asin(x * 0.01f));
        acoss.add(std::acos(x * 0.01f));
        exps.add(std::exp(x));
        exp2s.add(std::exp2(x));
        log2s.add(std::log2(x));
        pows.add(std::pow(std::fabs(x), 0.77f));
        pows.add(std::pow(1.37f, x));
        if (std::isfinite(x)) {
            body->SetTransform(b2Vec2(0, 0), x);
            rots.add(body->GetTransform().q.s);
            rots.add(body->GetTransform().q.c);
        }
    };
    if (full) {
        // -100 up to -0, then +0 up to 100
        for (uint32_t u = 0xc2c80000u; u >= 0x80000000u; --u) each(ofBits(u));
        for (uint32_t u = 0; u < 0x42c80000u; ++u) each(ofBits(u));
    } else {
        for (uint64_t u = 0; u <= 0xffffffffu; u += 4093) each(ofBits(uint32_t(u)));
    }
    for (const Sweep* s : {&sins, &coss, &sincoss, &atans, &atan2s, &asins, &acoss, &exps, &exp2s,
                           &log2s, &pows, &rots})
        std::printf("%-15s %11llu %016llx\n", s->name, static_cast<unsigned long long>(s->count),
                    static_cast<unsigned long long>(s->hash.value()));
    return 0;
}
