// Clips synthesised from recipes: the game's catalogue, the rendering rules, and bad recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/content/synth.h"

using namespace platform;
using nlohmann::json;

namespace {

// Renders clips from JSON recipes through synthesizeClip and synthesizeClips, then measures the
// resulting samples instead of comparing them with stored audio. The helpers reduce a clip to a
// peak, a loudness or a frequency, so a test can state what should be heard with a tolerance.
// Recipes meant to succeed go mostly through make, which reports a failed render at once. The
// error tests call the synthesiser directly and compare the messages it leaves in DataIssues. The
// catalogue test reads the game's own data file, so editing a recipe there can break it.
float peakOf(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    // The range is half open and its end is clamped, so the default covers the whole clip and an
    // empty range gives 0. A NaN sample does not show up in the result, because std::max keeps p
    // when the comparison with NaN is false.
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

float rmsOf(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    // The sum is kept in double so that long clips do not lose small squares, and an empty clip
    // gives 0 rather than 0 / 0.
    return s.empty() ? 0.0f : float(std::sqrt(sum / double(s.size())));
}

// Sign changes per second over [from, to): twice the frequency of a pure tone.
double crossingsPerSecond(const AudioClip& c, size_t from, size_t to) {
    int n = 0;
    // Zero counts as positive, so touching zero from above is no crossing. A 440 Hz tone crosses
    // twice per period and scores about 880. Indices go straight into samples, which suits one
    // channel only, and the range must lie inside the clip and not be empty.
    for (size_t i = from + 1; i < to; ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return n * double(c.sampleRate) / double(to - from);
}

// Loudness-weighted mean frequency, from the energy of the slope: rises with pitch and with
// brightness.
double meanFrequency(const AudioClip& c) {
    double e = 0, d = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) {
        e += double(c.samples[i]) * c.samples[i];
        d += std::pow(double(c.samples[i]) - c.samples[i - 1], 2);
    }
    // For a sine of frequency f at rate R, neighbouring samples differ by a sine whose amplitude
    // is 2 sin(pi f / R) times the original. Halving sqrt(d / e) and taking the arcsine therefore
    // gives f back: 441 Hz at 44100 has a ratio near 0.0628. The min keeps rounding or very harsh
    // signals inside the domain of asin.
    return c.sampleRate / M_PI * std::asin(std::min(1.0, std::sqrt(d / e) / 2));
}

// The issues stay with the caller, for a look at the warnings after a successful render.
AudioClip make(const char* recipe, DataIssues& issues) {
    auto clip = synthesizeClip("test", json::parse(recipe), issues, "Clips.test");
    // ASSERT macros return without a value and cannot be used in a function that returns a clip.
    // EXPECT records the failure, and the caller goes on with an empty clip.
    EXPECT_TRUE(clip) << (issues.errors.empty() ? "" : issues.errors[0]);
    return clip ? *clip : AudioClip{};
}

AudioClip make(const char* recipe) {
    DataIssues issues;
    AudioClip c = make(recipe, issues);
    // The message is built only when the check fails, so warnings[0] is not read from an empty
    // list.
    EXPECT_TRUE(issues.warnings.empty()) << issues.warnings[0];
    return c;
}

// The game's recipes, from the designer data.
json catalogueRecipes() {
    DataIssues issues;
    auto doc = loadJsonFile(std::string(RINGSHOT_SOURCE_DIR) + "/assets/ringshot.json", issues);
    // An unreadable file and a missing section both come back as a null value, which the
    // is_object() assertion in the catalogue test turns into one clear failure. The load issues
    // themselves are dropped here.
    return doc && doc->contains("Clips") ? (*doc)["Clips"] : json();
}

}  // namespace

TEST(SynthCatalogue, EveryClipIsThereSoundsAndNeverClips) {
    json recipes = catalogueRecipes();
    ASSERT_TRUE(recipes.is_object()) << "no \"Clips\" section found";
    Assets assets;
    DataIssues issues;
    EXPECT_TRUE(synthesizeClips(recipes, assets, issues));
    EXPECT_TRUE(issues.errors.empty()) << issues.errors[0];
    EXPECT_TRUE(issues.warnings.empty()) << issues.warnings[0];

    std::vector<std::string> names = {"click",    "throw",        "bounceWall", "bounceBarrier",
                                      "hitGuard", "land",         "loss",       "fanfare",
                                      "popTotal", "popExcellent", "popJump",    "title"};
    // Eleven chimes, goal0 to goal10, on top of the fixed names. The music is checked separately
    // further down, since it is long and loops.
    for (int k = 0; k <= 10; ++k) names.push_back("goal" + std::to_string(k));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const AudioClip* c = assets.get<AudioClip>(name);
        // A missing clip ends the whole test here, which is what lets the later loop over the
        // chimes use its pointers unchecked.
        ASSERT_TRUE(c);
        EXPECT_EQ(c->channels, 1);
        EXPECT_GE(c->duration(), 0.03f);
        EXPECT_LE(c->duration(), 2.5f) << "a sound effect, not a piece";
        // A peak of -1 dB is 10^(-1/20), about 0.891 of full scale.
        EXPECT_NEAR(peakOf(c->samples), 0.891f, 0.01f) << "normalised to -1 dBFS";
        EXPECT_GT(rmsOf(c->samples), 0.03f) << "audible";
        EXPECT_EQ(c->samples.front(), 0.0f) << "faded in";
        EXPECT_EQ(c->samples.back(), 0.0f) << "faded out";
    }

    // The goal chimes climb in pitch and brightness with the streak.
    double previous = 0;
    for (int k = 0; k <= 10; ++k) {
        const AudioClip* c = assets.get<AudioClip>("goal" + std::to_string(k));
        double rate = meanFrequency(*c);
        // Strictly greater: two neighbouring chimes of equal brightness fail, as does one that
        // drops.
        EXPECT_GT(rate, previous) << "goal" << k;
        previous = rate;
    }

    const AudioClip* music = assets.get<AudioClip>("menuMusic");
    ASSERT_TRUE(music);
    // The music is a loop, so its ends are not expected to be 0 as they are for the effects; the
    // seam is tested instead.
    EXPECT_GE(music->duration(), 20.0f);
    EXPECT_NEAR(peakOf(music->samples), 0.891f, 0.01f);
    EXPECT_GT(rmsOf(music->samples), 0.05f);
    // Seamless: the step from the last sample to the first is like any other step.
    const auto& s = music->samples;
    // Holds the steps inside the clip only. The step across the seam, from the last sample back to
    // the first, is left out so it can be judged against them.
    std::vector<float> steps(s.size() - 1);
    for (size_t i = 1; i < s.size(); ++i) steps[i - 1] = std::fabs(s[i] - s[i - 1]);
    // nth_element puts the 99th percentile in its place without sorting everything. With 882000
    // samples there are 881999 steps and the index is 873179. A seam larger than that value would
    // be among the largest one per cent of jumps and could be heard as a click.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    EXPECT_LE(std::fabs(s.front() - s.back()), steps[steps.size() * 99 / 100]);
}

TEST(Synth, NoteNames) {
    // The table covers naturals, a sharp, a flat, a lower-case letter and a negative octave. C-1
    // and G9 are the two ends of the MIDI note range.
    const std::pair<const char*, float> named[] = {
        {"A4", 440.0f},   {"C4", 261.626f}, {"C#5", 554.365f}, {"Bb3", 233.082f},
        {"e6", 1318.51f}, {"C-1", 8.176f},  {"G9", 12543.9f},
    };
    for (auto [name, hz] : named) {
        auto f = noteFrequency(name);
        ASSERT_TRUE(f) << name;
        // The tolerance is relative, because an absolute one would be too loose for low notes or
        // too tight for high ones. For A4 it is 0.044 Hz, far less than the 26 Hz to the next
        // semitone.
        EXPECT_NEAR(*f, hz, hz * 1e-4f) << name;
    }
    // The whole string has to be a name. A letter without an octave, an octave in front, two
    // digits of octave and even a trailing space are refused.
    for (const char* bad : {"", "A", "H4", "C10", "C#", "4C", "Cb-2", "C44", "A4 "})
        EXPECT_FALSE(noteFrequency(bad)) << '"' << bad << '"';
}

TEST(Synth, LengthComesFromTheNotesTheLengthKeyOrTheBars) {
    // Expected lengths in seconds. In the first case the notes end at 0.2 + 0.1 = 0.3 and 0.5 +
    // 0.25 + 0.05 = 0.8, and the later end wins. In the second, the length key cuts a note of 2 s
    // down to 0.3 s. The five beats of the fourth case become two bars of four.
    const std::pair<const char*, double> cases[] = {
        // Last note's start + duration + release.
        {R"({"notes": [{"duration": 0.2, "envelope": {"release": 0.1}},
                       {"start": 0.5, "duration": 0.25, "envelope": {"release": 0.05}}]})",
         0.8},
        {R"({"length": 0.3, "notes": [{"duration": 2}]})", 0.3},
        // Four bars of 3 beats at 120 bpm.
        {R"({"tempo": 120, "beatsPerBar": 3, "bars": 4, "loop": true,
             "tracks": [{"instrument": {}, "notes": "A4 . . | C5"}]})",
         6.0},
        // Without bars: the longest track rounded up to a whole bar.
        {R"({"tempo": 60, "loop": true, "tracks": [{"instrument": {}, "notes": "A4 . . . A4"}]})",
         8.0},
        // Echo repeats until they fall below -60 dB: feedback 0.5 takes 10 repeats.
        {R"({"echo": {"delay": 0.1, "feedback": 0.5, "mix": 0.5},
             "notes": [{"duration": 0.1, "envelope": {"release": 0}}]})",
         1.1},
    };
    for (auto [recipe, seconds] : cases) {
        SCOPED_TRACE(recipe);
        // Both accepted rates are tried, so a length worked out with a fixed rate would fail on
        // one of them.
        for (int rate : {44100, 22050}) {
            json j = json::parse(recipe);
            j["rate"] = rate;
            DataIssues issues;
            auto c = synthesizeClip("test", j, issues, "Clips.test");
            ASSERT_TRUE(c) << issues.errors[0];
            EXPECT_EQ(c->sampleRate, rate);
            // The frame count is rounded, not truncated: 0.8 s at 22050 is 17640 frames even if
            // the product lands just below it. For the echo case, 0.1 s of note plus ten repeats
            // of 0.1 s gives 1.1 s, as 0.5^10 is just under 0.001.
            EXPECT_EQ(c->frames(), size_t(std::lround(seconds * rate)));
        }
    }
}

TEST(Synth, PitchGlideAndLevel) {
    AudioClip tone = make(R"({"rate": 22050, "notes": [{"note": "A5", "duration": 1}]})");
    // The window leaves out the faded ends. It is 19000 samples long, so one crossing more or less
    // shifts the result by about 1.2 per second, well within the tolerance of 10.
    EXPECT_NEAR(crossingsPerSecond(tone, 1000, 20000), 2 * 880.0, 10);
    EXPECT_NEAR(peakOf(tone.samples), std::pow(10.0f, -1 / 20.0f), 1e-4f);
    EXPECT_EQ(tone.samples.front(), 0.0f);
    EXPECT_EQ(tone.samples.back(), 0.0f);

    AudioClip quiet = make(R"({"peak": -6, "notes": [{"wave": "saw", "freq": 300}]})");
    // The peak key is in decibels: 10^(-6/20) is 0.501. A saw at default volume has to be scaled
    // to it just like a sine.
    EXPECT_NEAR(peakOf(quiet.samples), 0.501f, 1e-3f);

    // 200 Hz gliding to 800 Hz over the first half, then held.
    AudioClip glide = make(
        R"({"rate": 44100, "notes": [{"freq": 200, "to": 800, "glide": 0.5, "duration": 1}]})");
    // The window is the first 50 ms, a tenth of the glide. Gliding by equal ratios, the pitch goes
    // from 200 to 200 * 4^0.1, about 230 Hz, and averages about 1.07 times 200. One crossing in so
    // short a window is worth 20 per second, hence the wide tolerance of 40.
    EXPECT_NEAR(crossingsPerSecond(glide, 0, 2205), 2 * 200.0 * 1.07, 40);
    // Sample 30000 is at 0.68 s, after the glide ends at 0.5 s, so the pitch should be steady at
    // its target.
    EXPECT_NEAR(crossingsPerSecond(glide, 30000, 40000), 2 * 800.0, 10);
    AudioClip bend =
        make(R"({"notes": [{"note": "A4", "bend": 12, "glide": 0, "duration": 0.5}]})");
    // A bend of 12 semitones is one octave, so A4 becomes 880 Hz. With a glide of 0 the target
    // pitch applies from the start of the note.
    EXPECT_NEAR(crossingsPerSecond(bend, 2000, 20000), 2 * 880.0, 10);

    // A chord of three notes is denser than one of them.
    AudioClip one = make(R"({"notes": [{"note": "C5", "duration": 0.5}]})");
    AudioClip chord = make(R"({"notes": [{"note": ["C5", "E5", "G5"], "duration": 0.5}]})");
    EXPECT_NE(one.samples, chord.samples);
    // The notes of a chord sound together, so adding them must not lengthen the clip.
    EXPECT_EQ(one.frames(), chord.frames());
}

TEST(Synth, ShapesAndFiltersChangeTheSpectrum) {
    // Crossings per second serve as a measure of brightness. Unfiltered white noise changes sign
    // between about half of its neighbouring samples, some 22050 times a second at a rate of
    // 44100.
    auto rate = [](const char* recipe) {
        AudioClip c = make(recipe);
        return crossingsPerSecond(c, 0, c.frames());
    };
    const double low =
        rate(R"({"notes": [{"wave": "noise", "duration": 0.5, "filter": {"cutoff": 400}}]})");
    const double lowOnePole = rate(
        R"({"notes": [{"wave": "noise", "duration": 0.5, "filter": {"cutoff": 400, "poles": 1}}]})");
    const double band = rate(
        R"({"notes": [{"wave": "noise", "duration": 0.5,
                       "filter": {"type": "bandpass", "cutoff": 2000, "resonance": 8}}]})");
    const double high = rate(
        R"({"notes": [{"wave": "noise", "duration": 0.5,
                       "filter": {"type": "highpass", "cutoff": 8000}}]})");
    EXPECT_LT(low, 2000);
    // The first recipe gives no poles, so it uses the default, which must cut the highs more
    // steeply than a single pole at the same cutoff.
    EXPECT_LT(low, lowOnePole);
    // Noise in a narrow band around 2000 Hz behaves roughly like a tone there and crosses zero
    // about 4000 times a second.
    EXPECT_NEAR(band, 4000, 1000);
    EXPECT_GT(high, 12000);

    // Every wave is a tone at its pitch; FM and vibrato keep it there on average.
    for (const char* wave : {"sine", "triangle", "square", "saw"}) {
        SCOPED_TRACE(wave);
        // The extra pair of braces makes "notes" a list with one object in it. At this rate 441 Hz
        // has a period of exactly 50 samples.
        json j = {{"rate", 22050}, {"notes", {{{"wave", wave}, {"freq", 441}, {"duration", 1}}}}};
        DataIssues issues;
        auto c = synthesizeClip("w", j, issues, "Clips.w");
        ASSERT_TRUE(c);
        EXPECT_NEAR(crossingsPerSecond(*c, 1000, 20000), 882, 30);
    }
    AudioClip fm =
        make(R"({"notes": [{"freq": 441, "duration": 1, "fm": {"ratio": 1, "index": 4}}]})");
    AudioClip plain = make(R"({"notes": [{"freq": 441, "duration": 1}]})");
    // Modulating a tone at its own frequency with index 4 adds strong partials above it. The wave
    // still repeats 441 times a second but changes sign more often within each period, so the
    // count must rise by at least half.
    EXPECT_GT(crossingsPerSecond(fm, 1000, 40000), 1.5 * crossingsPerSecond(plain, 1000, 40000));
}

TEST(Synth, SequencesHoldRestAndLoopTheirTails) {
    // One beat a second; "-" holds the note for a second step, "." rests.
    AudioClip held = make(R"({"rate": 22050, "tempo": 60, "beatsPerBar": 4, "bars": 1,
        "tracks": [{"step": 1, "notes": "A4 - . x",
                    "instrument": {"freq": 440, "envelope": {"attack": 0.001, "release": 0}}}]})");
    // Samples in a second, and at 60 beats a minute also in a beat, so beat n of the held clip
    // covers n * sec to (n + 1) * sec.
    const size_t sec = 22050;
    ASSERT_EQ(held.frames(), 4 * sec);
    EXPECT_GT(peakOf(held.samples, sec / 2, sec), 0.5f);
    EXPECT_GT(peakOf(held.samples, sec + 100, 2 * sec - 100), 0.5f) << "held";
    // With a release of 0 the note must stop where its hold ends, at beat 2. Ten samples are
    // allowed for the edge.
    EXPECT_LT(peakOf(held.samples, 2 * sec + 10, 3 * sec), 1e-6f) << "rest";
    EXPECT_GT(peakOf(held.samples, 3 * sec + 100, 4 * sec - 100), 0.2f) << "x at 0.6";

    // Repeated notes sound the same wherever they fall.
    AudioClip drums = make(R"({"rate": 22050, "tempo": 120, "bars": 1,
        "tracks": [{"step": 1, "notes": "x x . x",
                    "instrument": {"wave": "noise", "duration": 0.2,
                                   "envelope": {"decay": 0.2, "sustain": 0}}}]})");
    // At 120 beats a minute a beat is 11025 samples.
    const size_t beat = sec / 2;
    // The comparison is exact, which noise passes only if it starts from the same state for each
    // note. The decay of 0.2 s to a sustain of 0 ends before the next beat at 0.5 s, so no earlier
    // note is mixed into the second one.
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(drums.samples[100 + i], drums.samples[beat + 100 + i]);

    // A note crossing the end of a loop carries on at its start, without a jump.
    AudioClip loop = make(R"({"rate": 22050, "loop": true, "length": 1,
        "notes": [{"freq": 441, "start": 0.75, "duration": 0.5, "envelope": {"release": 0}}]})");
    ASSERT_EQ(loop.frames(), sec);
    // The note runs from 0.75 s to 1.25 s in a loop of 1 s, so its last quarter of a second has to
    // be mixed in at the beginning. The stretch from 0.25 s to 0.75 s stays silent.
    EXPECT_GT(peakOf(loop.samples, 0, sec / 5), 0.8f) << "the tail wrapped";
    EXPECT_LT(peakOf(loop.samples, sec / 4 + 10, sec * 3 / 4 - 10), 1e-6f);
    // At 441 Hz and a peak of 0.891, neighbouring samples differ by at most about 0.112. A limit
    // of 0.15 lets an ordinary step through and catches a break in phase.
    EXPECT_LT(std::fabs(loop.samples.back() - loop.samples.front()), 0.15f);
}

TEST(Synth, ExtremeValuesStillRenderFiniteSound) {
    // Each recipe goes to the edge of something: high pitch with deep modulation, a note of about
    // 44 samples, a filter swept over its range, a start far beyond the end of a tiny loop, and an
    // echo whose delay is longer than the clip.
    const char* cases[] = {
        R"({"rate": 22050, "notes": [{"freq": 20000, "wave": "square", "fm": {"ratio": 16, "index": 20},
            "filter": {"cutoff": 20000, "resonance": 20}, "vibrato": {"rate": 20, "depth": 1200}}]})",
        R"({"notes": [{"freq": 20, "volume": 2, "duration": 0.001, "envelope": {"attack": 0, "release": 0}}]})",
        R"({"notes": [{"wave": "noise", "filter": {"type": "highpass", "cutoff": 10, "cutoffTo": 20000}},
                      {"freq": 30, "to": 20000, "glide": 0}]})",
        R"({"loop": true, "length": 0.01, "notes": [{"start": 30, "duration": 1}]})",
        R"({"echo": {"delay": 2, "feedback": 0.9, "mix": 1}, "length": 0.5, "notes": [{}]})",
    };
    for (const char* recipe : cases) {
        SCOPED_TRACE(recipe);
        DataIssues issues;
        auto c = synthesizeClip("x", json::parse(recipe), issues, "Clips.x");
        ASSERT_TRUE(c) << issues.errors[0];
        // Checked sample by sample because peakOf passes over NaN and could report a normal peak
        // for a broken clip.
        for (float s : c->samples) ASSERT_TRUE(std::isfinite(s));
        // Only an upper limit, just above the normal peak of 0.891. A recipe that comes out silent
        // is accepted too.
        EXPECT_LE(peakOf(c->samples), 0.9f);
    }
}

TEST(SynthErrors, BadRecipesNameThePlace) {
    struct Case {
        const char* recipe;
        // Null marks a recipe that must still give a clip, with a warning in place of an error.
        const char* error;
    };
    // Messages begin with the path of the faulty value. List indices in the path count from 0,
    // while tokens of a note string count from 1, so "E4+Q2" in "C4 E4+Q2 G4" is token 2.
    const Case cases[] = {
        {R"({"notes": [{"freq": "high"}]})",
         "Clips.goal3.notes[0].freq: expected a number, found a string"},
        {R"({"notes": [{"freq": -5}]})", "Clips.goal3.notes[0].freq: must be above 0"},
        {R"({"notes": [{"freq": 440, "note": "A4"}]})",
         "Clips.goal3.notes[0]: has both \"freq\" and \"note\"; give one"},
        {R"({"notes": [{"note": "H5"}]})",
         "Clips.goal3.notes[0].note: \"H5\" is not a note name like \"C5\" or \"F#4\""},
        {R"({"notes": [{"note": ["C5", 7]}]})",
         "Clips.goal3.notes[0].note[1]: expected a note name like \"C5\""},
        {R"({"notes": [{"wave": "sqaure"}]})",
         "Clips.goal3.notes[0].wave: expected one of \"sine\", \"triangle\", \"square\", \"saw\", "
         "\"noise\""},
        {R"({"notes": [{"to": 300, "bend": 2}]})",
         "Clips.goal3.notes[0]: give one of \"to\", \"toNote\" and \"bend\""},
        {R"({"notes": [{"envelope": "fast"}]})",
         "Clips.goal3.notes[0].envelope: expected an object"},
        {R"({"notes": [{"filter": {"type": "bandpass", "poles": 1}}]})",
         "Clips.goal3.notes[0].filter.type: a one-pole filter has no band pass"},
        {R"({"notes": [{"filter": {"poles": 3}}]})",
         "Clips.goal3.notes[0].filter.poles: expected 1 or 2"},
        {R"({"notes": [{"fm": {"index": [1]}}]})",
         "Clips.goal3.notes[0].fm.index: expected a number, found a list"},
        {R"({"notes": {"freq": 440}})", "Clips.goal3.notes: expected a list"},
        {R"({"notes": [7]})", "Clips.goal3.notes[0]: expected an object"},
        {R"({"notes": []})", "Clips.goal3: has no notes"},
        {R"({"notes": [{"duration": 0, "envelope": {"release": 0}}]})",
         "Clips.goal3: has no length"},
        {R"({"rate": 48000, "notes": [{}]})", "Clips.goal3.rate: expected 44100 or 22050"},
        {R"({"length": 0, "notes": [{}]})", "Clips.goal3.length: must be above 0"},
        {R"({"length": 500, "notes": [{}]})",
         "Clips.goal3: would last 500 s; a clip lasts at most 120 s"},
        {R"({"loop": true, "notes": [{}]})", "Clips.goal3: a loop needs a \"length\" or tracks"},
        {R"({"echo": 0.2, "notes": [{}]})", "Clips.goal3.echo: expected an object"},
        {R"({"volume": 1})", "Clips.goal3: needs \"notes\" or \"tracks\""},
        {"[]", "Clips.goal3: expected an object"},
        {R"({"tempo": 0, "tracks": [{"instrument": {}, "notes": "A4"}]})",
         "Clips.goal3.tempo: must be above 0"},
        {R"({"tracks": [{"notes": "A4"}]})", "Clips.goal3.tracks[0].instrument: is missing"},
        {R"({"tracks": [{"instrument": {}}]})", "Clips.goal3.tracks[0].notes: is missing"},
        {R"({"tracks": [{"instrument": {"start": 1}, "notes": "A4"}]})", nullptr},
        {R"({"tracks": [{"instrument": {}, "notes": "C4 E4+Q2 G4"}]})",
         "Clips.goal3.tracks[0].notes: token 2 \"E4+Q2\" is not a note, a chord (\"C4+E4\"), "
         "\"x\", \"X\", \"-\", \".\" or \"|\""},
        {R"({"tracks": [{"instrument": {"note": ["C4", "E4"]}, "notes": "x"}]})",
         "Clips.goal3.tracks[0].instrument.note: an instrument layer plays one pitch; chords go "
         "in the notes"},
        {R"({"tracks": [{"instrument": {}, "step": 0, "notes": "x"}]})",
         "Clips.goal3.tracks[0].step: must be above 0"},
        {R"({"tracks": {"instrument": {}}})", "Clips.goal3.tracks: expected a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        DataIssues issues;
        auto clip = synthesizeClip("goal3", json::parse(c.recipe), issues, "Clips.goal3");
        // This has to come before the search below, which would otherwise compare strings with a
        // null pointer.
        if (!c.error) {
            // An instrument has no start of its own: only a warning.
            EXPECT_TRUE(clip);
            ASSERT_EQ(issues.warnings.size(), 1u);
            EXPECT_EQ(issues.warnings[0], "Clips.goal3.tracks[0].instrument.start: unknown key");
            continue;
        }
        EXPECT_FALSE(clip);
        // The message may be anywhere in the list, so a recipe is free to cause further errors
        // besides the expected one.
        EXPECT_NE(std::find(issues.errors.begin(), issues.errors.end(), c.error),
                  issues.errors.end())
            << (issues.errors.empty() ? "no error" : issues.errors[0]);
    }
}

TEST(SynthErrors, WarningsKeepTheClip) {
    DataIssues issues;
    // No beatsPerBar, step or rate is given, so the expected numbers also rest on the defaults:
    // four beats to a bar, one beat per step and 44100 samples a second.
    auto clip = synthesizeClip("x", json::parse(R"({"bars": 1, "tempo": 60, "loops": true,
        "tracks": [{"instrument": {}, "notes": "- A4 | A4 . . . A4"}]})"),
                               issues, "Clips.x");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), 4u * 44100);
    // Bar lines count as tokens but take no time. Two steps come before the "|", which is
    // therefore token 3 at beat 2. The seven steps in all overrun the single bar of four beats by
    // 3.
    const std::vector<std::string> expected = {
        "Clips.x.loops: unknown key",
        "Clips.x.tracks[0].notes: token 1 \"-\" holds no note",
        "Clips.x.tracks[0].notes: token 3 \"|\": the bar line falls 2 beats into a bar",
        "Clips.x.tracks[0].notes: runs 3 beats past the last bar; those notes are cut",
    };
    // The whole list is compared, so the order of the warnings matters and an extra one fails.
    EXPECT_EQ(issues.warnings, expected);
    EXPECT_TRUE(issues.errors.empty());
}

// A note list may run over lines and tabs; a fraction of a beat reads as a designer writes it.
TEST(SynthErrors, NotesSplitAtAnyWhiteSpace) {
    DataIssues issues;
    // The raw string passes \t and \n to the JSON parser as escapes, and the parser turns them
    // into a real tab and line breaks. Several blanks in a row separate only once, and the one at
    // the end adds no token.
    auto clip = synthesizeClip("x", json::parse(R"({"bars": 1, "tempo": 60,
        "tracks": [{"instrument": {}, "step": 0.5, "notes": "A4\t.\n .  |\n"}]})"),
                               issues, "Clips.x");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), 4u * 44100);
    // Three steps of half a beat put the bar line at 1.5 beats.
    EXPECT_EQ(issues.warnings,
              std::vector<std::string>{"Clips.x.tracks[0].notes: token 4 \"|\": the bar line falls "
                                       "1.5 beats into a bar"});
}

TEST(SynthErrors, ABadClipIsLeftOutAndTheOthersAreMade) {
    Assets assets;
    DataIssues issues;
    // The return value covers the whole set: one bad recipe makes it false, although the good clip
    // is still stored.
    EXPECT_FALSE(synthesizeClips(json::parse(R"({"good": {"notes": [{}]},
        "bad": {"notes": [{"freq": true}]}})"),
                                 assets, issues));
    EXPECT_TRUE(assets.get<AudioClip>("good"));
    EXPECT_FALSE(assets.get<AudioClip>("bad"));
    ASSERT_EQ(issues.errors.size(), 1u);
    EXPECT_EQ(issues.errors[0], "Clips.bad.notes[0].freq: expected a number, found a boolean");

    DataIssues notObject;
    // The last argument replaces the default section name "Clips" at the front of the messages.
    EXPECT_FALSE(synthesizeClips(json::array(), assets, notObject, "Sounds"));
    EXPECT_EQ(notObject.errors, std::vector<std::string>{"Sounds: expected an object"});
}

// Every key of a full recipe given a value of every wrong kind: errors, never a crash.
TEST(SynthErrors, WrongKindsAnywhereNeverCrash) {
    const json full = json::parse(R"({
        "rate": 22050, "peak": -1, "length": 0.5, "loop": false,
        "echo": {"delay": 0.1, "feedback": 0.3, "mix": 0.3},
        "notes": [{"wave": "saw", "note": "C5", "toNote": "C6", "glide": 0.1, "transpose": 1,
                   "start": 0, "duration": 0.2, "volume": 1, "width": 0.5,
                   "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.5, "release": 0.1},
                   "filter": {"type": "lowpass", "cutoff": 900, "cutoffTo": 200,
                              "resonance": 2, "poles": 2},
                   "vibrato": {"rate": 5, "depth": 20, "delay": 0.1},
                   "fm": {"ratio": 2, "index": 1, "indexTo": 0}}],
        "tempo": 100, "beatsPerBar": 4, "bars": 1,
        "tracks": [{"name": "t", "step": 1, "volume": 1, "gate": 1, "notes": "C4 - x .",
                    "instrument": [{"freq": 220}, {"wave": "noise"}]}]})");
    // Some of these suit some keys, such as 3.5 for a volume. The loop therefore accepts either
    // outcome: a clip with finite samples, or no clip and at least one error.
    const json wrong[] = {
        nullptr, "text", 3.5, -1, true, json::array(), json::object(), json::array({1, "a"})};
    // Paths to every value in the recipe.
    const json flat = full.flatten();
    ASSERT_FALSE(flat.empty());
    // The keys of the flattened recipe are JSON pointers to its leaves, such as
    // /notes/0/filter/cutoff.
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        for (const json& w : wrong) {
            // Starting from a fresh copy means that just one value is wrong at a time, so a
            // failure points to a single key.
            json broken = full;
            broken[json::json_pointer(it.key())] = w;
            DataIssues issues;
            auto clip = synthesizeClip("x", broken, issues, "Clips.x");
            if (clip)
                for (float s : clip->samples) ASSERT_TRUE(std::isfinite(s)) << it.key();
            else
                ASSERT_FALSE(issues.errors.empty()) << it.key();
        }
    }
}

// A typo must not stall start-up: too much to render is refused.
TEST(SynthErrors, RecipesTooHeavyToRenderQuicklyAreRefused) {
    // Eighty notes of 30 + 10 s make 3200 s of sound to render, though the clip would last only 40
    // s. That is below the limit of 120 s for a clip, so the limit on the sum is what must refuse
    // it.
    json longChord = {{"notes",
                       {{{"duration", 30},
                         {"envelope", {{"release", 10}}},
                         {"note", std::vector<std::string>(80, "A4")}}}}};
    // One note more than the limit.
    json manyNotes = {{"notes", std::vector<json>(20001, json::object())}};
    const std::pair<json, const char*> cases[] = {
        {longChord, "Clips.x: has 3200 s of notes in all; at most 3000"},
        {manyNotes, "Clips.x.notes: has more than 20000 notes"},
    };
    for (const auto& [recipe, error] : cases) {
        DataIssues issues;
        EXPECT_FALSE(synthesizeClip("x", recipe, issues, "Clips.x"));
        // Exactly one error is expected, so the refusal must not bring a message for each note
        // with it.
        EXPECT_EQ(issues.errors, std::vector<std::string>{error});
    }
}
