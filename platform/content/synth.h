#pragma once
// Sound clips synthesised at start-up from short recipes, so the game ships no audio files.
//
// The "Clips" section maps a clip name to a recipe. A recipe is a list of notes, a sequence of
// tracks (music), or both:
//
//   "goal3": {
//     "rate": 44100,                      // 44100 (default) or 22050
//     "peak": -1,                         // loudest sample in dBFS after normalising
//     "length": 0.8,                      // seconds; default: until the last note has faded
//     "loop": false,                      // loops join their end to their start
//     "echo": {"delay": 0.12, "feedback": 0.3, "mix": 0.4},
//     "notes": [
//       {"wave": "sine", "note": "G5", "start": 0, "duration": 0.1, "volume": 1,
//        "envelope": {"attack": 0.002, "decay": 0.3, "sustain": 0, "release": 0.2},
//        "fm": {"ratio": 2, "index": 1.5, "indexTo": 0}}
//     ]
//   }
//
// A note:
//   wave      sine, triangle, square, saw or noise
//   freq      Hz, or "note": "C#5" (a name or a list of names: a chord)
//   to / toNote / bend
//             pitch reached after "glide" seconds (default: the duration), bend in semitones
//   transpose semitones added to the pitch (fractions detune)
//   start, duration
//             seconds; the release follows the duration
//   volume    linear, 1 by default
//   width     pulse width of a square, 0.5 by default
//   envelope  attack (linear), decay and release (exponential), sustain level 0..1
//   filter    {"type": "lowpass" | "highpass" | "bandpass", "cutoff": Hz, "cutoffTo": Hz,
//              "resonance": 0.7, "poles": 2}; cutoffTo sweeps over the note; one pole has no
//              resonance and no band pass
//   vibrato   {"rate": Hz, "depth": cents, "delay": seconds}
//   fm        {"ratio": modulator / carrier, "index": radians, "indexTo": radians}
//
// A sequence:
//   "tempo": 96, "beatsPerBar": 4, "bars": 8,
//   "tracks": [{"instrument": {...a note...} or [layers], "step": 0.5, "volume": 0.6,
//               "gate": 1, "notes": "E5 - G5 . | C4+E4+G4 - - - | x . X ."}]
//   A token lasts `step` beats: a note name, a chord joined by "+", "-" holds the previous
//   note, "." is a rest, "x" / "X" (accent) plays the instrument at its own pitch (drums);
//   "|" marks a bar and is checked. A pitched token moves the instrument's whole pitch so its
//   freq lands on the token. Tails of notes past the end of a loop wrap to its start.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/data.h"

namespace platform {

// Builds every clip of the section and stores it in `assets` under its name. A clip with an
// error is left out; returns false when any had one.
bool synthesizeClips(const nlohmann::json& clipsSection, Assets& assets, DataIssues& issues,
                     const std::string& where = "Clips");

// The same checks without making the samples, for a run that plays nothing: every fault
// found before a clip renders (all but a silent clip's warning and a render to non-finite
// samples). `made` gets the names of the clips that would be made.
bool checkClips(const nlohmann::json& clipsSection, DataIssues& issues,
                std::vector<std::string>& made, const std::string& where = "Clips");

// One clip from its recipe; `where` is the recipe's place ("Clips.goal3").
std::optional<AudioClip> synthesizeClip(const std::string& name, const nlohmann::json& recipe,
                                        DataIssues& issues, const std::string& where);

// "A4" is 440 Hz; sharps "#" and flats "b", octaves -1 to 9.
std::optional<float> noteFrequency(std::string_view name);

}  // namespace platform
