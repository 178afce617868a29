/*
 * Turns WAV and Ogg Vorbis files into clips of interleaved float samples, provides a device that
 * only keeps time, and connects audio source components to the engine's device. The loaders return
 * nothing on failure, after putting the reason in the issues list. A source joins the system's
 * list when enabled, and playing it yields a voice id, the one link between source and device; 0
 * means no voice. The system's update moves the device on first, then drops the ids of finished
 * voices and passes on changed pitches. Disabling a source silences it and takes it off the list.
 */
#include "platform/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/data.h"
#include "platform/engine.h"

namespace platform {

// ---- clips ----

AudioClip AudioClip::fromSamples(std::string name, int sampleRate, int channels,
                                 std::vector<float> samples) {
    AudioClip c;
    c.name = std::move(name);
    c.sampleRate = sampleRate;
    c.channels = channels == 2 ? 2 : 1;
    c.samples = std::move(samples);
    return c;
}

namespace {

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    // Each byte is widened before its shift: a top byte of 0x80 or more, shifted by 24 as a plain
    // int, would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;
// Decoded sounds of a few minutes at most; anything larger is a mistake in the data.
constexpr uintmax_t kMaxAudioFileBytes = 256u << 20;

std::string clipName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// A file that exists and is small enough to be a sound.
bool readableSoundFile(const std::string& path, DataIssues& issues) {
    // With an error code, a missing file or a directory becomes a reported issue instead of an
    // exception.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        issues.error(path, "cannot be read (" + ec.message() + ")");
        return false;
    }
    if (size > kMaxAudioFileBytes) {
        issues.error(path, "is too large for a sound");
        return false;
    }
    return true;
}

}  // namespace

std::optional<AudioClip> loadWav(const std::string& path, DataIssues& issues) {
    if (!readableSoundFile(path, issues)) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        issues.error(path, "cannot be read");
        return std::nullopt;
    }
    const size_t n = bytes.size();
    const unsigned char* b = bytes.data();
    // The length test comes first so that the comparisons stay inside the buffer. The size field
    // in bytes 4 to 7 is ignored; the walk below goes by the real file length.
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        issues.error(path, "is not a WAVE file");
        return std::nullopt;
    }

    const unsigned char* fmt = nullptr;
    size_t fmtSize = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    // Chunks may come in any order: the first "fmt " and the first "data" are kept, others are
    // skipped. Fewer than eight bytes at the end cannot hold a chunk header and are ignored.
    for (size_t at = 12; at + 8 <= n;) {
        const unsigned char* id = b + at;
        size_t len = le32(b + at + 4);
        size_t body = at + 8;
        // The loop condition ensures body <= n, so this subtraction cannot wrap, while body + len
        // could where size_t has 32 bits.
        if (len > n - body) {
            issues.error(path, "chunk \"" + std::string(reinterpret_cast<const char*>(id), 4) +
                                   "\" runs past the end of the file");
            return std::nullopt;
        }
        if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
            fmt = b + body;
            fmtSize = len;
        } else if (std::memcmp(id, "data", 4) == 0 && !data) {
            data = b + body;
            dataSize = len;
        }
        // A chunk at 12 with length 5 has its body at 20, and the next chunk starts at 26.
        at = body + len + (len & 1);  // chunks are padded to even sizes
    }
    // Sixteen bytes reach just past the bit depth, the last field read from a plain format chunk.
    if (!fmt || fmtSize < 16) {
        issues.error(path, "has no format chunk");
        return std::nullopt;
    }
    if (!data) {
        issues.error(path, "has no data chunk");
        return std::nullopt;
    }

    uint16_t format = le16(fmt);
    const int channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const int bits = le16(fmt + 14);
    if (format == kFormatExtensible) {
        if (fmtSize < 40) {
            issues.error(path, "has a short extensible format chunk");
            return std::nullopt;
        }
        format = le16(fmt + 24);  // the sub-format GUID starts with the plain format code
    }
    if (channels != 1 && channels != 2) {
        issues.error(path, "has " + std::to_string(channels) +
                               " channels; only mono and stereo are supported");
        return std::nullopt;
    }
    // The upper limit also keeps the later conversion to int in range.
    if (rate == 0 || rate > 384000) {
        issues.error(path, "has a sample rate of " + std::to_string(rate));
        return std::nullopt;
    }
    const bool pcm16 = format == kFormatPcm && bits == 16;
    const bool float32 = format == kFormatFloat && bits == 32;
    if (!pcm16 && !float32) {
        issues.error(path, "has " + std::to_string(bits) + "-bit samples of format " +
                               std::to_string(format) +
                               "; only 16-bit PCM and 32-bit float are supported");
        return std::nullopt;
    }

    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
    // Only whole frames count: 10 bytes of 16-bit stereo make two 4-byte frames, so 4 samples, and
    // the last 2 bytes are dropped. An empty data chunk gives a clip without samples.
    const size_t count = (dataSize / frameBytes) * static_cast<size_t>(channels);
    AudioClip clip;
    clip.name = clipName(path);
    clip.sampleRate = static_cast<int>(rate);
    clip.channels = channels;
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * bytesPerSample;
        if (pcm16) {
            // Going through int16_t restores the sign: bytes 00 80 read as 0x8000, become -32768
            // and end as -1.0.
            clip.samples[i] = static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
        } else {
            uint32_t u = le32(p);
            float f;
            std::memcpy(&f, &u, sizeof f);
            // Clamping would let NaN through, so values that are not finite become silence first.
            clip.samples[i] = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
    }
    return clip;
}

std::optional<AudioClip> loadOgg(const std::string& path, DataIssues& issues) {
    if (!readableSoundFile(path, issues)) return std::nullopt;
#ifdef RINGSHOT_NO_OGG
    // A page packed without recordings has no decoder; its build adds one when they come.
    issues.error(path, "cannot be played: this build has no Ogg Vorbis decoder");
    return std::nullopt;
#else
    int channels = 0, rate = 0;
    short* output = nullptr;
    // The decoder allocates the output and the caller must free it, so each exit below does. The
    // returned length is per channel: 1000 stereo frames are 2000 shorts.
    int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &output);
    if (frames < 0 || !output) {
        std::free(output);
        issues.error(path, "is not a readable Ogg Vorbis file");
        return std::nullopt;
    }
    if (channels != 1 && channels != 2) {
        std::free(output);
        issues.error(path, "has " + std::to_string(channels) +
                               " channels; only mono and stereo are supported");
        return std::nullopt;
    }
    if (rate <= 0) {
        std::free(output);
        issues.error(path, "has a sample rate of " + std::to_string(rate));
        return std::nullopt;
    }
    AudioClip clip;
    clip.name = clipName(path);
    clip.sampleRate = rate;
    clip.channels = channels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) clip.samples[i] = static_cast<float>(output[i]) / 32768.0f;
    std::free(output);
    return clip;
#endif
}

// ---- NullAudioDevice ----

NullAudioDevice::NullAudioDevice() { slots_.reserve(64); }

const NullAudioDevice::Slot* NullAudioDevice::find(Voice voice) const {
    if (voice == 0) return nullptr;
    // kMaxSlots is 1023, so it also masks the low ten bits. Voice 2050 is generation 2 in slot
    // index 1; once that slot is reused its id is 3074, and the old voice is no longer found.
    size_t index = (voice & kMaxSlots) - 1;
    if (index >= slots_.size() || slots_[index].id != voice) return nullptr;
    return &slots_[index];
}

// The slot must be in use, since the count drops unconditionally. Its generation is kept so that
// the next voice there gets a different id.
void NullAudioDevice::release(Slot& slot) {
    slot.id = 0;
    --playing_;
}

AudioDevice::Voice NullAudioDevice::play(const AudioClip* clip, float volume, float pitch,
                                         bool loop) {
    size_t index = 0;
    while (index < slots_.size() && slots_[index].id != 0) ++index;
    if (index == slots_.size()) {
        // The slot number plus one has to fit in the ten low bits of the id.
        if (slots_.size() >= kMaxSlots) return 0;
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    // The generation wraps within 22 bits. The id still cannot be 0, because the slot part is at
    // least 1. The first voice in slot index 0 is 1025.
    s.generation = (s.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
    s.id = (s.generation << kSlotBits) | static_cast<Voice>(index + 1);
    s.timed = clip && !loop;
    s.remaining = clip ? clip->duration() : 0;
    s.volume = volume;
    s.pitch = pitch;
    ++playing_;
    last_ = s.id;
    return s.id;
}

void NullAudioDevice::stop(Voice voice) {
    if (Slot* s = find(voice)) release(*s);
}

void NullAudioDevice::setVolume(Voice voice, float volume) {
    if (Slot* s = find(voice)) s->volume = volume;
}

void NullAudioDevice::setPitch(Voice voice, float pitch) {
    if (Slot* s = find(voice)) s->pitch = pitch;
}

void NullAudioDevice::update(float dt) {
    // Releasing only marks a slot free, so the loop stays valid. With steps of 0.02, a clip of
    // 0.05 seconds ends on the third update; an empty clip counts as playing until the first.
    for (Slot& s : slots_) {
        if (s.id == 0 || !s.timed) continue;
        s.remaining -= dt;
        if (s.remaining <= 0) release(s);
    }
}

float NullAudioDevice::volumeOf(Voice voice) const {
    const Slot* s = find(voice);
    return s ? s->volume : -1.0f;
}

float NullAudioDevice::pitchOf(Voice voice) const {
    const Slot* s = find(voice);
    return s ? s->pitch : -1.0f;
}

// ---- AudioSource ----

AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      pitch(o.pitch),
      loop(o.loop),
      traceName(o.traceName),
      volume_(o.volume_),
      sentPitch_(o.pitch) {}

void AudioSource::setVolume(float v) {
    v = v > 1 ? 1.0f : (v >= 0 ? v : 0.0f);  // NaN becomes 0
    if (v == volume_) return;
    volume_ = v;
    // A template just stores the volume, which the copy constructor hands on; device and recorder
    // are not involved.
    if (gameObject().isTemplate()) return;
    if (voice_) engine().audioDevice().setVolume(voice_, volume_);
    // Only a change that can be heard is an outward effect (fades, not set-up).
    if (isPlaying())
        engine().record({TraceEvent::Kind::AudioVolume, traceName, {}, double(volume_)});
}

void AudioSource::play() {
    // Registered from onEnable to onDisable: only then is the object live and active.
    if (!registered_ || !enabled) return;
    AudioDevice& device = engine().audioDevice();
    // The old voice must stop before its id is overwritten, as the source would have no other way
    // to reach it.
    if (voice_) device.stop(voice_);
    voice_ = device.play(clip, volume_, pitch, loop);
    sentPitch_ = pitch;
    engine().record({TraceEvent::Kind::AudioStart, traceName, {}, 0});
}

void AudioSource::stop() {
    if (!voice_) return;
    // Asked before silence() clears the id. A clip that already ended by itself records no stop.
    bool was = engine().audioDevice().isPlaying(voice_);
    silence();
    if (was) engine().record({TraceEvent::Kind::AudioStop, traceName, {}, 0});
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && engine().audioDevice().isPlaying(voice_);
}

void AudioSource::silence() {
    if (voice_) engine().audioDevice().stop(voice_);
    voice_ = 0;
}

void AudioSource::onEnable() {
    // The check keeps a source in the list once; remove() takes out a single entry.
    if (!registered_) engine().audio().add(*this);
}

// Lifetime cut-offs stop the sound quietly: the recorder follows what the game asks for.
void AudioSource::onDisable() {
    silence();
    if (registered_) engine().audio().remove(*this);
}

// Harmless after an earlier onDisable(): by then the voice is 0 and the source is unregistered.
void AudioSource::onDestroy() { onDisable(); }

// ---- AudioSystem ----

AudioSystem::AudioSystem(Engine& engine) : engine_(&engine) { sources_.reserve(64); }

AudioSystem::~AudioSystem() {
    // Sources that outlive the system must not call remove() on it from onDisable().
    for (AudioSource* s : sources_) s->registered_ = false;
}

AudioDevice& AudioSystem::device() { return engine_->audioDevice(); }

void AudioSystem::hush(bool quiet) {
    AudioDevice& d = device();
    // No flag is kept: this acts once, on voices playing now. Volumes can be restored because
    // volume_ is left alone.
    for (AudioSource* s : sources_)
        if (s->voice_ && d.isPlaying(s->voice_)) d.setVolume(s->voice_, quiet ? 0.f : s->volume_);
}

void AudioSystem::add(AudioSource& source) {
    source.registered_ = true;
    sources_.push_back(&source);
}

void AudioSystem::remove(AudioSource& source) {
    source.registered_ = false;
    auto it = std::find(sources_.begin(), sources_.end(), &source);
    if (it == sources_.end()) return;
    *it = sources_.back();  // order does not matter
    sources_.pop_back();
}

void AudioSystem::update() {
    AudioDevice& d = device();
    // Done before the loop, so voices that run out in this frame are cleared in the same pass.
    d.update(engine_->time().unscaledDeltaTime());
    for (AudioSource* s : sources_) {
        if (!s->voice_) continue;
        if (!d.isPlaying(s->voice_)) {
            s->voice_ = 0;
        } else if (s->pitch != s->sentPitch_) {
            // pitch is a public field without a setter, so changes are found by comparing it with
            // the value last sent.
            d.setPitch(s->voice_, s->pitch);
            s->sentPitch_ = s->pitch;
        }
    }
}

}  // namespace platform
