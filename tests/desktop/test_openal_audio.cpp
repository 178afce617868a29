// The OpenAL output, on OpenAL Soft's null device when there is no sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/openal/openal_audio.h"

using namespace platform;
using Voice = AudioDevice::Voice;

namespace {

// Plays generated sine clips through a four-source device and checks which voice ids still play
// after a stop, a natural end, a full pool or a change of samples. The suite sets the driver
// variable once, before the fixture opens a device for each test. Playback runs in real time
// beside the test, so the clip lengths decide which voices may end by themselves.
AudioClip tone(float seconds) {
    const int rate = 22050;
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(0.1f * static_cast<float>(i));
    return AudioClip::fromSamples("tone", rate, 1, std::move(s));
}

class OpenALDevice : public ::testing::Test {
  protected:
    // A driver the caller chose is kept.
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 0); }
    void SetUp() override {
        // Four sources is the pool size that the eviction test fills exactly. A null device skips
        // the test with the reason left in `warning`, so a machine that cannot open audio does not
        // fail.
        device = OpenALAudioDevice::open(warning, 4);
        if (!device) GTEST_SKIP() << warning;
    }
    // Polls every 5 ms and returns as soon as the voice ends; false means it was still playing
    // past the deadline.
    bool stopsWithin(Voice v, float seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        while (device->isPlaying(v)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string warning;
    std::unique_ptr<OpenALAudioDevice> device;
    // Five seconds, 110250 samples, outlasts the checks, so a voice found silent was stopped or
    // displaced and did not just run out.
    AudioClip longClip = tone(5);
};

}  // namespace

TEST_F(OpenALDevice, PlaysAndStopsAVoiceWhoseIdNeverReachesALaterOne) {
    ASSERT_EQ(device->sourceCount(), 4);
    Voice v = device->play(&longClip, 0.5f, 1.0f, false);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(device->isPlaying(v));
    device->setVolume(v, 0.2f);
    device->setPitch(v, 1.5f);
    EXPECT_TRUE(device->isPlaying(v));
    device->stop(v);
    EXPECT_FALSE(device->isPlaying(v));

    Voice next = device->play(&longClip, 1, 1, false);
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, v);
    device->stop(v);  // stale: must not touch the new voice
    device->setVolume(v, 0);
    EXPECT_TRUE(device->isPlaying(next));
    EXPECT_EQ(device->playingCount(), 1);
    EXPECT_EQ(device->bufferCount(), 1u);  // uploaded once
}

TEST_F(OpenALDevice, AClipEndsByItselfUnlessItLoops) {
    AudioClip shortClip = tone(0.05f);
    Voice once = device->play(&shortClip, 1, 1, false);
    Voice looped = device->play(&shortClip, 1, 1, true);
    ASSERT_NE(once, 0u);
    ASSERT_NE(looped, 0u);
    EXPECT_TRUE(stopsWithin(once, 2.0f));
    EXPECT_TRUE(device->isPlaying(looped));
    device->stop(looped);
    EXPECT_FALSE(device->isPlaying(looped));
}

TEST_F(OpenALDevice, AFullPoolGivesTheOldestVoiceThatDoesNotLoop) {
    Voice music = device->play(&longClip, 1, 1, true);
    Voice a = device->play(&longClip, 1, 1, false);
    Voice b = device->play(&longClip, 1, 1, false);
    Voice c = device->play(&longClip, 1, 1, false);
    Voice d = device->play(&longClip, 1, 1, false);
    // `music`, `a`, `b` and `c` take all four sources, so `d` needs one of theirs: `music` is
    // older but loops, which leaves `a` to give way.
    ASSERT_NE(d, 0u);
    EXPECT_TRUE(device->isPlaying(music));
    EXPECT_FALSE(device->isPlaying(a));
    EXPECT_TRUE(device->isPlaying(b) && device->isPlaying(c) && device->isPlaying(d));
    EXPECT_EQ(device->playingCount(), 4);

    // Frees three sources for three more loops; with `music` they fill the pool, and a further
    // play finds no voice it may displace.
    for (Voice v : {b, c, d}) device->stop(v);
    for (int i = 0; i < 3; ++i) EXPECT_NE(device->play(&longClip, 1, 1, true), 0u);
    EXPECT_EQ(device->play(&longClip, 1, 1, false), 0u) << "every source loops";
    EXPECT_TRUE(device->isPlaying(music));
}

TEST_F(OpenALDevice, NothingToPlayStartsNothingAndAReplacedClipIsUploadedAgain) {
    AudioClip empty = AudioClip::fromSamples("empty", 22050, 1, {});
    EXPECT_EQ(device->play(nullptr, 1, 1, false), 0u);
    EXPECT_EQ(device->play(&empty, 1, 1, false), 0u);
    // 0 is what a refused play returns, so callers may pass it on without checking.
    device->stop(0);
    EXPECT_FALSE(device->isPlaying(0));
    EXPECT_FALSE(device->isPlaying(12345));

    AudioClip clip = tone(1);
    Voice v = device->play(&clip, 1, 1, false);
    ASSERT_NE(v, 0u);
    clip.samples = tone(2).samples;  // new samples at the same clip address
    // The NaN pitch must not keep the voice from starting.
    Voice again = device->play(&clip, 1, std::nanf(""), false);
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(device->isPlaying(v)) << "the old samples are gone";
    EXPECT_TRUE(device->isPlaying(again));
    EXPECT_EQ(device->bufferCount(), 1u);
}
