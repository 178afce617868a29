// Synthesises the clips of a recipe file, prints the time it took and the size of each clip,
// and writes them as 16-bit WAV files to look at (sox stat, spectrograms).
//   ringshot_synth_dump RECIPES.json [OUT_DIR]
// The file holds a "Clips" section, or is one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/content/synth.h"

using namespace platform;

namespace {

void put16(std::ofstream& f, uint16_t v) {
    char b[2] = {char(v & 0xFF), char(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, uint32_t v) {
    put16(f, uint16_t(v & 0xFFFF));
    put16(f, uint16_t(v >> 16));
}

bool writeWav(const std::string& path, const AudioClip& clip) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const uint32_t bytes = uint32_t(clip.samples.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, uint16_t(clip.channels));
    put32(f, uint32_t(clip.sampleRate));
    put32(f, uint32_t(clip.sampleRate * clip.channels * 2));
    put16(f, uint16_t(clip.channels * 2));
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    for (float s : clip.samples)
        put16(f, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RECIPES.json [OUT_DIR]\n", argv[0]);
        return 2;
    }
    DataIssues issues;
    auto doc = loadJsonFile(argv[1], issues);
    if (!doc) {
        for (auto& e : issues.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
        return 1;
    }
    const nlohmann::json& section = doc->contains("Clips") ? (*doc)["Clips"] : *doc;

    // The first run pays for page faults; report it and the best of the runs after it.
    using Clock = std::chrono::steady_clock;
    Assets assets;
    auto t0 = Clock::now();
    bool ok = synthesizeClips(section, assets, issues);
    double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // The best of a few runs: the machine may be busy with other work.
    double best = first;
    for (int i = 0; i < 10; ++i) {
        Assets again;
        DataIssues ignored;
        t0 = Clock::now();
        synthesizeClips(section, again, ignored);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    for (auto& w : issues.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    for (auto& e : issues.errors) std::fprintf(stderr, "error: %s\n", e.c_str());

    // Per clip, best of a few runs too.
    std::map<std::string, double> clipMs;
    for (auto it = section.begin(); it != section.end(); ++it) {
        double b = 1e9;
        for (int i = 0; i < 5; ++i) {
            DataIssues ignored;
            auto c0 = Clock::now();
            synthesizeClip(it.key(), it.value(), ignored, it.key());
            b = std::min(b, std::chrono::duration<double, std::milli>(Clock::now() - c0).count());
        }
        clipMs[it.key()] = b;
    }

    std::map<std::string, const AudioClip*> sorted;
    if (auto* all = assets.all<AudioClip>())
        for (auto& [name, p] : *all) sorted[name] = static_cast<const AudioClip*>(p.get());
    size_t bytes = 0;
    std::string out = argc > 2 ? argv[2] : "";
    if (!out.empty()) std::filesystem::create_directories(out);
    for (auto& [name, clip] : sorted) {
        bytes += clip->samples.size() * sizeof(float);
        float peak = 0;
        double sum = 0;
        for (float s : clip->samples) {
            peak = std::max(peak, std::fabs(s));
            sum += double(s) * s;
        }
        double rms = std::sqrt(sum / double(std::max<size_t>(1, clip->samples.size())));
        std::printf("%-14s %6d Hz %7.3f s  peak %6.2f dBFS  rms %6.1f dBFS  %8zu bytes  %5.2f ms\n",
                    name.c_str(), clip->sampleRate, clip->duration(), 20 * std::log10(peak),
                    20 * std::log10(rms), clip->samples.size() * sizeof(float), clipMs[name]);
        if (!out.empty() && !writeWav(out + "/" + name + ".wav", *clip))
            std::fprintf(stderr, "cannot write %s/%s.wav\n", out.c_str(), name.c_str());
    }
    std::printf("%zu clips, %zu bytes of samples; synthesis %.1f ms first run, %.1f ms best\n",
                sorted.size(), bytes, first, best);
    return ok ? 0 : 1;
}
