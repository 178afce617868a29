// Audio sources on the null device, and the clip loaders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Keeps the events in the order they were recorded, so tests can compare whole sequences and clear
// the list between steps.
struct List : Recorder {
    std::vector<TraceEvent> events;
    void record(const TraceEvent& e) override { events.push_back(e); }
};

// Runs an engine on the null device with a recorder attached. Time moves only when a test calls
// frame or run, so the lengths checked below do not depend on the real clock.
class Audio : public ::testing::Test {
  protected:
    List recorder;
    NullAudioDevice device;
    // 100 mono samples at a rate of 100 make a clip of exactly one second.
    AudioClip second = AudioClip::fromSamples("beep", 100, 1, std::vector<float>(100, 0.5f));
    // Must stay declared after recorder and device: members are built in order, and services()
    // hands out the addresses of both. The engine is also destroyed before them for the same
    // reason.
    Engine engine{services()};
    EngineServices services() {
        EngineServices s;
        s.audio = &device;
        s.recorder = &recorder;
        return s;
    }

    // The trace name is set to the object's name so that recorded events can be matched to it.
    // Callers run a frame before play(), since a source that is not yet in a running scene ignores
    // it.
    AudioSource& source(const char* name = "Sound") {
        auto& o = engine.scene().createObject(name);
        auto& s = o.addComponent<AudioSource>();
        s.traceName = name;
        return s;
    }
    // Rounds instead of truncating, so a float product just below a whole number does not lose a
    // frame; 0.6 gives 60 frames of 0.01 s.
    void run(float seconds) {
        for (int i = 0; i < int(std::lround(seconds * 100)); ++i) engine.frame(0.01f);
    }
    // Empties the recorder as it reads, so a second call returns only what was recorded since the
    // first.
    std::vector<TraceEvent::Kind> kinds() {
        std::vector<TraceEvent::Kind> k;
        for (const auto& e : recorder.events) k.push_back(e.kind);
        recorder.events.clear();
        return k;
    }
};

using K = TraceEvent::Kind;

}  // namespace

TEST_F(Audio, VolumeIsClampedReadBackAndRecordedOnlyWhenItChanges) {
    AudioSource& s = source("Music");
    engine.frame(0.01f);
    // A silent source's volume is set-up, not something heard: not recorded.
    s.setVolume(0.9f);
    EXPECT_TRUE(recorder.events.empty());
    s.loop = true;
    // The source has no clip, so it sounds until stopped and stays audible for all the cases.
    s.play();
    recorder.events.clear();
    struct Case {
        float set, read;
        bool recorded;
    };
    // The rows build on each other, because recording depends on the volume left by the row
    // before. 1.5 is clamped to 1 and recorded; 2 is clamped to 1 as well, so nothing changes and
    // nothing is recorded. The 0.5 row is needed before the NaN row: without it the volume would
    // already be 0 and the NaN would count as no change.
    const Case cases[] = {{0.35f, 0.35f, true},
                          {0.35f, 0.35f, false},
                          {1.5f, 1, true},
                          {2, 1, false},
                          {-0.2f, 0, true},
                          {0.5f, 0.5f, true},
                          {std::numeric_limits<float>::quiet_NaN(), 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        s.setVolume(c.set);
        EXPECT_EQ(s.volume(), c.read);
        // Stops the test before events[0] is read from an empty list.
        ASSERT_EQ(recorder.events.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(recorder.events[0].kind, K::AudioVolume);
            EXPECT_EQ(recorder.events[0].name, "Music");
            EXPECT_FLOAT_EQ(float(recorder.events[0].value), c.read);
        }
        recorder.events.clear();
    }
}

TEST_F(Audio, VolumeAndPitchReachThePlayingVoice) {
    AudioSource& s = source();
    s.clip = &second;
    s.loop = true;
    engine.frame(0.01f);
    s.play();
    s.setVolume(0.25f);
    s.pitch = 1.5f;
    // Both values were set after play(), so a frame runs before the device is asked for them.
    engine.frame(0.01f);
    ASSERT_EQ(device.playingCount(), 1);
    AudioDevice::Voice v = device.lastVoice();
    EXPECT_EQ(device.volumeOf(v), 0.25f);
    EXPECT_EQ(device.pitchOf(v), 1.5f);
}

// The two runs of 0.6 s add up to more than the one-second clip, so the source still plays only
// because the second play() started it over. The last 0.5 s brings the time since the restart to
// 1.1 s, past the end.
TEST_F(Audio, PlayRestartsFromTheBeginning) {
    AudioSource& s = source("Beep");
    s.clip = &second;
    engine.frame(0.01f);
    s.play();
    run(0.6f);
    EXPECT_TRUE(s.isPlaying());
    s.play();  // again: a full second from now
    run(0.6f);
    EXPECT_TRUE(s.isPlaying());
    run(0.5f);
    EXPECT_FALSE(s.isPlaying());
    // Neither the restart nor reaching the end of the clip records an AudioStop.
    EXPECT_EQ(kinds(), (std::vector<K>{K::AudioStart, K::AudioStart}));
    EXPECT_EQ(device.playingCount(), 0);
}

TEST_F(Audio, StopRecordsOnlyWhenASoundWasPlaying) {
    AudioSource& s = source("Music");
    engine.frame(0.01f);
    s.stop();
    s.play();  // no clip: plays until stopped
    run(5);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    // Of the three stop() calls only the middle one found a sound playing, hence a single
    // AudioStop.
    EXPECT_EQ(kinds(), (std::vector<K>{K::AudioStart, K::AudioStop}));
    EXPECT_EQ(recorder.events.size(), 0u);
}

TEST_F(Audio, NullDeviceVoicesEndWithTheirClipUnlessLooping) {
    struct Case {
        const AudioClip* clip;
        bool loop;
        bool playingAfter;
    };
    // Without a clip there is no length to run out, so the last row plays on even though it does
    // not loop.
    const Case cases[] = {{&second, false, false}, {&second, true, true}, {nullptr, false, true}};
    for (const Case& c : cases) {
        NullAudioDevice d;
        auto v = d.play(c.clip, 1, 1, c.loop);
        // The two updates stop at 0.99 s and 1.01 s, either side of the clip's one second, which
        // keeps float rounding at the exact end out of the result.
        d.update(0.99f);
        EXPECT_TRUE(d.isPlaying(v));
        d.update(0.02f);
        EXPECT_EQ(d.isPlaying(v), c.playingAfter);
        // In the first row the voice has already ended by itself, so this also covers stopping a
        // finished voice.
        d.stop(v);
        EXPECT_FALSE(d.isPlaying(v));
        // The slot is reused, but the stopped voice's id never comes back.
        auto w = d.play(nullptr, 1, 1, false);
        EXPECT_NE(w, v);
        EXPECT_FALSE(d.isPlaying(v));
        EXPECT_FALSE(d.isPlaying(0));
    }
}

TEST_F(Audio, SeveralSourcesOnOneObjectAndLifetimeCutOffs) {
    auto& o = engine.scene().createObject("Sounds");
    auto& a = o.addComponent<AudioSource>();
    auto& b = o.addComponent<AudioSource>();
    a.play();  // not yet in a running scene
    EXPECT_FALSE(a.isPlaying());
    engine.frame(0.01f);
    a.play();
    b.play();
    EXPECT_EQ(device.playingCount(), 2);
    o.setActive(false);  // disabling stops both, without trace lines
    EXPECT_EQ(device.playingCount(), 0);
    // Ignored, because the object is inactive.
    a.play();
    EXPECT_FALSE(a.isPlaying());
    o.setActive(true);
    a.play();
    EXPECT_EQ(engine.audio().sources().size(), 2u);
    engine.scene().destroy(o);
    // The destroyed object's sources are checked after a frame has run.
    engine.frame(0.01f);
    EXPECT_EQ(device.playingCount(), 0);
    EXPECT_TRUE(engine.audio().sources().empty());
    // The three starts are a, b, and a once more after reactivation. The two refused calls to
    // play() leave no event, and neither does the destruction that cuts off the last sound.
    EXPECT_EQ(kinds(), (std::vector<K>{K::AudioStart, K::AudioStart, K::AudioStart}));
}

TEST_F(Audio, CopiesOfATemplateStartSilent) {
    Template t = engine.scene().createTemplate("Pop");
    auto& s = t.root()->addComponent<AudioSource>();
    s.setVolume(0.5f);  // designer setup: not an outward effect
    s.play();
    engine.frame(0.01f);
    // A copy takes over the volume set on the template but not a playing state.
    GameObject& copy = engine.scene().instantiate(t);
    auto* c = copy.getComponent<AudioSource>();
    EXPECT_EQ(c->volume(), 0.5f);
    EXPECT_FALSE(c->isPlaying());
    c->play();
    EXPECT_TRUE(c->isPlaying());
    // The one start is the copy's; setVolume and play on the template recorded nothing.
    EXPECT_EQ(kinds(), std::vector<K>{K::AudioStart});
}

// ---- loaders ----

namespace {

class AudioFiles : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place with the name it
        // chose.
        char tmpl[] = "/tmp/ringshot-audio-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the low byte first, as WAVE files require, whatever the byte order of the machine.
    static void put16(std::string& s, uint16_t v) {
        s += char(v & 0xff);
        s += char(v >> 8);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, uint16_t(v & 0xffff));
        put16(s, uint16_t(v >> 16));
    }
    // A WAVE file with an extra chunk of odd size before the samples.
    static std::string wave(uint16_t format, int channels, int rate, int bits,
                            const std::string& samples, int claimedData = -1) {
        std::string fmt;
        put16(fmt, format);
        put16(fmt, uint16_t(channels));
        put32(fmt, uint32_t(rate));
        // Bytes per second: 22050 Hz, 2 channels and 16 bits give 88200. The next field is the
        // size of one frame, here 4 bytes.
        put32(fmt, uint32_t(rate * channels * bits / 8));
        put16(fmt, uint16_t(channels * bits / 8));
        put16(fmt, uint16_t(bits));
        std::string body = "WAVEfmt ";
        put32(body, uint32_t(fmt.size()));
        body += fmt;
        body += "LIST";
        // The size leaves out the pad byte, so a reader that trusts it without rounding up to an
        // even offset would look for "data" one byte too early.
        put32(body, 3);
        body += "abc";
        body += '\0';  // pad byte
        body += "data";
        // A claimedData of zero or more replaces the true size, which lets a test build a file
        // that promises more than it holds.
        put32(body, uint32_t(claimedData < 0 ? int(samples.size()) : claimedData));
        body += samples;
        std::string file = "RIFF";
        put32(file, uint32_t(body.size()));
        return file + body;
    }
    fs::path write(const char* name, const std::string& bytes) {
        fs::path p = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // before the caller opens the path.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

}  // namespace

TEST_F(AudioFiles, WavPcm16StereoAndFloatMono) {
    std::string pcm;
    for (int16_t v : {int16_t(0), int16_t(16384), int16_t(-32768), int16_t(32767)})
        put16(pcm, uint16_t(v));
    DataIssues issues;
    auto stereo = loadWav(write("stereo.wav", wave(1, 2, 22050, 16, pcm)).string(), issues);
    ASSERT_TRUE(stereo) << (issues.errors.empty() ? "" : issues.errors[0]);
    EXPECT_EQ(stereo->name, "stereo");
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->sampleRate, 22050);
    // Samples stay interleaved and are divided by 32768, so -32768 gives exactly -1 and 32767
    // falls just short of 1.
    EXPECT_EQ(stereo->samples, (std::vector<float>{0, 0.5f, -1, 32767 / 32768.0f}));
    // Four samples in two channels are two frames.
    EXPECT_FLOAT_EQ(stereo->duration(), 2 / 22050.0f);

    std::string floats;
    for (float f : {0.25f, -0.75f, 3.0f}) {
        uint32_t u;
        // Copies the float's bit pattern into an integer so that put32 can write it in file order.
        std::memcpy(&u, &f, 4);
        put32(floats, u);
    }
    auto mono = loadWav(write("mono.wav", wave(3, 1, 48000, 32, floats)).string(), issues);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->samples, (std::vector<float>{0.25f, -0.75f, 1.0f}));  // clamped
    EXPECT_TRUE(issues.ok());
}

TEST_F(AudioFiles, BadFilesGiveAnErrorNamingTheFile) {
    std::string four(4, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Apart from the first two rows, each file is a complete WAVE with one thing wrong; "cut.wav"
    // claims 4000 bytes of samples but holds four.
    const Case cases[] = {
        {"empty.wav", "", "not a WAVE file"},
        {"text.wav", "hello, this is not a sound at all", "not a WAVE file"},
        {"eight.wav", wave(1, 1, 8000, 8, four), "only 16-bit PCM and 32-bit float"},
        {"surround.wav", wave(1, 6, 8000, 16, std::string(12, '\0')), "6 channels"},
        {"norate.wav", wave(1, 1, 0, 16, four), "sample rate"},
        {"cut.wav", wave(1, 1, 8000, 16, four, 4000), "runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataIssues issues;
        std::string path = write(c.name, c.bytes).string();
        EXPECT_FALSE(loadWav(path, issues));
        ASSERT_EQ(issues.errors.size(), 1u);
        EXPECT_EQ(issues.errors[0].rfind(path, 0), 0u) << issues.errors[0];
        EXPECT_NE(issues.errors[0].find(c.says), std::string::npos) << issues.errors[0];
    }
    // Shared by the four failing loads below, so the final count shows that together they add four
    // errors.
    DataIssues issues;
    EXPECT_FALSE(loadWav((dir / "missing.wav").string(), issues));
    EXPECT_FALSE(loadOgg((dir / "missing.ogg").string(), issues));
    EXPECT_FALSE(
        loadOgg(write("noise.ogg", "OggS but not really a vorbis stream").string(), issues));
    EXPECT_FALSE(loadOgg(write("empty.ogg", "").string(), issues));
    EXPECT_EQ(issues.errors.size(), 4u);
}

TEST_F(Audio, AHushQuietsThePlayingSourcesAtTheDeviceAndGivesBackTheirOwnVolume) {
    AudioSource& music = source("Music");
    music.clip = &second;
    music.loop = true;
    music.setVolume(0.4f);
    engine.frame(0.01f);
    music.play();
    const AudioDevice::Voice voice = device.lastVoice();
    ASSERT_TRUE(device.isPlaying(voice));
    // Called only to discard the AudioStart, so that the last check covers just the two hush
    // calls.
    kinds();
    engine.audio().hush(true);
    EXPECT_EQ(device.volumeOf(voice), 0.f);
    EXPECT_FLOAT_EQ(music.volume(), 0.4f);  // the game's own state stays
    engine.audio().hush(false);
    EXPECT_FLOAT_EQ(device.volumeOf(voice), 0.4f);
    EXPECT_TRUE(kinds().empty());  // nothing the game did
}
