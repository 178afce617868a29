/*
 * Turns a sound recipe in a data node into a flat list of layers, and collects problems as issues
 * instead of stopping at the first. Tables pair keys with members or reader functions, and the
 * same tables supply the allowed keys and the lists that tables() returns. readRecipe reads the
 * general fields and plain notes first; readSequence then appends the layers of the tracks, one
 * copy of the instrument per pitch and token. Numbers are mostly clamped after reading, so a
 * recipe with errors still gives bounded values. Both ways of writing notes get their pitches from
 * noteFrequency.
 */
#include "platform/content/clip_recipe.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/content/synth.h"
#include "platform/data_fields.h"

namespace platform {

namespace clip_recipe {

namespace {

using Range = DataNode::Range;

bool readNoteName(const DataNode& n, float& out) {
    // The node must exist, since its json pointer is used unchecked. On failure out keeps its
    // value.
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

// Kept only when above 0.
bool readPositive(const DataNode& n, std::string_view key, float& out, std::optional<Range> range) {
    // Read into a local first, so that a rejected value does not replace the default in out.
    float v = 0;
    if (!n.read(key, v, range)) return false;
    if (v <= 0) {
        n.issues().error(n.child(key).path(), "must be above 0");
        return false;
    }
    out = v;
    return true;
}

// The readers of the tables' values with rules of their own. The clip's readers return false
// only where the rest of the recipe is not read.
// S: the struct read, when M is a member of its base.
template <auto M, class S = OwnerOf<M>>
bool positive(const DataNode& n, const Field<S>& f, S& out) {
    // The result is dropped on purpose: a bad value is reported, the default stays, and the
    // remaining fields are still read.
    readPositive(n, f.key, out.*M, f.range);
    return true;
}
// Kept, with an error, when not above 0.
template <auto M, class S = OwnerOf<M>>
bool aboveZero(const DataNode& n, const Field<S>& f, S& out) {
    // Here the value goes straight into the member and stays there even when it is reported; for
    // cutoff, readFilter raises it to at least 1 afterwards.
    if (n.read(f.key, out.*M, f.range) && out.*M <= 0)
        n.issues().error(n.child(f.key).path(), "must be above 0");
    return true;
}
// An object of its own, read by `Read` when the key is there.
template <auto M, auto Read, class S = OwnerOf<M>>
bool object(const DataNode& n, const Field<S>& f, S& out) {
    if (n.has(f.key)) Read(n.child(f.key), out.*M);
    return true;
}

constexpr Field<Envelope> kEnvelopeFields[] = {
    {"attack", &Envelope::attack, Range{0, 10}},
    {"decay", &Envelope::decay, Range{0, 10}},
    {"sustain", &Envelope::sustain, Range{0, 1}},
    {"release", &Envelope::release, Range{0, 10}},
};

void readEnvelope(const DataNode& n, Envelope& e) {
    if (!n.expectObject()) return;
    readFields(n, kEnvelopeFields, e);
    // These limits equal the table's ranges and hold for whatever the reads left in the envelope.
    e.attack = std::clamp(e.attack, 0.0f, 10.0f);
    e.decay = std::clamp(e.decay, 0.0f, 10.0f);
    e.sustain = std::clamp(e.sustain, 0.0f, 1.0f);
    e.release = std::clamp(e.release, 0.0f, 10.0f);
}

bool readFilterType(const DataNode& n, const Field<Filter>& f, Filter& out) {
    // Starts at lowpass, whatever out held, so that is the result when readEnum stores nothing.
    int32_t type = static_cast<int32_t>(FilterType::Lowpass);
    n.readEnum(f.key, type,
               {{"lowpass", static_cast<int32_t>(FilterType::Lowpass)},
                {"highpass", static_cast<int32_t>(FilterType::Highpass)},
                {"bandpass", static_cast<int32_t>(FilterType::Bandpass)}});
    out.type = static_cast<FilterType>(type);
    return true;
}

constexpr std::string_view kFilterType = "type";
bool readPoles(const DataNode& n, const Field<Filter>& f, Filter& out) {
    if (n.read(f.key, out.poles) && out.poles != 1 && out.poles != 2)
        n.issues().error(n.child(f.key).path(), "expected 1 or 2");
    // Needs the type to be known already, which is why its entry stands before "poles" in the
    // table. The error goes to the type key, as that is the value that does not fit.
    if (out.poles == 1 && out.type == FilterType::Bandpass)
        n.issues().error(n.child(kFilterType).path(), "a one-pole filter has no band pass");
    return true;
}

constexpr Field<Filter> kFilterFields[] = {
    {kFilterType, readFilterType},
    {"cutoff", aboveZero<&Filter::cutoff>, Range{10, 20000}},
    {"cutoffTo", aboveZero<&Filter::cutoffTo>, Range{10, 20000}},
    {"resonance", &Filter::resonance, Range{0.5, 20}},
    {"poles", readPoles},
};

void readFilter(const DataNode& n, Filter& f) {
    if (!n.expectObject()) return;
    readFields(n, kFilterFields, f);
    // Wider than the table's range: this only keeps the cutoff from being zero or negative.
    f.cutoff = std::max(f.cutoff, 1.0f);
    f.resonance = std::clamp(f.resonance, 0.1f, 50.0f);
}

constexpr Field<Vibrato> kVibratoFields[] = {
    {"rate", &Vibrato::rate, Range{0, 20}},
    {"depth", &Vibrato::depth, Range{0, 1200}},
    {"delay", &Vibrato::delay, Range{0, 10}},
};

void readVibrato(const DataNode& n, Vibrato& v) {
    if (!n.expectObject()) return;
    readFields(n, kVibratoFields, v);
    // The limits are wider than the table's, so they leave values within the table's ranges
    // unchanged.
    v.rate = std::clamp(v.rate, 0.0f, 1000.0f);
    v.depth = std::clamp(v.depth, 0.0f, 4800.0f);
}

// Negative when missing: no change of index.
bool readIndexTo(const DataNode& n, const Field<Fm>& f, Fm& out) {
    // Clamped only after a successful read. Clamping always would turn the negative mark for a
    // missing value into 0, which is a real target.
    if (n.read(f.key, out.indexTo, f.range)) out.indexTo = std::clamp(out.indexTo, 0.0f, 100.0f);
    return true;
}

constexpr Field<Fm> kFmFields[] = {
    {"ratio", &Fm::ratio, Range{0.1, 16}},
    {"index", &Fm::index, Range{0, 20}},
    {"indexTo", readIndexTo, Range{0, 20}},
};

void readFm(const DataNode& n, Fm& f) {
    if (!n.expectObject()) return;
    readFields(n, kFmFields, f);
    f.ratio = std::clamp(f.ratio, 0.0f, 64.0f);
    f.index = std::clamp(f.index, 0.0f, 100.0f);
}

// A note while it is read: chord pitches go to `pitches`; without a pitch it stays empty.
struct Note : Layer {
    // Not owned: readLayer points it at its caller's vector while the fields are read.
    std::vector<float>* pitches = nullptr;
};
using NoteField = Field<Note>;

bool readWave(const DataNode& n, const NoteField& f, Note& L) {
    int32_t wave = static_cast<int32_t>(Wave::Sine);
    n.readEnum(f.key, wave,
               {{"sine", static_cast<int32_t>(Wave::Sine)},
                {"triangle", static_cast<int32_t>(Wave::Triangle)},
                {"square", static_cast<int32_t>(Wave::Square)},
                {"saw", static_cast<int32_t>(Wave::Saw)},
                {"noise", static_cast<int32_t>(Wave::Noise)}});
    L.wave = static_cast<Wave>(wave);
    return true;
}

constexpr std::string_view kFreq = "freq";
// A frequency or a note name, or a chord of names.
bool readPitch(const DataNode& n, const NoteField& f, Note& L) {
    // Handles "freq" as well as "note", because the two exclude each other. With both given,
    // neither is used and the layer keeps its frequency.
    std::vector<float>& pitches = *L.pitches;
    if (n.has(kFreq) && n.has(f.key)) {
        n.issues().error(n.path(), "has both \"freq\" and \"note\"; give one");
    } else if (n.has(kFreq)) {
        float v = 0;
        if (readPositive(n, kFreq, v, Range{20, 20000})) pitches.push_back(v);
    } else if (n.has(f.key)) {
        DataNode note = n.child(f.key);
        float v = 0;
        if (note.isArray()) {
            if (note.size() == 0) n.issues().error(note.path(), "is an empty chord");
            // A bad name is reported and skipped, and the other notes of the chord are kept.
            for (size_t i = 0; i < note.size(); ++i)
                if (readNoteName(note.at(i), v)) pitches.push_back(v);
        } else if (readNoteName(note, v)) {
            pitches.push_back(v);
        }
    }
    // The first pitch stands for the whole chord when readTarget works out its ratio. For C4 and
    // E4 with "toNote" C5 the ratio is 2, and every note of the chord rises an octave.
    if (!pitches.empty()) L.freq = pitches[0];
    return true;
}

constexpr std::string_view kTo = "to", kToNote = "toNote";
// The pitch after the glide: in Hz, as a name, or in semitones.
bool readTarget(const DataNode& n, const NoteField& f, Note& L) {
    // Counts the keys that are present, since only one way of giving the target may be used. With
    // none of them the ratio stays as it was.
    int targets = int(n.has(kTo)) + int(n.has(kToNote)) + int(n.has(f.key));
    float target = 0;
    if (targets > 1) {
        n.issues().error(n.path(), "give one of \"to\", \"toNote\" and \"bend\"");
    } else if (n.has(kTo)) {
        if (readPositive(n, kTo, target, Range{20, 20000})) L.glideRatio = target / L.freq;
    } else if (n.has(kToNote)) {
        if (readNoteName(n.child(kToNote), target)) L.glideRatio = target / L.freq;
    } else if (n.read(f.key, target, f.range)) {
        // Twelve semitones double the frequency: a bend of 12 gives 2, and -12 gives 0.5. The
        // clamp holds the ratio between 1/256 and 256.
        L.glideRatio = std::exp2(std::clamp(target, -96.0f, 96.0f) / 12.0f);
    }
    return true;
}

bool readGlide(const DataNode& n, const NoteField& f, Note& L) {
    if (n.read(f.key, L.glide, f.range)) L.glide = std::max(L.glide, 0.0f);
    return true;
}

bool readDuration(const DataNode& n, const NoteField& f, Note& L) {
    // Remembers whether a duration was written. In a sequence, a layer without one gets its length
    // from the held beats in finishHeld.
    L.fixedDuration = n.read(f.key, L.duration, f.range);
    return true;
}

// An entry with only a key makes that key known while another entry reads it: readPitch takes
// "freq", and readTarget takes "to" and "toNote". "note" has to come before "bend", because the
// glide ratio divides by the frequency that readPitch sets.
constexpr NoteField kPitchFields[] = {
    {"wave", readWave},
    {kFreq},
    {"note", readPitch},
    {kTo},
    {kToNote},
    {"bend", readTarget, Range{-48, 48}},
    {"glide", readGlide, Range{0, 30}},
    {"transpose", &Note::transpose, Range{-48, 48}},
};
constexpr NoteField kStartFields[] = {{"start", &Note::start, Range{0, 60}}};
constexpr NoteField kSoundFields[] = {
    {"duration", readDuration, Range{0, 30}},
    {"volume", &Note::volume, Range{0, 2}},
    {"width", &Note::width, Range{0.05, 0.95}},
    {"envelope", object<&Note::env, readEnvelope, Note>},
    {"filter", object<&Note::filter, readFilter, Note>},
    {"vibrato", object<&Note::vibrato, readVibrato, Note>},
    {"fm", object<&Note::fm, readFm, Note>},
};
// A note of a recipe has a start; a layer of an instrument has none.
constexpr Fields<Note> kNoteTables[] = {kPitchFields, kStartFields, kSoundFields};
constexpr Fields<Note> kInstrumentTables[] = {kPitchFields, kSoundFields};

// A note of a recipe, or (instrument) a layer of a track's instrument, which has no start.
// Chord pitches go to `pitches`; without a pitch it stays empty.
void readLayer(const DataNode& n, Layer& L, std::vector<float>& pitches, bool instrument) {
    // Cleared before any early return, as callers reuse the vector and must not see the pitches of
    // the layer before.
    pitches.clear();
    if (!n.json()) {
        n.issues().error(n.path(), "is missing");
        return;
    }
    if (!n.expectObject()) return;
    Note note;
    // The layer's present values are the defaults for keys that are not given.
    static_cast<Layer&>(note) = L;
    note.pitches = &pitches;
    if (instrument)
        readFields(n, std::span<const Fields<Note>>(kInstrumentTables), note);
    else
        readFields(n, std::span<const Fields<Note>>(kNoteTables), note);
    // Copies back only the Layer part; the pointer to the pitches is left behind.
    L = note;

    // Whatever was written, render something finite.
    L.transpose = std::clamp(L.transpose, -96.0f, 96.0f);
    L.start = std::clamp(L.start, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.duration = std::clamp(L.duration, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.volume = std::clamp(L.volume, 0.0f, 100.0f);
    L.width = std::clamp(L.width, 0.01f, 0.99f);
}

// A recipe while it is read: the sequence's timing, then its tracks.
struct Reading : Recipe {
    float tempo = 120;
    int32_t beatsPerBar = 4, bars = 0;
    // False when "bars" is missing or invalid; the length then follows from the longest track.
    bool hasBars = false;
};
using ReadingField = Field<Reading>;

bool readBeatsPerBar(const DataNode& n, const ReadingField& f, Reading& r) {
    if (n.read(f.key, r.beatsPerBar, f.range) && r.beatsPerBar < 1) {
        n.issues().error(n.child(f.key).path(), "must be at least 1");
        // Put back to 4 because readSequence divides by the beats of a bar.
        r.beatsPerBar = 4;
    }
    return true;
}

bool readBars(const DataNode& n, const ReadingField& f, Reading& r) {
    r.hasBars = n.read(f.key, r.bars, f.range);
    if (r.hasBars && r.bars < 1) {
        n.issues().error(n.child(f.key).path(), "must be at least 1");
        // A bad count is treated like a missing one after it is reported.
        r.hasBars = false;
    }
    return true;
}

constexpr std::string_view kTracks = "tracks", kNotes = "notes", kInstrument = "instrument";
constexpr ReadingField kSequenceFields[] = {
    {"tempo", positive<&Reading::tempo>, Range{30, 300}},
    {"beatsPerBar", readBeatsPerBar, Range{1, 16}},
    {"bars", readBars, Range{1, 64}},
    {kTracks},
};

// One entry of "tracks" before it becomes layers. step is the number of beats a token takes, and
// gate is the part of the held time that a note sounds.
struct Track {
    std::string name;
    float step = 1, volume = 1, gate = 1;
};
// A track with a bad step is left out.
bool readStep(const DataNode& n, const Field<Track>& f, Track& t) {
    // A missing step is fine and leaves the default of 1. Only a step that is present and bad
    // returns false, on which readSequence skips the track.
    return !n.has(f.key) || readPositive(n, f.key, t.step, f.range);
}
constexpr Field<Track> kTrackFields[] = {
    {"name", &Track::name},
    {kInstrument},
    {"step", readStep, Range{0.0625, 16}},
};
// Kept apart from the table above, so that a track with a bad step is dropped before its volume
// and gate are read.
constexpr Field<Track> kTrackMixFields[] = {
    {"volume", &Track::volume, Range{0, 2}},
    {"gate", &Track::gate, Range{0.05, 1}},
    {kNotes},
};

// Places the tracks on a common time line that starts at 0 and appends their notes to r.layers.
// Without an array of tracks, or with too many notes, it returns before hasSequence is set.
void readSequence(const DataNode& n, Reading& r) {
    readEach(n, Fields<Reading>(kSequenceFields), r);
    const bool hasBars = r.hasBars;
    // Seconds per beat: a tempo of 120 gives 0.5. The lower limit keeps the division finite.
    const double beat = 60.0 / std::max(r.tempo, 1.0f);
    const double barBeats = r.beatsPerBar;
    const double endBeats = hasBars ? r.bars * barBeats : 0;

    DataNode tracks = n.child(kTracks);
    if (!tracks.expectArray()) return;
    // Layers before this index come from "notes" and are exempt from the cut at the end.
    const size_t firstLayer = r.layers.size();
    double longest = 0;
    std::vector<float> pitches;
    for (size_t t = 0; t < tracks.size(); ++t) {
        DataNode track = tracks.at(t);
        if (!track.expectObject()) continue;
        allowFields(track, {Fields<Track>(kTrackFields), Fields<Track>(kTrackMixFields)});
        Track tv;
        if (!readEach(track, Fields<Track>(kTrackFields), tv)) continue;
        readEach(track, Fields<Track>(kTrackMixFields), tv);
        const float step = tv.step;
        const float volume = std::clamp(tv.volume, 0.0f, 100.0f);
        const float gate = std::clamp(tv.gate, 0.01f, 16.0f);

        std::vector<Layer> voice;
        DataNode instrument = track.child(kInstrument);
        auto readVoiceLayer = [&](const DataNode& ln) {
            Layer L;
            readLayer(ln, L, pitches, true);
            // Starts above the indexes readNotes gives out, which stay below kMaxLayers, and sets
            // aside 256 for each track: layer 2 of track 1 gets kMaxLayers + 258.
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
            // Also taken when the instrument is missing; readLayer then reports it, and a default
            // layer is used.
            readVoiceLayer(instrument);
        }

        DataNode notesNode = track.child(kNotes);
        std::string text;
        if (!notesNode.json()) {
            track.issues().error(notesNode.path(), "is missing");
            continue;
        }
        if (!notesNode.get(text)) continue;

        std::string_view rest = text, token;
        int tokenNo = 0;
        double pos = 0;  // beats
        // The layers of the last note or chord, as a range of indexes into r.layers. Pointers
        // would break when the vector grows.
        size_t heldFrom = 0, heldCount = 0;
        double heldBeats = 0;
        // A note's length is known only once something other than "-" or "|" follows. At tempo 120
        // with step 0.5 and gate 0.8, "C4 - -" holds 1.5 beats, or 0.75 seconds, and sounds for
        // 0.6. Layers with a duration of their own keep it.
        auto finishHeld = [&] {
            for (size_t k = heldFrom; k < heldFrom + heldCount; ++k)
                if (!r.layers[k].fixedDuration)
                    r.layers[k].duration = static_cast<float>(heldBeats * beat * gate);
            heldCount = 0;
        };
        auto tokenName = [&] {
            return "token " + std::to_string(tokenNo) + " \"" + std::string(token) + "\"";
        };
        // Tokens are split at white space, as a stream would split them.
        auto nextToken = [&] {
            // The range from tab to carriage return also covers line feed, vertical tab and form
            // feed.
            auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
            size_t from = 0;
            while (from < rest.size() && space(rest[from])) ++from;
            size_t to = from;
            while (to < rest.size() && !space(rest[to])) ++to;
            token = rest.substr(from, to - from);
            rest.remove_prefix(to);
            return !token.empty();
        };
        while (nextToken()) {
            ++tokenNo;
            // A bar line takes no time and does not end the held note, so in "C4 | -" the note
            // sounds on across the bar.
            if (token == "|") {
                double inBar = std::fmod(pos, barBeats);
                // Both ends are tested because adding steps can round either way: a position just
                // below a whole bar leaves almost barBeats, one just above leaves almost 0.
                if (inBar > 1e-6 && barBeats - inBar > 1e-6) {
                    track.issues().warning(notesNode.path(), tokenName() + ": the bar line falls " +
                                                                 formatNumber(inBar) +
                                                                 " beats into a bar");
                }
                continue;
            }
            if (token == "-") {
                if (heldCount)
                    heldBeats += step;
                else
                    track.issues().warning(notesNode.path(), tokenName() + " holds no note");
                // The step passes even when nothing is held, which keeps later notes in time.
                pos += step;
                continue;
            }
            // Must run before the new token changes heldFrom. It also means that a "-" after a
            // rest holds no note.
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
                // Splits at each plus sign: "C4+E4" gives "C4", then "E4" from position 3. A plus
                // at the end leaves an empty name, which noteFrequency refuses, and one bad part
                // makes the whole token invalid.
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
                // A bad token still takes its step, so the notes after it keep their places.
                pos += step;
                continue;
            }
            heldFrom = r.layers.size();
            heldBeats = step;
            const float start = static_cast<float>(pos * beat);
            if (hit) {
                // "X" plays at the full track volume and "x" at 0.6 of it. Both keep the
                // instrument's own pitch.
                const float accent = token == "X" ? 1.0f : 0.6f;
                // Works on copies, so the volume of one hit does not carry over to the next.
                for (Layer L : voice) {
                    L.start = start;
                    L.volume *= volume * accent;
                    r.layers.push_back(L);
                }
            } else {
                // Each pitch gets the whole instrument: a chord of three notes on two layers adds
                // six layers. A glide is stored as a ratio, so it follows the new frequency.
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
            // Checked after each token, so the list can exceed the limit by no more than one
            // token's layers before reading stops.
            if (r.layers.size() > kMaxLayers) {
                n.issues().error(n.path(),
                                 "has more than " + std::to_string(kMaxLayers) + " notes");
                return;
            }
        }
        // The last note has no following token to end it.
        finishHeld();
        if (hasBars && pos > endBeats + 1e-6) {
            track.issues().warning(notesNode.path(),
                                   "runs " + formatNumber(pos - endBeats) +
                                       " beats past the last bar; those notes are cut");
        }
        longest = std::max(longest, pos);
    }
    // Without "bars" the length is rounded up to whole bars: 9 beats in bars of 4 give 12. The
    // small subtraction keeps a rounding error just above 8 from adding a third bar.
    const double totalBeats = hasBars ? endBeats : std::ceil(longest / barBeats - 1e-9) * barBeats;
    r.hasSequence = true;
    r.sequenceSeconds = totalBeats * beat;
    // Notes past the last bar would wrap into the loop's start or stretch a sound: cut them.
    const double end = r.sequenceSeconds - 1e-6;
    // The search starts at firstLayer, so only notes from the tracks can be removed.
    auto cut = std::remove_if(r.layers.begin() + static_cast<std::ptrdiff_t>(firstLayer),
                              r.layers.end(), [&](const Layer& L) { return L.start >= end; });
    r.layers.erase(cut, r.layers.end());
}

constexpr Field<Echo> kEchoFields[] = {
    {"delay", &Echo::delay, Range{0.01, 2}},
    {"feedback", &Echo::feedback, Range{0, 0.9}},
    {"mix", &Echo::mix, Range{0, 1}},
};

void readEcho(const DataNode& e, Echo& echo) {
    if (!e.expectObject()) return;
    readFields(e, kEchoFields, echo);
    echo.delay = std::clamp(echo.delay, 0.0f, 10.0f);
    // Held below 1, so that each repeat is weaker than the one before and the echo dies away.
    echo.feedback = std::clamp(echo.feedback, 0.0f, 0.95f);
    echo.mix = std::clamp(echo.mix, 0.0f, 4.0f);
}

bool readRate(const DataNode& n, const ReadingField& f, Reading& r) {
    // Only the two accepted rates reach r.rate; after any other number the earlier rate stays.
    int32_t rate = r.rate;
    if (n.read(f.key, rate)) {
        if (rate == 44100 || rate == 22050)
            r.rate = rate;
        else
            n.issues().error(n.child(f.key).path(), "expected 44100 or 22050");
    }
    return true;
}

// False when there are too many to read the rest.
bool readNotes(const DataNode& n, const ReadingField& f, Reading& r) {
    DataNode notes = n.child(f.key);
    std::vector<float> pitches;
    if (notes.expectArray()) {
        // Tested before the loop, so an oversized array is refused without reading its notes.
        if (notes.size() > kMaxLayers) {
            n.issues().error(notes.path(),
                             "has more than " + std::to_string(kMaxLayers) + " notes");
            return false;
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            Layer L;
            readLayer(notes.at(i), L, pitches, false);
            // The notes of one chord share this index, as they are copies of the same layer.
            L.layerIndex = i;
            // A note without a pitch, such as noise, still makes one layer at its default
            // frequency.
            if (pitches.empty()) r.layers.push_back(L);
            for (float p : pitches) {
                L.freq = p;
                r.layers.push_back(L);
            }
        }
    }
    // Tested again because chords multiply: one entry with four names adds four layers.
    if (r.layers.size() > kMaxLayers) {
        n.issues().error(notes.path(), "has more than " + std::to_string(kMaxLayers) +
                                           " notes, counting those of chords");
        return false;
    }
    return true;
}

constexpr ReadingField kClipFields[] = {
    {"rate", readRate},
    {"peak", &Reading::peak, Range{-30, 0}},
    {"length", positive<&Reading::length, Reading>, Range{0.01, 60}},
    {"loop", &Reading::loop},
    {"echo", object<&Reading::echo, readEcho, Reading>},
    {kNotes, readNotes},
};

}  // namespace

bool readRecipe(const DataNode& n, Recipe& r) {
    // The issues may already hold errors from other data, so only an increase counts against this
    // recipe. Warnings do not.
    const size_t errorsBefore = n.issues().errors.size();
    if (!n.expectObject()) return false;
    // Both tables go in one call, because each one alone would not know the other's keys.
    allowFields(n, {Fields<Reading>(kClipFields), Fields<Reading>(kSequenceFields)});
    Reading reading;
    // The values passed in r serve as defaults. They are moved out here and moved back at the end,
    // also when the result is false; only a node that is not an object leaves r untouched.
    static_cast<Recipe&>(reading) = std::move(r);
    const bool notesRead = readEach(n, Fields<Reading>(kClipFields), reading);
    reading.peak = std::clamp(reading.peak, -100.0f, 0.0f);
    if (notesRead) {
        // Runs after the general fields, so layers from "notes" come first. A recipe may have both
        // keys, but needs at least one.
        if (n.has(kTracks))
            readSequence(n, reading);
        else if (!n.has(kNotes))
            n.issues().error(n.path(), "needs \"notes\" or \"tracks\"");
    }
    r = std::move(static_cast<Recipe&>(reading));
    return notesRead && n.issues().errors.size() == errorsBefore;
}

// Lists the keys of each kind of object under its path, taken from the tables the readers use. A
// key added to a table appears here by itself; a new table has to be added by hand.
std::vector<TableKeys> tables() {
    auto keys = [](std::string_view where, auto... t) {
        return TableKeys{where, keysOf({decltype(t)(t)...})};
    };
    return {
        keys("Clips.*", Fields<Reading>(kClipFields), Fields<Reading>(kSequenceFields)),
        keys("Clips.*.echo", Fields<Echo>(kEchoFields)),
        keys("Clips.*.notes[]", Fields<Note>(kPitchFields), Fields<Note>(kStartFields),
             Fields<Note>(kSoundFields)),
        keys("Clips.*.tracks[].instrument", Fields<Note>(kPitchFields), Fields<Note>(kSoundFields)),
        keys("Clips.*.notes[].envelope", Fields<Envelope>(kEnvelopeFields)),
        keys("Clips.*.notes[].filter", Fields<Filter>(kFilterFields)),
        keys("Clips.*.notes[].vibrato", Fields<Vibrato>(kVibratoFields)),
        keys("Clips.*.notes[].fm", Fields<Fm>(kFmFields)),
        keys("Clips.*.tracks[]", Fields<Track>(kTrackFields), Fields<Track>(kTrackMixFields)),
    };
}

}  // namespace clip_recipe

// Reads a letter in either case, an optional "#" or "b", an optional minus sign and one octave
// digit, and refuses anything else. Octaves run from -1 to 9.
std::optional<float> noteFrequency(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    // Counted from C, where an octave starts, so A is 9 and B is 11.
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
    // Exactly one character must be left. The length is tested first, so a name like "C#" is
    // refused before anything is read past its end.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    if (octave > 9 || octave < -1) return std::nullopt;
    // A4 gives 5 * 12 + 9 = 69 and so 440 Hz; C5 gives 72, about 523.25 Hz. A flat may cross the
    // octave: Cb4 gives 59, the same as B3.
    int midi = (octave + 1) * 12 + semitone;
    return 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
}

}  // namespace platform
