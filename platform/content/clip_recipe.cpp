#include "platform/content/clip_recipe.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "platform/content/synth.h"

namespace platform {

namespace clip_recipe {

namespace {

using Range = DataNode::Range;

bool readNoteName(const DataNode& n, float& out) {
    if (!n.json()->is_string()) {
        n.issues().error(n.path(), "expected a note name like \"C5\"");
        return false;
    }
    auto name = n.json()->get<std::string>();
    auto f = noteFrequency(name);
    if (!f) {
        n.issues().error(n.path(), "\"" + name + "\" is not a note name like \"C5\" or \"F#4\"");
        return false;
    }
    out = *f;
    return true;
}

void readEnvelope(const DataNode& n, Envelope& e) {
    if (!n.expectObject()) return;
    n.allowKeys({"attack", "decay", "sustain", "release"});
    n.read("attack", e.attack, Range{0, 10});
    n.read("decay", e.decay, Range{0, 10});
    n.read("sustain", e.sustain, Range{0, 1});
    n.read("release", e.release, Range{0, 10});
    e.attack = std::clamp(e.attack, 0.0f, 10.0f);
    e.decay = std::clamp(e.decay, 0.0f, 10.0f);
    e.sustain = std::clamp(e.sustain, 0.0f, 1.0f);
    e.release = std::clamp(e.release, 0.0f, 10.0f);
}

void readFilter(const DataNode& n, Filter& f) {
    if (!n.expectObject()) return;
    n.allowKeys({"type", "cutoff", "cutoffTo", "resonance", "poles"});
    int32_t type = static_cast<int32_t>(FilterType::Lowpass);
    n.readEnum("type", type,
               {{"lowpass", static_cast<int32_t>(FilterType::Lowpass)},
                {"highpass", static_cast<int32_t>(FilterType::Highpass)},
                {"bandpass", static_cast<int32_t>(FilterType::Bandpass)}});
    f.type = static_cast<FilterType>(type);
    if (n.read("cutoff", f.cutoff, Range{10, 20000}) && f.cutoff <= 0)
        n.issues().error(n.child("cutoff").path(), "must be above 0");
    if (n.read("cutoffTo", f.cutoffTo, Range{10, 20000}) && f.cutoffTo <= 0)
        n.issues().error(n.child("cutoffTo").path(), "must be above 0");
    n.read("resonance", f.resonance, Range{0.5, 20});
    if (n.read("poles", f.poles) && f.poles != 1 && f.poles != 2)
        n.issues().error(n.child("poles").path(), "expected 1 or 2");
    if (f.poles == 1 && f.type == FilterType::Bandpass)
        n.issues().error(n.child("type").path(), "a one-pole filter has no band pass");
    f.cutoff = std::max(f.cutoff, 1.0f);
    f.resonance = std::clamp(f.resonance, 0.1f, 50.0f);
}

void readVibrato(const DataNode& n, Vibrato& v) {
    if (!n.expectObject()) return;
    n.allowKeys({"rate", "depth", "delay"});
    n.read("rate", v.rate, Range{0, 20});
    n.read("depth", v.depth, Range{0, 1200});
    n.read("delay", v.delay, Range{0, 10});
    v.rate = std::clamp(v.rate, 0.0f, 1000.0f);
    v.depth = std::clamp(v.depth, 0.0f, 4800.0f);
}

void readFm(const DataNode& n, Fm& f) {
    if (!n.expectObject()) return;
    n.allowKeys({"ratio", "index", "indexTo"});
    n.read("ratio", f.ratio, Range{0.1, 16});
    n.read("index", f.index, Range{0, 20});
    if (n.read("indexTo", f.indexTo, Range{0, 20})) f.indexTo = std::clamp(f.indexTo, 0.0f, 100.0f);
    f.ratio = std::clamp(f.ratio, 0.0f, 64.0f);
    f.index = std::clamp(f.index, 0.0f, 100.0f);
}

bool readPositive(const DataNode& n, std::string_view key, float& out, Range range) {
    float v = 0;
    if (!n.read(key, v, range)) return false;
    if (v <= 0) {
        n.issues().error(n.child(key).path(), "must be above 0");
        return false;
    }
    out = v;
    return true;
}

// A note of a recipe, or (instrument) a layer of a track's instrument, which has no start.
// Chord pitches go to `pitches`; without a pitch it stays empty.
void readLayer(const DataNode& n, Layer& L, std::vector<float>& pitches, bool instrument) {
    pitches.clear();
    if (!n.json()) {
        n.issues().error(n.path(), "is missing");
        return;
    }
    if (!n.expectObject()) return;
    if (instrument)
        n.allowKeys({"wave", "freq", "note", "to", "toNote", "bend", "glide", "transpose",
                     "duration", "volume", "width", "envelope", "filter", "vibrato", "fm"});
    else
        n.allowKeys({"wave", "freq", "note", "to", "toNote", "bend", "glide", "transpose", "start",
                     "duration", "volume", "width", "envelope", "filter", "vibrato", "fm"});
    int32_t wave = static_cast<int32_t>(Wave::Sine);
    n.readEnum("wave", wave,
               {{"sine", static_cast<int32_t>(Wave::Sine)},
                {"triangle", static_cast<int32_t>(Wave::Triangle)},
                {"square", static_cast<int32_t>(Wave::Square)},
                {"saw", static_cast<int32_t>(Wave::Saw)},
                {"noise", static_cast<int32_t>(Wave::Noise)}});
    L.wave = static_cast<Wave>(wave);

    if (n.has("freq") && n.has("note")) {
        n.issues().error(n.path(), "has both \"freq\" and \"note\"; give one");
    } else if (n.has("freq")) {
        float f = 0;
        if (readPositive(n, "freq", f, Range{20, 20000})) pitches.push_back(f);
    } else if (n.has("note")) {
        DataNode note = n.child("note");
        float f = 0;
        if (note.isArray()) {
            if (note.size() == 0) n.issues().error(note.path(), "is an empty chord");
            for (size_t i = 0; i < note.size(); ++i)
                if (readNoteName(note.at(i), f)) pitches.push_back(f);
        } else if (readNoteName(note, f)) {
            pitches.push_back(f);
        }
    }
    if (!pitches.empty()) L.freq = pitches[0];

    int targets = int(n.has("to")) + int(n.has("toNote")) + int(n.has("bend"));
    float target = 0;
    if (targets > 1) {
        n.issues().error(n.path(), "give one of \"to\", \"toNote\" and \"bend\"");
    } else if (n.has("to")) {
        if (readPositive(n, "to", target, Range{20, 20000})) L.glideRatio = target / L.freq;
    } else if (n.has("toNote")) {
        if (readNoteName(n.child("toNote"), target)) L.glideRatio = target / L.freq;
    } else if (n.read("bend", target, Range{-48, 48})) {
        L.glideRatio = std::exp2(std::clamp(target, -96.0f, 96.0f) / 12.0f);
    }
    if (n.read("glide", L.glide, Range{0, 30})) L.glide = std::max(L.glide, 0.0f);
    n.read("transpose", L.transpose, Range{-48, 48});
    if (!instrument) n.read("start", L.start, Range{0, 60});
    L.fixedDuration = n.read("duration", L.duration, Range{0, 30});
    n.read("volume", L.volume, Range{0, 2});
    n.read("width", L.width, Range{0.05, 0.95});
    if (n.has("envelope")) readEnvelope(n.child("envelope"), L.env);
    if (n.has("filter")) readFilter(n.child("filter"), L.filter);
    if (n.has("vibrato")) readVibrato(n.child("vibrato"), L.vibrato);
    if (n.has("fm")) readFm(n.child("fm"), L.fm);

    // Whatever was written, render something finite.
    L.transpose = std::clamp(L.transpose, -96.0f, 96.0f);
    L.start = std::clamp(L.start, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.duration = std::clamp(L.duration, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.volume = std::clamp(L.volume, 0.0f, 100.0f);
    L.width = std::clamp(L.width, 0.01f, 0.99f);
}

void readSequence(const DataNode& n, Recipe& r) {
    float tempo = 120;
    int32_t beatsPerBar = 4, bars = 0;
    readPositive(n, "tempo", tempo, Range{30, 300});
    if (n.read("beatsPerBar", beatsPerBar, Range{1, 16}) && beatsPerBar < 1) {
        n.issues().error(n.child("beatsPerBar").path(), "must be at least 1");
        beatsPerBar = 4;
    }
    bool hasBars = n.read("bars", bars, Range{1, 64});
    if (hasBars && bars < 1) {
        n.issues().error(n.child("bars").path(), "must be at least 1");
        hasBars = false;
    }
    tempo = std::max(tempo, 1.0f);
    const double beat = 60.0 / tempo;
    const double barBeats = beatsPerBar;
    const double endBeats = hasBars ? bars * barBeats : 0;

    DataNode tracks = n.child("tracks");
    if (!tracks.expectArray()) return;
    const size_t firstLayer = r.layers.size();
    double longest = 0;
    std::vector<float> pitches;
    for (size_t t = 0; t < tracks.size(); ++t) {
        DataNode track = tracks.at(t);
        if (!track.expectObject()) continue;
        track.allowKeys({"name", "instrument", "step", "volume", "gate", "notes"});
        std::string name;
        track.read("name", name);
        float step = 1, volume = 1, gate = 1;
        if (track.has("step") && !readPositive(track, "step", step, Range{0.0625, 16})) continue;
        track.read("volume", volume, Range{0, 2});
        track.read("gate", gate, Range{0.05, 1});
        volume = std::clamp(volume, 0.0f, 100.0f);
        gate = std::clamp(gate, 0.01f, 16.0f);

        std::vector<Layer> voice;
        DataNode instrument = track.child("instrument");
        auto readVoiceLayer = [&](const DataNode& ln) {
            Layer L;
            readLayer(ln, L, pitches, true);
            L.layerIndex = kMaxLayers + t * 256 + voice.size();
            if (pitches.size() > 1)
                ln.issues().error(ln.child("note").path(),
                                  "an instrument layer plays one pitch; chords go in the notes");
            voice.push_back(L);
        };
        if (instrument.isArray()) {
            if (instrument.size() == 0) track.issues().error(instrument.path(), "has no layers");
            for (size_t i = 0; i < instrument.size(); ++i) readVoiceLayer(instrument.at(i));
        } else {
            readVoiceLayer(instrument);
        }

        DataNode notesNode = track.child("notes");
        std::string text;
        if (!notesNode.json()) {
            track.issues().error(notesNode.path(), "is missing");
            continue;
        }
        if (!notesNode.get(text)) continue;

        std::istringstream in(text);
        std::string token;
        int tokenNo = 0;
        double pos = 0;  // beats
        size_t heldFrom = 0, heldCount = 0;
        double heldBeats = 0;
        auto finishHeld = [&] {
            for (size_t k = heldFrom; k < heldFrom + heldCount; ++k)
                if (!r.layers[k].fixedDuration)
                    r.layers[k].duration = static_cast<float>(heldBeats * beat * gate);
            heldCount = 0;
        };
        auto tokenName = [&] { return "token " + std::to_string(tokenNo) + " \"" + token + "\""; };
        while (in >> token) {
            ++tokenNo;
            if (token == "|") {
                double inBar = std::fmod(pos, barBeats);
                if (inBar > 1e-6 && barBeats - inBar > 1e-6) {
                    std::ostringstream m;
                    m << tokenName() << ": the bar line falls " << inBar << " beats into a bar";
                    track.issues().warning(notesNode.path(), m.str());
                }
                continue;
            }
            if (token == "-") {
                if (heldCount)
                    heldBeats += step;
                else
                    track.issues().warning(notesNode.path(), tokenName() + " holds no note");
                pos += step;
                continue;
            }
            finishHeld();
            if (token == ".") {
                pos += step;
                continue;
            }
            const bool hit = token == "x" || token == "X";
            pitches.clear();
            bool valid = true;
            if (!hit) {
                size_t from = 0;
                while (valid) {
                    size_t plus = token.find('+', from);
                    auto f = noteFrequency(std::string_view(token).substr(
                        from, plus == std::string::npos ? std::string::npos : plus - from));
                    if (f)
                        pitches.push_back(*f);
                    else
                        valid = false;
                    if (plus == std::string::npos) break;
                    from = plus + 1;
                }
            }
            if (!valid) {
                track.issues().error(notesNode.path(),
                                     tokenName() +
                                         " is not a note, a chord (\"C4+E4\"), \"x\", \"X\", "
                                         "\"-\", \".\" or \"|\"");
                pos += step;
                continue;
            }
            heldFrom = r.layers.size();
            heldBeats = step;
            const float start = static_cast<float>(pos * beat);
            if (hit) {
                const float accent = token == "X" ? 1.0f : 0.6f;
                for (Layer L : voice) {
                    L.start = start;
                    L.volume *= volume * accent;
                    r.layers.push_back(L);
                }
            } else {
                for (float f : pitches)
                    for (Layer L : voice) {
                        L.freq = f;
                        L.start = start;
                        L.volume *= volume;
                        r.layers.push_back(L);
                    }
            }
            heldCount = r.layers.size() - heldFrom;
            pos += step;
            if (r.layers.size() > kMaxLayers) {
                n.issues().error(n.path(),
                                 "has more than " + std::to_string(kMaxLayers) + " notes");
                return;
            }
        }
        finishHeld();
        if (hasBars && pos > endBeats + 1e-6) {
            std::ostringstream m;
            m << "runs " << pos - endBeats << " beats past the last bar; those notes are cut";
            track.issues().warning(notesNode.path(), m.str());
        }
        longest = std::max(longest, pos);
    }
    const double totalBeats = hasBars ? endBeats : std::ceil(longest / barBeats - 1e-9) * barBeats;
    r.hasSequence = true;
    r.sequenceSeconds = totalBeats * beat;
    // Notes past the last bar would wrap into the loop's start or stretch a sound: cut them.
    const double end = r.sequenceSeconds - 1e-6;
    auto cut = std::remove_if(r.layers.begin() + static_cast<std::ptrdiff_t>(firstLayer),
                              r.layers.end(), [&](const Layer& L) { return L.start >= end; });
    r.layers.erase(cut, r.layers.end());
}

}  // namespace

bool readRecipe(const DataNode& n, Recipe& r) {
    const size_t errorsBefore = n.issues().errors.size();
    if (!n.expectObject()) return false;
    n.allowKeys({"rate", "peak", "length", "loop", "echo", "notes", "tempo", "beatsPerBar", "bars",
                 "tracks"});
    int32_t rate = r.rate;
    if (n.read("rate", rate)) {
        if (rate == 44100 || rate == 22050)
            r.rate = rate;
        else
            n.issues().error(n.child("rate").path(), "expected 44100 or 22050");
    }
    n.read("peak", r.peak, Range{-30, 0});
    r.peak = std::clamp(r.peak, -100.0f, 0.0f);
    if (n.has("length")) readPositive(n, "length", r.length, Range{0.01, 60});
    n.read("loop", r.loop);
    if (n.has("echo")) {
        DataNode e = n.child("echo");
        if (e.expectObject()) {
            e.allowKeys({"delay", "feedback", "mix"});
            e.read("delay", r.echo.delay, Range{0.01, 2});
            e.read("feedback", r.echo.feedback, Range{0, 0.9});
            e.read("mix", r.echo.mix, Range{0, 1});
            r.echo.delay = std::clamp(r.echo.delay, 0.0f, 10.0f);
            r.echo.feedback = std::clamp(r.echo.feedback, 0.0f, 0.95f);
            r.echo.mix = std::clamp(r.echo.mix, 0.0f, 4.0f);
        }
    }

    DataNode notes = n.child("notes");
    std::vector<float> pitches;
    if (notes.expectArray()) {
        if (notes.size() > kMaxLayers) {
            n.issues().error(notes.path(),
                             "has more than " + std::to_string(kMaxLayers) + " notes");
            return false;
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            Layer L;
            readLayer(notes.at(i), L, pitches, false);
            L.layerIndex = i;
            if (pitches.empty()) r.layers.push_back(L);
            for (float f : pitches) {
                L.freq = f;
                r.layers.push_back(L);
            }
        }
    }
    if (r.layers.size() > kMaxLayers) {
        n.issues().error(notes.path(), "has more than " + std::to_string(kMaxLayers) +
                                           " notes, counting those of chords");
        return false;
    }
    if (n.has("tracks"))
        readSequence(n, r);
    else if (!n.has("notes"))
        n.issues().error(n.path(), "needs \"notes\" or \"tracks\"");
    return n.issues().errors.size() == errorsBefore;
}

}  // namespace clip_recipe

std::optional<float> noteFrequency(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = name[0];
    if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    bool negative = i < name.size() && name[i] == '-';
    if (negative) ++i;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    if (octave > 9 || octave < -1) return std::nullopt;
    int midi = (octave + 1) * 12 + semitone;
    return 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
}

}  // namespace platform
