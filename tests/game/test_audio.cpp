// The sound catalogue, the music fades, the stored mute switches and the vibrations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/audio/AudioAndVibrationManeger.h"
#include "game/trace.h"
#include "game/ui/UIManeger.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/sprite.h"
#include "platform/ui.h"

using namespace platform;

namespace {

using gametest::Trace;

using gametest::JournalStore;

// Runs the audio and vibration manager in a real engine, with a settings store that journals its
// writes, a trace of the sounds started and a vibrator that keeps what it is given. The first
// fixture has a catalogue of four sounds and follows the fades frame by frame; the second leaves
// the catalogue alone and watches the stored switches, their icons and the vibrations. The first
// frame loads the switches and makes the players, so stored values have to be set before it and
// sounds played after it. Later frames move the fades on.
class RecordingVibrator : public Vibrator {
  public:
    std::vector<std::vector<int64_t>> patterns;
    std::vector<int> repeats;
    void vibrate(std::span<const int64_t> pattern, int repeat) override {
        // Copied, because a span only views the caller's numbers and may not outlive the call.
        patterns.emplace_back(pattern.begin(), pattern.end());
        repeats.push_back(repeat);
    }
};

// For music the volume is also the level at which a fade-in ends, as the 0.6 of the quiet entry
// shows.
Sound entry(std::string name, AudioType type, float volume = 1, bool playOnStart = false) {
    Sound s;
    s.name = std::move(name);
    s.audioType = type;
    s.volume = volume;
    s.playOnStart = playOnStart;
    return s;
}

constexpr const char* kMusic = "Menu background music";

class AudioAndVibrationManegerTest : public ::testing::Test {
  protected:
    Trace trace;
    JournalStore store;
    RecordingVibrator vibrator;
    // The store, vibrator and trace are declared above, so they exist before services() passes
    // their addresses on and outlive the engine.
    Engine engine{services()};
    EngineServices services() {
        EngineServices s;
        s.settings = &store;
        s.vibrator = &vibrator;
        s.recorder = &trace;
        return s;
    }
    std::vector<std::string> errors, infos;
    AudioAndVibrationManeger* audio = nullptr;

    void SetUp() override {
        // Keeps errors and infos apart, since unknown names are reported as errors and a finished
        // fade-out as an info. Other levels are dropped.
        engine.log().setSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) errors.emplace_back(m);
            if (level == LogLevel::Info) infos.emplace_back(m);
        });
        auto& o = engine.scene().createObject("Audio");
        audio = &o.addComponent<AudioAndVibrationManeger>();
        // The order matters: source(i) and the tests pick entries by index, 0 for the menu music,
        // 1 for the effect, 2 for the quiet music and 3 for the one that plays on start.
        audio->_sounds = {entry(kMusic, AudioType::Music), entry("Throwing", AudioType::Sound),
                          entry("Quiet music", AudioType::Music, 0.6f),
                          entry("Ambience", AudioType::Sound, 1, true)};
        // A factor on the frame time, not seconds: with frames of 1/60 s the wait between two
        // steps is 2/60 s, so the volume moves on every second frame.
        audio->_timeOfLerpPlayAndStopMusic = 2;
        // Quarters are exact in a float, which lets the tests compare whole lists of volumes with
        // plain equality.
        audio->_deltaOfLerpToPlayAndStop = 0.25f;
    }
    void frame(float dt = 1.0f / 60) { engine.frame(dt); }
    // Valid after the first frame, when the entries get their players.
    AudioSource& source(int i) { return *audio->_sounds[static_cast<size_t>(i)].source; }
    // Volume of a player after each of n frames.
    std::vector<float> volumes(AudioSource& s, int n) {
        // Samples after the frame has run, so the step that play or stop takes at once is not in
        // the list and has to be checked before calling this.
        std::vector<float> v;
        for (int i = 0; i < n; ++i) {
            frame();
            v.push_back(s.volume());
        }
        return v;
    }
};

}  // namespace

// The four players sit on the manager's own object and start at their entry's volume, music
// included; a fade lowers it only once play is called.
TEST_F(AudioAndVibrationManegerTest, EveryEntryGetsItsOwnPlayerOnTheFirstFrame) {
    frame();
    ASSERT_EQ(audio->instance, audio);
    for (int i = 0; i < 4; ++i) {
        const Sound& s = audio->_sounds[static_cast<size_t>(i)];
        ASSERT_NE(s.source, nullptr) << s.name;
        EXPECT_EQ(&s.source->gameObject(), &audio->gameObject());
        EXPECT_EQ(s.source->traceName, s.name);
        EXPECT_FLOAT_EQ(s.source->volume(), s.volume);
    }
    EXPECT_NE(&source(0), &source(1));
}

// A stored 1 mutes effects, yet the start-up entry begins on the first frame. The later play is
// refused, so the count stays at 1.
TEST_F(AudioAndVibrationManegerTest, PlayOnStartEntriesStartEvenWhenTheirSwitchIsOff) {
    store.values["Sound mute"] = 1;
    frame();
    EXPECT_TRUE(audio->_soundMute);
    EXPECT_TRUE(source(3).isPlaying());
    audio->play("Ambience");  // an ordinary play obeys the switch
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, "Ambience"), 1);
}

TEST_F(AudioAndVibrationManegerTest, UnknownNamesAreReportedAndIgnored) {
    frame();
    size_t before = trace.events.size();
    // The last name differs from a real entry only in its capital, so the lookup is
    // case-sensitive. Three names, each played and stopped, give the six errors below.
    for (const char* name : {"Nope", "", "throwing"}) {
        audio->play(name);
        audio->stop(name);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Sound with name Nope doesn't exist!",
                          "Sound with name Nope doesn't exist!",
                          "Sound with name  doesn't exist!",
                          "Sound with name  doesn't exist!",
                          "Sound with name throwing doesn't exist!",
                          "Sound with name throwing doesn't exist!",
                      }));
    // No sound was started or otherwise traced by the failed lookups.
    EXPECT_EQ(trace.events.size(), before);
}

TEST_F(AudioAndVibrationManegerTest, SoundEffectsRestartOnPlayAndObeyOnlyTheirSwitchOnPlay) {
    frame();
    audio->play("Throwing");
    audio->play("Throwing");
    // The second play starts the effect anew although it is already playing; effects do not fade.
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, "Throwing"), 2);
    EXPECT_TRUE(source(1).isPlaying());

    audio->SetSoundMute(true);
    audio->play("Throwing");
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, "Throwing"), 2);
    audio->stop("Throwing");  // stop does not look at the switch
    EXPECT_FALSE(source(1).isPlaying());
}

// The first step lands inside play; each later one after _timeOfLerpPlayAndStopMusic times the
// frame time of the frame before the fade started.
TEST_F(AudioAndVibrationManegerTest,
       FadeInStepsAtTheStartingFramesPaceAndStopsExactlyAtTheEntryVolume) {
    frame(1.0f / 30);  // wait = 2 x 1/30 s = four frames of 1/60 s below
    audio->play(kMusic);
    AudioSource& m = source(0);
    EXPECT_TRUE(m.isPlaying());
    EXPECT_FLOAT_EQ(m.volume(), 0.25f);
    // The step to 0.25 came inside play. With a wait of four frames the next ones land on frames
    // 4, 8 and 12: 0.5, 0.75 and 1.0.
    EXPECT_EQ(volumes(m, 12), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f,
                                                  0.75f, 0.75f, 0.75f, 0.75f, 1.0f}));
    EXPECT_TRUE(engine.routines().running(audio->routine1));  // one last wait after the last step
    volumes(m, 4);
    EXPECT_FALSE(engine.routines().running(audio->routine1));

    // 0.25, 0.5, then 0.75 would pass 0.6: the step lands on 0.6 and the fade ends.
    frame();
    audio->play("Quiet music");
    // Here the wait is two frames, because the frame before the play took 1/60 s: 0.5 on frame 2
    // and 0.6 on frame 4.
    EXPECT_EQ(volumes(source(2), 6), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f}));
}

TEST_F(AudioAndVibrationManegerTest, FadeOutStepsDownThenLogsAndStops) {
    frame();
    audio->play(kMusic);
    // Enough for the whole fade-in: 0.25 at once, 0.5, 0.75 and 1.0 on frames 2, 4 and 6, and the
    // last wait over on frame 8.
    volumes(source(0), 8);
    ASSERT_FLOAT_EQ(source(0).volume(), 1.0f);
    audio->stop(kMusic);
    EXPECT_FLOAT_EQ(source(0).volume(), 0.75f);
    // The player is stopped in the same frame in which the volume reaches 0, not one wait later as
    // with the end of the fade-in.
    EXPECT_EQ(volumes(source(0), 6), (std::vector<float>{0.75f, 0.5f, 0.5f, 0.25f, 0.25f, 0.0f}));
    EXPECT_FALSE(source(0).isPlaying());
    // This text is logged once when a fade-out ends, so the size of infos counts the finished
    // ones.
    EXPECT_EQ(infos, std::vector<std::string>{"uhsfdu"});
}

TEST_F(AudioAndVibrationManegerTest, EachFadeInterruptsTheOtherWhereItStands) {
    frame();
    AudioSource& m = source(0);
    audio->play(kMusic);
    // From 0.25 one step down is already 0, so the fade-out ends inside this call and no frame is
    // needed.
    audio->stop(kMusic);  // halts the fade-in at its first step and fades out from there
    EXPECT_FLOAT_EQ(m.volume(), 0.0f);
    EXPECT_FALSE(m.isPlaying());
    EXPECT_EQ(infos, std::vector<std::string>{"uhsfdu"});
    // Had the fade-in not been halted, it would raise the volume again within these six frames.
    volumes(m, 6);
    EXPECT_FLOAT_EQ(m.volume(), 0.0f);

    audio->play(kMusic);
    volumes(m, 4);  // 0.75
    audio->stop(kMusic);
    volumes(m, 1);        // 0.5, waiting
    audio->play(kMusic);  // restarts from the beginning at 0
    EXPECT_FLOAT_EQ(m.volume(), 0.25f);
    // A fade-out still running beside the new fade-in would pull these values down; the clean rise
    // shows that it was halted.
    EXPECT_EQ(volumes(m, 4), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.75f}));
}

TEST_F(AudioAndVibrationManegerTest, FadesStandStillWhileTheGameIsPaused) {
    frame();
    audio->play(kMusic);
    volumes(source(0), 2);
    ASSERT_FLOAT_EQ(source(0).volume(), 0.5f);
    // Waits are counted in scaled time, so frames at scale 0 do not shorten them.
    engine.time().setTimeScale(0);
    EXPECT_EQ(volumes(source(0), 10), std::vector<float>(10, 0.5f));
    engine.time().setTimeScale(1);
    // The wait begun before the pause still needs its two running frames, so 0.75 comes on the
    // second.
    EXPECT_EQ(volumes(source(0), 2), (std::vector<float>{0.5f, 0.75f}));
}

TEST_F(AudioAndVibrationManegerTest, MutedMusicDoesNotPlayButStillFadesOut) {
    frame();
    AudioSource& m = source(0);
    audio->play(kMusic);
    audio->stop(kMusic);  // leaves the player silent, at volume 0
    ASSERT_EQ(infos.size(), 1u);
    audio->SetMusicMute(true);
    audio->play(kMusic);
    // The one start is from before the mute: a muted play neither starts the player nor begins a
    // fade-in.
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, kMusic), 1);
    EXPECT_FALSE(engine.routines().running(audio->routine1));
    // On a silent player the fade-out takes one step.
    audio->stop(kMusic);
    // The second entry shows that stop ignores the mute switch and goes through the fade-out even
    // with nothing to hear.
    EXPECT_EQ(infos, (std::vector<std::string>{"uhsfdu", "uhsfdu"}));
    EXPECT_FLOAT_EQ(m.volume(), 0.0f);
    EXPECT_FALSE(m.isPlaying());
}

// ---- stored switches ----

namespace {
// Icons of the three switches, so the start-up display can be seen.
struct SwitchIcons {
    // The menu manager holds the addresses of these two sprites, so the struct has to stay where
    // it was built.
    Sprite on, off;
    Image *sound, *music, *vibration;
    UIManeger* ui;
    explicit SwitchIcons(Scene& scene) {
        auto& canvas = scene.createObject("Canvas");
        ui = &canvas.addComponent<UIManeger>();
        // Hangs a new image under the canvas and returns its address, so one call can fill both
        // the manager's field and the member the tests read.
        auto image = [&](const char* name) {
            return &scene.createObject(name, &canvas).addComponent<Image>();
        };
        ui->_soundBtnImg = sound = image("Sound");
        ui->_musicBtnImg = music = image("Music");
        ui->_vibrationBtnImg = vibration = image("Vibration");
        ui->_soundBtnImgShodow = image("Sound shadow");
        ui->_musicBtnImgShodow = image("Music shadow");
        ui->_vibrationBtnImgShodow = image("Vibration shadow");
        // One pair of sprites serves the three switches; a test tells them apart by the image, and
        // on from off by the sprite's address.
        ui->_soundBtnOnStatusSp = ui->_musicBtnOnStatusSp = ui->_vibrationBtnOnStatusSp = &on;
        ui->_soundBtnOffStatusSp = ui->_musicBtnOffStatusSp = ui->_vibrationBtnOffStatusSp = &off;
    }
};
}  // namespace

class AudioAndVibrationManegerSwitches : public ::testing::Test {
  protected:
    JournalStore store;
    RecordingVibrator vibrator;
    // Declared before the icons and the audio object, whose initialisers create things in its
    // scene.
    Engine engine{services()};
    EngineServices services() {
        EngineServices s;
        s.settings = &store;
        s.vibrator = &vibrator;
        return s;
    }
    // The menu manager first: the switches are shown on it while they load.
    SwitchIcons icons{engine.scene()};
    // Created with the fixture but loaded on the first frame, which gives a test time to fill the
    // store beforehand.
    AudioAndVibrationManeger* audio =
        &engine.scene().createObject("Audio").addComponent<AudioAndVibrationManeger>();
};

TEST_F(AudioAndVibrationManegerSwitches, FirstLaunchStoresAllOnAndShowsThemOn) {
    engine.frame(1.0f / 60);
    EXPECT_FALSE(audio->GetSoundMute());
    EXPECT_FALSE(audio->GetMusicMute());
    EXPECT_FALSE(audio->GetVibrationMute());
    // Missing keys are written as 0, not muted, with a save after each, in the order sound, music,
    // vibration.
    EXPECT_EQ(store.journal, (std::vector<std::string>{"Sound mute=0", "save", "Music mute=0",
                                                       "save", "Vibration mute=0", "save"}));
    EXPECT_EQ(icons.sound->sprite, &icons.on);
    EXPECT_EQ(icons.music->sprite, &icons.on);
    EXPECT_EQ(icons.vibration->sprite, &icons.on);
}

// A 2 counts as on, the same as 0, and is not corrected in the store: the empty journal shows that
// loading existing values writes nothing.
TEST_F(AudioAndVibrationManegerSwitches, OnlyAStoredOneMeansOffAndOtherValuesAreLeftAlone) {
    store.values = {{"Sound mute", 2}, {"Music mute", 1}, {"Vibration mute", 0}};
    engine.frame(1.0f / 60);
    EXPECT_FALSE(audio->_soundMute);
    EXPECT_TRUE(audio->_musicMute);
    EXPECT_FALSE(audio->_vibrationMute);
    EXPECT_TRUE(store.journal.empty());
    EXPECT_EQ(store.values["Sound mute"], 2);
    EXPECT_EQ(icons.sound->sprite, &icons.on);
    EXPECT_EQ(icons.music->sprite, &icons.off);
    EXPECT_EQ(icons.vibration->sprite, &icons.on);
}

TEST_F(AudioAndVibrationManegerSwitches, SettersWriteThroughAndSaveAtOnce) {
    engine.frame(1.0f / 60);
    // Drops the three zeros written by the first launch, so that the journal holds just what the
    // setters do.
    store.journal.clear();
    audio->SetSoundMute(true);
    audio->SetMusicMute(true);
    audio->SetVibrationMute(true);
    audio->SetSoundMute(false);
    // Four calls give four pairs of write and save; the changes are not gathered into one save.
    EXPECT_EQ(store.journal,
              (std::vector<std::string>{"Sound mute=1", "save", "Music mute=1", "save",
                                        "Vibration mute=1", "save", "Sound mute=0", "save"}));
    EXPECT_FALSE(audio->GetSoundMute());
    EXPECT_TRUE(audio->GetMusicMute());
    EXPECT_TRUE(audio->GetVibrationMute());
    // The setters leave the icons to the buttons.
    EXPECT_EQ(icons.music->sprite, &icons.on);
}

TEST_F(AudioAndVibrationManegerSwitches, VibrationsPlayTheirPatternOnceUnlessSwitchedOff) {
    engine.frame(1.0f / 60);
    // Nobody has touched the screen yet: a browser would refuse, so nothing reaches the device.
    audio->PlayWhenBallWentToStationOrTarget();
    engine.input().pointerPress({10, 10});
    engine.frame(1.0f / 60);
    audio->PlayWhenBallWentToStationOrTarget();
    EXPECT_TRUE(vibrator.patterns.empty()) << "a press still held is not yet a touch";
    // The touch counts once it is let go. The calls made before are dropped, not saved up: the
    // first pattern recorded below belongs to the first call after the release.
    engine.input().pointerRelease({10, 10});
    engine.frame(1.0f / 60);
    audio->PlayCollidedBallWithFailGuardVibration();
    audio->PlayWhenBallWentToStationOrTarget();
    audio->SetVibrationMute(true);
    audio->PlayCollidedBallWithFailGuardVibration();
    audio->PlayWhenBallWentToStationOrTarget();
    audio->SetVibrationMute(false);
    audio->PlayWhenBallWentToStationOrTarget();
    // Five calls, three patterns: the two made while muted leave no trace, and the last call works
    // again after the switch is turned back on.
    EXPECT_EQ(vibrator.patterns, (std::vector<std::vector<int64_t>>{{0, 32}, {0, 25}, {0, 25}}));
    // The repeat value -1 goes with each pattern and means that it is played once.
    EXPECT_EQ(vibrator.repeats, (std::vector<int>{-1, -1, -1}));
}
