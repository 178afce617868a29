// Ringshot's entry point.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "app/bot/BotCli.h"
#include "app/headless/CliNumbers.h"
#include "app/headless/HeadlessCli.h"
#include "platform/language.h"
#ifdef RINGSHOT_HAS_DESKTOP
#include "app/desktop/DesktopGame.h"
#endif

namespace {

const char* kHelp = R"(usage: ringshot [OPTION]...

Without options the game opens in a window (mouse: press, pull, release; Escape: back).

  --help                 show this text
  --lang CODE            show the words of this language (en, tr, ...; default: the one
                         LC_ALL, LC_MESSAGES or LANG names; English when there are none)
  --stats                with the window: print frame-time figures, draw calls and heap
                         allocations per frame every 5 s, each slow frame (with the game's
                         and the drawing's share), and the whole run's when the game quits
  --daily DATE           play the daily run of DATE (YYYY-MM-DD) at once, in the window or
                         --headless; the start screen's Daily entry then plays that day too
  --screenshot FILE.png  run the headless commands of --script FILE (if given), then
      --after SECONDS    SECONDS more, and render that frame offscreen to FILE.png at the
      --script FILE      --screen size (needs a display, or Xvfb)
  --validate FILE        check a designer data file: print the step validation's and the
                         palette check's lines ("error: ..." / "warning: ...") and exit with
                         1 if the game would quit, 2 if the file cannot be loaded, else 0
  --headless             run without a screen, reading commands from standard input
      --data FILE        designer data holding some sections (the rest are shipped)
      --settings FILE    keep settings in FILE (created if missing; default: in memory)
      --seed N           seed the random generator (default: from entropy)
      --screen WxH       screen size in pixels (default 1080x1920; each side 1 to 16384,
                         from 1:3 tall to 3:1 wide)
      --offline          start with no network
      --trace            print what the game does to the outside world as it happens
      --replay FILE      play the commands of FILE (a recorded stream), then standard input
                         (not with --screenshot, which plays --script FILE)
  --start-score N        start the run at the level a score of N leads to (window,
                         --headless and --screenshot)
  --bot RUNS             the level designer's workbench: RUNS runs of each skill played by
                         the bot on every core, a summary, and with --report a report
                         (at most 200000 runs in all, RUNS times the skills)
      --skill S[,S...]   strong, beginner or a number from 0 to 1, each once (default
                         beginner,strong)
      --data FILE        designer data to play (the rest are shipped)
      --seed N           run i plays seed N + i (default 1)
      --levels MAX       a run ends after scoring MAX levels (default 1000)
      --throws N         a run ends after N throws (default 100000); it also ends at a
                         level that 10 throws there have not scored (counted as stuck)
      --start-score N    every run starts at the level a score of N leads to
      --report DIR       write DIR/index.html (plots), report.json, CSV files, replays
      --jobs N           processes at once (default: one per core)
      --hang SECONDS     each throw of a worker may take SECONDS (default 60): a worker
                         silent longer is killed and its run reported as hung, with its seed

Headless commands, one a line ('#' starts a comment); points are world units:
  run SECONDS | frames N | press X Y | move X Y | release | drag X1 Y1 X2 Y2 [SECONDS]
  key back | click HANDLER | network on|off | ads fill on|off | ads show-fail on|off
  ads late-reward on|off | ad reward | ad close | state | quit
Numbers (of commands and options) are plain decimals: no spaces, '+', hex or "inf"; a line of
commands is at most 4096 bytes, a --replay or --script file at most 64 MiB.
See docs/headless.md.
)";

// The game is laid out for phones held upright; from 1:3 to 3:1 every ring fits between the
// walls with room to spare and every collider stays far inside the physics' limits.
constexpr int kMaxScreenSide = 16384;
constexpr int kMaxScreenStretch = 3;
constexpr uint64_t kMaxSeed = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kMaxStartScore = 1000000000;
constexpr double kMaxAfter = 35791394;  // what one headless `run` takes

// A whole number of 1 to 5 digits and nothing else (no sign, space or exponent).
bool side(std::string_view text, int& out) {
    if (text.empty() || text.size() > 5) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// "WxH". Returns an empty string, or why the screen is refused.
std::string parseScreen(std::string_view s, platform::Vec2& out) {
    const size_t x = s.find_first_of("xX");
    int w = 0, h = 0;
    // All digits but too many (4294967297) is a size out of range, not a malformed one.
    auto digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (x == std::string_view::npos || !digits(s.substr(0, x)) || !digits(s.substr(x + 1)))
        return "--screen needs WxH, two whole numbers of pixels (1080x1920)";
    const std::string shown(s);
    if (!side(s.substr(0, x), w) || !side(s.substr(x + 1), h) || w < 1 || h < 1 ||
        w > kMaxScreenSide || h > kMaxScreenSide)
        return "--screen " + shown + ": each side must be 1 to " + std::to_string(kMaxScreenSide) +
               " pixels";
    if (int64_t(w) * kMaxScreenStretch < h || int64_t(h) * kMaxScreenStretch < w)
        return "--screen " + shown + ": " + std::to_string(w) + ":" + std::to_string(h) +
               " is outside the shapes the game lays out, 1:" + std::to_string(kMaxScreenStretch) +
               " (tall) to " + std::to_string(kMaxScreenStretch) + ":1 (wide)";
    out = {static_cast<float>(w), static_cast<float>(h)};
    return {};
}

int fail(const std::string& message) {
    std::cerr << "ringshot: " << message << "\n(see ringshot --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--bot") || !std::strcmp(argv[i], "--bot-worker"))
            return ringshot::bot::botMain(argc, argv);
    ringshot::HeadlessOptions headless;
    bool runHeadless = false, headlessFlag = false, stats = false;
    std::string screenshotFile, scriptFile;
    double after = 0;
    std::string language = platform::posixLanguage();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--validate") {
            const char* f = value("--validate");
            if (!f) return fail("--validate needs a FILE");
            return ringshot::runValidate(f, std::cout, std::cerr);
        } else if (a == "--headless") {
            runHeadless = true;
            headlessFlag = true;
        } else if (a == "--data") {
            const char* f = value("--data");
            if (!f) return fail("--data needs a FILE");
            headless.dataFile = f;
        } else if (a == "--settings") {
            const char* f = value("--settings");
            if (!f) return fail("--settings needs a FILE");
            headless.settingsFile = f;
        } else if (a == "--seed") {
            const char* n = value("--seed");
            auto seed = n ? ringshot::parseWhole(n, 0, kMaxSeed) : std::nullopt;
            if (!seed) return fail("--seed needs " + ringshot::wholeRange(0, kMaxSeed));
            headless.seed = *seed;
        } else if (a == "--daily") {
            const char* d = value("--daily");
            if (!d) return fail("--daily needs a DATE (YYYY-MM-DD)");
            std::string why;
            headless.daily = daily::parseDate(d, &why);
            if (!headless.daily) return fail("--daily: " + why);
        } else if (a == "--screen") {
            const char* s = value("--screen");
            if (!s) return fail("--screen needs WxH");
            if (std::string why = parseScreen(s, headless.screen); !why.empty()) return fail(why);
        } else if (a == "--start-score") {
            const char* n = value("--start-score");
            auto score = n ? ringshot::parseWhole(n, 0, kMaxStartScore) : std::nullopt;
            if (!score)
                return fail("--start-score needs a score, " +
                            ringshot::wholeRange(0, kMaxStartScore));
            headless.startScore = static_cast<int>(*score);
        } else if (a == "--replay") {
            const char* f = value("--replay");
            if (!f) return fail("--replay needs a FILE");
            headless.replayFile = f;
            runHeadless = true;
        } else if (a == "--offline") {
            headless.offline = true;
        } else if (a == "--trace") {
            headless.trace = true;
        } else if (a == "--lang") {
            const char* code = value("--lang");
            if (!code || platform::normaliseLanguageTag(code).empty())
                return fail("--lang needs a language code (en, tr, pt-BR, ...)");
            language = code;
        } else if (a == "--stats") {
            stats = true;
        } else if (a == "--screenshot") {
            const char* f = value("--screenshot");
            if (!f) return fail("--screenshot needs a FILE.png");
            screenshotFile = f;
        } else if (a == "--script") {
            const char* f = value("--script");
            if (!f) return fail("--script needs a FILE");
            scriptFile = f;
        } else if (a == "--after") {
            const char* n = value("--after");
            auto secs = n ? ringshot::parseDecimal(n, 0, kMaxAfter) : std::nullopt;
            if (!secs)
                return fail("--after needs SECONDS, " + ringshot::decimalRange(0, kMaxAfter));
            after = *secs;
        } else {
            return fail("unknown option " + a);
        }
    }
    headless.languages = {language};
    // A screenshot plays its own commands (--script); standard input and a replay are the
    // headless game's, which draws nothing.
    if (!screenshotFile.empty() && (headlessFlag || !headless.replayFile.empty()))
        return fail(std::string("--screenshot takes its commands from --script FILE, not ") +
                    (headlessFlag ? "--headless" : "--replay"));
    if (runHeadless) return ringshot::runHeadless(headless, std::cin, std::cout, std::cerr);
#ifdef RINGSHOT_HAS_DESKTOP
    if (!screenshotFile.empty())
        return ringshot::screenshot(headless, screenshotFile, after, scriptFile, std::cout,
                                    std::cerr);
    ringshot::DesktopGameOptions desktop;
    desktop.dataFile = headless.dataFile;
    desktop.settingsFile = headless.settingsFile;
    desktop.stats = stats;
    desktop.startScore = headless.startScore;
    desktop.languages = headless.languages;
    desktop.daily = headless.daily;
    return ringshot::playDesktop(desktop, std::cerr);
#else
    (void)stats;
    if (!screenshotFile.empty()) return fail("this build has no renderer for --screenshot");
    std::cerr << "ringshot: this build has no window; try --headless or --help\n";
    return 0;
#endif
}
