/*
 * Runs the engine without a window and keeps its outward effects as TraceEvents, which formatTrace
 * turns into one text line apiece. The HeadlessRuntime constructor stacks the settings layers,
 * hands the engine pointers to the runtime's own members and routes both logs into collectLog. The
 * caller then scripts input through the pointer and back-key calls and steps frames, while the
 * services report to a shared recorder that stores events and passes them to a live callback.
 * Teardown closes that recorder before the engine goes.
 */
#include "platform/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/replay.h"

namespace platform {

// ---- trace lines ----

namespace {

// Escaping the backslash itself keeps names distinct: a line break becomes \n, while a name that
// already holds a backslash and an n becomes \\n. Bytes outside the five cases pass through
// unchanged, so UTF-8 text survives.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    out += '"';
}

// Up to three decimals, no trailing zeros: 0.35, 1, 0.125.
std::string decimal(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    // The trimming needs a point to stop at: 0.35 prints as 0.350 and loses one zero, 1 prints as
    // 1.000 and ends as 1. Text without a point, such as inf, is left alone.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0004 prints as -0.000, which the trimming turns into -0.
    if (s == "-0") s = "0";
    return s;
}

// Halves round away from zero, so 2.5 gives 3.
std::string integer(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::llround(v)));
    return buffer;
}

}  // namespace

// What value and detail hold depends on the kind; detail is written bare for vibrations and ads
// but quoted for a share. A new kind needs its own case: with no default, its line would end after
// the prefix.
std::string formatTrace(const TraceEvent& e) {
    using K = TraceEvent::Kind;
    std::string out = "trace: ";
    switch (e.kind) {
        case K::Trigger:
            out += "trigger ";
            appendQuoted(out, e.name);
            break;
        case K::Bool:
            out += "bool ";
            appendQuoted(out, e.name);
            out += e.value != 0 ? " true" : " false";
            break;
        case K::AudioStart:
            out += "audio start ";
            appendQuoted(out, e.name);
            break;
        case K::AudioStop:
            out += "audio stop ";
            appendQuoted(out, e.name);
            break;
        case K::AudioVolume:
            out += "audio volume ";
            appendQuoted(out, e.name);
            out += ' ';
            out += decimal(e.value);
            break;
        case K::Vibrate:
            out += "vibrate ";
            out += e.detail;
            out += ' ';
            out += integer(e.value);
            break;
        case K::OpenUrl:
            out += "open ";
            appendQuoted(out, e.name);
            break;
        case K::Share:
            out += "share ";
            appendQuoted(out, e.name);
            out += ' ';
            appendQuoted(out, e.detail);
            break;
        case K::Quit:
            out += "quit";
            break;
        case K::Text:
            out += "text ";
            appendQuoted(out, e.name);
            break;
        case K::AdRequest:
            out += "ad request ";
            out += e.detail;
            out += ' ';
            appendQuoted(out, e.name);
            break;
        case K::AdShow:
            out += "ad show ";
            out += e.detail;
            break;
        case K::SettingsSet:
            out += "settings set ";
            appendQuoted(out, e.name);
            out += ' ';
            out += integer(e.value);
            break;
        case K::SettingsSave:
            out += "settings save";
            break;
    }
    return out;
}

// ---- services ----

void RecordingVibrator::vibrate(std::span<const int64_t> pattern, int repeat) {
    std::string joined;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i) joined += ',';
        joined += std::to_string(pattern[i]);
    }
    // The repeat count travels as a double, which holds an int exactly.
    recorder_->record({TraceEvent::Kind::Vibrate, {}, std::move(joined), double(repeat)});
}

// As a desktop's clipboard: the line is taken (and traced).
ShareOutcome HeadlessAppHost::share(std::string_view, std::string_view) {
    return ShareOutcome::Copied;
}

bool HeadlessAppHost::openUrl(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

// ---- runtime ----

void HeadlessRuntime::TraceRecorder::record(const TraceEvent& event) {
    if (closed) return;
    // Stored before the callback runs, so a callback that reads events() finds this event last.
    events.push_back(event);
    if (live) live(event);
}

HeadlessRuntime::HeadlessRuntime() : HeadlessRuntime(Options{}) {}

HeadlessRuntime::HeadlessRuntime(Options options) : options_(std::move(options)) {
    // Written as a negation so that NaN is replaced too, along with zero and negatives; runSeconds
    // divides by this value.
    if (!(options_.frameTime > 0)) options_.frameTime = 1.0f / 60;
    frameTicks_ = exactFrameTicks(options_.frameTime);
    recorder_.events.reserve(1024);
    storeLog_.setSink([this](LogLevel level, std::string_view text) { collectLog(level, text); });
    if (options_.settingsFile.empty())
        store_ = std::make_unique<MemorySettingsStore>();
    else
        store_ = std::make_unique<FileSettingsStore>(options_.settingsFile, storeLog_);
    // Written to the bare store, beneath the recording layer, so these starting values leave no
    // trace events.
    for (const ReplaySetting& s : options_.settings) store_->setInt(s.key, s.value);
    settings_ = std::make_unique<RecordingSettingsStore>(*store_, recorder_);
    snapshot_ = std::make_unique<SettingsSnapshot>(*settings_);
    ads_.setRecorder(&recorder_);

    // These are raw pointers to members of this runtime, which therefore have to outlive the
    // engine.
    EngineServices services;
    services.settings = snapshot_.get();
    services.app = &app_;
    services.audio = &audio_;
    services.ads = &ads_;
    services.vibrator = &vibrator_;
    services.recorder = &recorder_;
    engine_ = std::make_unique<Engine>(std::move(services));
    engine_->log().setSink(
        [this](LogLevel level, std::string_view text) { collectLog(level, text); });
    // Tests whether a seed was given, not its value, so 0 is a usable seed.
    if (options_.seed) engine_->random().seed(*options_.seed);
    engine_->setScreenSize(options_.screen);
}

HeadlessRuntime::~HeadlessRuntime() {
    // Closing comes first so that events recorded while the engine is destroyed are dropped. Log
    // lines from teardown are still stored, but no longer reach a callback whose captures may be
    // gone.
    recorder_.closed = true;
    logCallback_ = nullptr;
    engine_.reset();
}

void HeadlessRuntime::collectLog(LogLevel level, std::string_view text) {
    logLines_.push_back({level, std::string(text)});
    if (logCallback_) logCallback_(level, text);
}

// Replaces the earlier callback, and each new one is given the whole history again. An empty
// callback just stops delivery; collectLog goes on storing lines.
void HeadlessRuntime::onLog(std::function<void(LogLevel, std::string_view)> callback) {
    logCallback_ = std::move(callback);
    if (logCallback_)
        for (const LogLine& line : logLines_) logCallback_(line.level, line.text);
}

void HeadlessRuntime::frame() {
    // Zero ticks means the frame time is not a whole number of them, so the engine is stepped in
    // seconds instead.
    if (frameTicks_)
        engine_->frameTicks(frameTicks_);
    else
        engine_->frame(options_.frameTime);
}

void HeadlessRuntime::runFrames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Part of a frame counts as a whole one: 0.11 s at 1/60 s is 6.6 frames, so 7 run. Zero, negative
// and NaN durations run none.
void HeadlessRuntime::runSeconds(double seconds) {
    if (!(seconds > 0)) return;
    // A hair of slack so 1 s at 1/60 s is 60 frames despite float rounding.
    double frames = std::ceil(seconds / double(options_.frameTime) - 1e-4);
    // Capped while still a double, because converting a value beyond int's range is undefined.
    runFrames(static_cast<int>(std::min(frames, double(std::numeric_limits<int>::max()))));
}

void HeadlessRuntime::pointerDown(Vec2 screen) { engine_->input().pointerPress(screen); }

void HeadlessRuntime::pointerMove(Vec2 screen) { engine_->input().pointerMove(screen); }

void HeadlessRuntime::pointerUp() {
    // Releases at the last known position, so a script that wants to let go elsewhere calls
    // pointerMove first.
    Input& in = engine_->input();
    in.pointerRelease(in.pointerPosition());
}

void HeadlessRuntime::backKey() { engine_->input().pressBackKey(); }

}  // namespace platform
