/*
 * Plays clips on a fixed set of OpenAL sources and hands out a numbered voice for each start.
 * Opening makes the device, context and sources, or gives null and a warning. Playing uploads the
 * clip as 16-bit samples if needed, picks a source and stamps its slot with a new id. Later calls
 * find the slot by that id, so a voice whose source has been reused is ignored. Buffers are cached
 * by clip address, and sources let go of a buffer before it is deleted.
 */
#include "platform/openal/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

ALCdevice* alDevice(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* alContext(void* p) { return static_cast<ALCcontext*>(p); }

// NaN and negative volumes are silence; above 1 OpenAL may clip.
float gainOf(float volume) { return volume > 0 ? std::min(volume, 1.0f) : 0.0f; }
// OpenAL refuses a pitch of 0 or below; NaN plays at normal speed.
float pitchOf(float pitch) {
    if (!(pitch == pitch)) return 1.0f;
    return std::clamp(pitch, 0.05f, 8.0f);
}

// Without a sound card every backend OpenAL Soft tries (ALSA, JACK, ...) prints its failure
// to standard error, about ten lines before the caller's one warning. While the device opens,
// standard error goes nowhere, unless ALSOFT_LOGLEVEL is set: whoever sets it wants to see why.
class QuietStandardError {
  public:
    // The redirection covers the whole process, so it should last no longer than opening the
    // device. When it is not wanted or a step fails, saved_ stays -1 and the destructor does
    // nothing.
    QuietStandardError() {
#ifndef __EMSCRIPTEN__
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);  // OpenAL Soft's own later lines (read lazily)
        // Text already buffered belongs to the real standard error, so it is written out before
        // the switch.
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        // Redirects only when a copy was saved, since otherwise the stream could not be restored.
        if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
        ::close(null);
#endif
    }
    ~QuietStandardError() {
#ifndef __EMSCRIPTEN__
        if (saved_ < 0) return;
        // Pushes out what was buffered meanwhile, so it goes nowhere too instead of appearing
        // after the switch back.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
#endif
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    [[maybe_unused]] int saved_ = -1;
};

}  // namespace

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::open(std::string& warning, int sources) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    {
        QuietStandardError quiet;
        device = alcOpenDevice(nullptr);
        if (device) context = alcCreateContext(device, nullptr);
    }
    if (!device) {
        warning = "sound is off: no audio output device could be opened";
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (!context || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        warning = std::string("sound is off: the audio device \"") + (name ? name : "") +
                  "\" could not be set up";
        return nullptr;
    }
    std::unique_ptr<OpenALAudioDevice> d(new OpenALAudioDevice());
    // From here the destructor of d owns the device and context, so a later early return needs no
    // cleanup of its own.
    d->device_ = device;
    d->context_ = context;
    d->deviceName_ = name ? name : "";

    // A slot number from 1 to kMaxSources is packed into the low bits of each voice id, and find()
    // uses kMaxSources as the mask to get it back. The constant must therefore have exactly the
    // low kSlotBits bits set.
    sources = std::clamp(sources, 1, kMaxSources);
    d->slots_.reserve(static_cast<size_t>(sources));
    // Clears any older error, so the check in the loop sees only its own call.
    alGetError();
    for (int i = 0; i < sources; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) break;  // the implementation's limit: use what we got
        // Every sound plays at the listener: no distance, no panning.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        Slot slot;
        slot.source = s;
        d->slots_.push_back(slot);
    }
    if (d->slots_.empty()) {
        warning = "sound is off: the audio device \"" + d->deviceName_ + "\" gave no sources";
        return nullptr;
    }
    return d;
}

// The order matters: OpenAL refuses to delete a buffer that a source still holds, and these calls
// need the context to be current. The context is then detached and destroyed before its device is
// closed.
OpenALAudioDevice::~OpenALAudioDevice() {
    if (context_) {
        alcMakeContextCurrent(alContext(context_));
        for (Slot& s : slots_) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
        }
        for (auto& entry : buffers_) alDeleteBuffers(1, &entry.second.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(alContext(context_));
    }
    if (device_) alcCloseDevice(alDevice(device_));
}

const OpenALAudioDevice::Slot* OpenALAudioDevice::find(Voice voice) const {
    if (voice == 0) return nullptr;
    // The low bits hold the slot number plus one. If they are 0, the subtraction wraps to a huge
    // index, which the range check rejects. Comparing the full id then rejects voices from an
    // earlier use of the slot.
    size_t index = (voice & static_cast<Voice>(kMaxSources)) - 1;
    if (index >= slots_.size() || slots_[index].id != voice) return nullptr;
    return &slots_[index];
}

bool OpenALAudioDevice::sourcePlaying(const Slot& slot) const {
    ALint state = AL_STOPPED;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Unlike stop(), also detaches the buffer so that it can be deleted. The source must be stopped
// first, because OpenAL does not change the buffer of a playing one.
void OpenALAudioDevice::release(Slot& slot) {
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    slot.id = 0;
    slot.buffer = 0;
}

// Returns the clip's cached buffer, or makes one; null if the clip is empty or OpenAL fails. A
// change is noticed by the samples' address, count, rate or channels, so values edited in place
// keep the old sound.
const OpenALAudioDevice::Buffer* OpenALAudioDevice::upload(const AudioClip& clip) {
    const size_t count = clip.frames() * static_cast<size_t>(clip.channels);
    auto it = buffers_.find(&clip);
    if (it != buffers_.end()) {
        Buffer& b = it->second;
        if (b.data == clip.samples.data() && b.count == count && b.rate == clip.sampleRate &&
            b.channels == clip.channels)
            return &b;
        // The clip's samples were replaced: voices holding the old ones let go first.
        for (Slot& s : slots_)
            if (s.buffer == b.id) release(s);
        alDeleteBuffers(1, &b.id);
        buffers_.erase(it);
    }
    // Comes after the stale entry is removed, so a clip that has become empty also gives up its
    // old buffer.
    if (count == 0 || clip.sampleRate <= 0) return nullptr;

    // Scratch space kept between uploads; alBufferData copies from it, so the next clip may
    // overwrite it.
    pcm_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        float s = clip.samples[i];
        s = s > 1 ? 1.0f : (s >= -1 ? s : (s < -1 ? -1.0f : 0.0f));  // NaN becomes 0
        // Scaling by 32767 keeps both signs symmetric: 1 gives 32767, -1 gives -32767, and 0.5
        // gives 16384 with the default rounding.
        pcm_[i] = static_cast<int16_t>(std::lrint(s * 32767.0f));
    }
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alBufferData(id, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm_.data(),
                 static_cast<ALsizei>(count * sizeof(int16_t)), clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return nullptr;
    }
    // Stored only after success, so a failed upload is tried again at the next play.
    Buffer& b = buffers_[&clip];
    b = {id, clip.samples.data(), count, clip.sampleRate, clip.channels};
    return &b;
}

bool OpenALAudioDevice::preload(const AudioClip& clip) { return upload(clip) != nullptr; }

AudioDevice::Voice OpenALAudioDevice::play(const AudioClip* clip, float volume, float pitch,
                                           bool loop) {
    if (!clip) return 0;
    // Done before choosing a source, because replacing an outdated buffer can free slots.
    const Buffer* buffer = upload(*clip);
    if (!buffer) return 0;

    // A free source, else the oldest voice that does not loop.
    Slot* chosen = nullptr;
    Slot* oldest = nullptr;
    for (Slot& s : slots_) {
        // A voice that ended by itself keeps its id, so the source is asked as well.
        if (s.id == 0 || !sourcePlaying(s)) {
            chosen = &s;
            break;
        }
        if (!s.loop && (!oldest || s.startedAt < oldest->startedAt)) oldest = &s;
    }
    if (!chosen) chosen = oldest;
    if (!chosen) return 0;  // every source loops

    Slot& s = *chosen;
    alGetError();
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, static_cast<ALint>(buffer->id));
    alSourcef(s.source, AL_GAIN, gainOf(volume));
    alSourcef(s.source, AL_PITCH, pitchOf(pitch));
    alSourcei(s.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(s.source);
    if (alGetError() != AL_NO_ERROR) {
        // The source was already stopped, so a voice it carried before is lost too, and clearing
        // the id makes that visible.
        release(s);
        return 0;
    }
    // The generation fills the bits above the slot number and wraps within them. Slot index 2 in
    // generation 5 gives (5 << kSlotBits) | 3. The slot part is at least 1, so an id is never 0,
    // the value for no voice.
    s.generation = (s.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
    s.id = (s.generation << kSlotBits) | static_cast<Voice>(&s - slots_.data() + 1);
    s.loop = loop;
    // A running count of starts, not a time; the smallest value marks the oldest voice.
    s.startedAt = ++plays_;
    s.buffer = buffer->id;
    return s.id;
}

void OpenALAudioDevice::stop(Voice voice) {
    if (Slot* s = find(voice)) {
        alSourceStop(s->source);
        // The buffer stays attached and s->buffer stays set, so upload() still finds this slot
        // when it has to delete that buffer.
        s->id = 0;
    }
}

void OpenALAudioDevice::setVolume(Voice voice, float volume) {
    if (Slot* s = find(voice)) alSourcef(s->source, AL_GAIN, gainOf(volume));
}

void OpenALAudioDevice::setPitch(Voice voice, float pitch) {
    if (Slot* s = find(voice)) alSourcef(s->source, AL_PITCH, pitchOf(pitch));
}

// False for a voice that has finished, was stopped or lost its source to a newer one.
bool OpenALAudioDevice::isPlaying(Voice voice) const {
    const Slot* s = find(voice);
    return s && sourcePlaying(*s);
}

// OpenAL mixes on its own thread; a finished voice is seen by asking its source.
void OpenALAudioDevice::update(float) {}

int OpenALAudioDevice::playingCount() const {
    int n = 0;
    for (const Slot& s : slots_)
        if (s.id != 0 && sourcePlaying(s)) ++n;
    return n;
}

}  // namespace platform
