/*
 * Turns the arguments into a CommandLine, or into a sentence saying why they are refused; an empty
 * string means they were accepted. parseCommandLine looks up each name in kOptions, takes its
 * value through small lambdas that advance the loop index, and checks that value on the spot.
 * Rules that involve several options wait until the loop is done, so the order of the options does
 * not matter to them. File names, folders and skills are kept as text, neither opened nor
 * interpreted here. A refusal can leave the CommandLine partly filled.
 */
#include "scene/headless/CommandLine.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/language.h"
#include "scene/headless/CliNumbers.h"

namespace ringshot {

namespace {

// The limits and defaults in this text are written by hand, so a change to a constant below, such
// as kMaxScreenSide, has to be repeated here. A closing parenthesis followed directly by a double
// quote would end the raw string early.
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
  --record FILE          with the window or --headless: write the run's replay to FILE when
                         it ends (the text form, safe in an address, when FILE ends in .txt)
  --replay-file FILE     play a replay (either form) in the window
      --verify           play it without a screen instead and print its end as JSON: exit 0
                         when it ends as recorded, 1 when it ends otherwise, 2 when it cannot
                         be read or was recorded on other data (see docs/replay.md)
  --start-score N        start the run at the level a score of N leads to (window,
                         --headless and --screenshot)
  --bot RUNS             the level designer's workbench: RUNS runs of each skill played by
                         the bot on every core, a summary, and with --report a report
                         (at most 200000 runs in all, RUNS times the skills)
      --skill S[,S...]   novice, beginner, strong or a number from 0 (novice) to 1
                         (strong), each once (default beginner,strong)
      --data FILE        designer data to play (the rest are shipped)
      --seed N           run i plays seed N + i (default 1)
      --levels MAX       a run ends after scoring MAX levels (default 1000)
      --throws N         a run ends after N throws (default 100000); it also ends at a
                         level that 10 throws there have not scored (counted as stuck)
      --start-score N    every run starts at the level a score of N leads to
      --report DIR       write DIR/index.html (plots), report.json, CSV files, replays
      --replays DIR      write each run's replay to DIR/SKILL-SEED.rsr (the folder must be
                         there), for --replay-file FILE --verify
  --runs DIR             play every replay in DIR (recorded runs) into the summary and the
                         report, as "players" beside the bot's skills (--bot RUNS optional)
      --plot-step STEP   the step whose throws the report plots (its name, or N for
                         LevelDesigner.steps[N]; default: the one with most misses)
      --compare OLD_DIR  the report says what changed since OLD_DIR/report.json
      --daily DATE       every run plays the daily run of DATE (its calendar day too)
      --pause-once       each run pauses before its second throw and resumes
      --restart-once     each run pauses before its fourth throw and restarts from there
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
// Both the check and its message use this ratio: 500x1500 is accepted, 500x1501 is refused.
constexpr int kMaxScreenStretch = 3;
// The whole 64-bit range is allowed, so a seed is refused only when it is not a plain whole number
// or does not fit in 64 bits.
constexpr uint64_t kMaxSeed = std::numeric_limits<uint64_t>::max();
// This lies below the int limit of 2147483647, so the cast to int in parseCommandLine keeps the
// value.
constexpr uint64_t kMaxStartScore = 1000000000;
constexpr double kMaxAfter = 35791394;  // what one headless `run` takes
// Bounds RUNS by itself. The skills are still unparsed text at this point, so runs times skills
// cannot be checked here.
constexpr uint64_t kMaxBotRunsPerSkill = 10000000;
// Task numbers are stored as int, so this is the largest that survives the cast.
constexpr uint64_t kMaxTask = std::numeric_limits<int>::max();

// A whole number of 1 to 5 digits and nothing else (no sign, space or exponent).
bool side(std::string_view text, int& out) {
    // Five digits reach at most 99999, so the sum below cannot overflow an int. Leading zeros
    // count towards the length: "01080" passes and "001080" does not.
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
    // Only the first x splits the text, so "1080x1920x2" leaves "1920x2" as the height, which is
    // not all digits and is refused as malformed. The test for a missing x must stay first in the
    // condition below, since npos + 1 would wrap to 0.
    const size_t x = s.find_first_of("xX");
    int w = 0, h = 0;
    // All digits but too many (4294967297) is a size out of range, not a malformed one.
    auto digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (x == std::string_view::npos || !digits(s.substr(0, x)) || !digits(s.substr(x + 1)))
        return "--screen needs WxH, two whole numbers of pixels (1080x1920)";
    const std::string shown(s);
    // Two kinds of excess end up with the same message: a side of six digits fails in side(),
    // while 99999 passes there and is stopped by the comparison with kMaxScreenSide.
    if (!side(s.substr(0, x), w) || !side(s.substr(x + 1), h) || w < 1 || h < 1 ||
        w > kMaxScreenSide || h > kMaxScreenSide)
        return "--screen " + shown + ": each side must be 1 to " + std::to_string(kMaxScreenSide) +
               " pixels";
    // Multiplying instead of dividing avoids rounding the ratio. For 1080x1920 the products are
    // 3240 and 5760, neither below the other side, so the shape is accepted.
    if (int64_t(w) * kMaxScreenStretch < h || int64_t(h) * kMaxScreenStretch < w)
        return "--screen " + shown + ": " + std::to_string(w) + ":" + std::to_string(h) +
               " is outside the shapes the game lays out, 1:" + std::to_string(kMaxScreenStretch) +
               " (tall) to " + std::to_string(kMaxScreenStretch) + ":1 (wide)";
    // `out` is written only after every check has passed, so a refused size leaves the caller's
    // screen as it was.
    out = {static_cast<float>(w), static_cast<float>(h)};
    return {};
}

// Where an option applies.
enum Use : unsigned { kGame = 1, kBot = 2, kBoth = kGame | kBot };

// One row of the option table. `use` holds Use bits that are tested with &, so a kBoth option
// passes in either mode.
struct Option {
    const char* name;
    unsigned use;
    bool shown = true;  // in --help (the workbench's worker options are not)
};

// The order of rows does not affect parsing. A new option needs a row here and a branch in
// parseCommandLine: without the row it is unknown, and without the branch it is accepted but does
// nothing, because the chain there has no final else.
constexpr Option kOptions[] = {
    {"--help", kBoth},        {"--lang", kGame},
    {"--stats", kGame},       {"--daily", kBoth},
    {"--screenshot", kGame},  {"--after", kGame},
    {"--script", kGame},      {"--validate", kGame},
    {"--headless", kGame},    {"--data", kBoth},
    {"--settings", kGame},    {"--seed", kBoth},
    {"--screen", kGame},      {"--offline", kGame},
    {"--trace", kGame},       {"--replay", kGame},
    {"--record", kGame},      {"--replay-file", kGame},
    {"--verify", kGame},      {"--start-score", kBoth},
    {"--bot", kBot},          {"--skill", kBot},
    {"--levels", kBot},       {"--throws", kBot},
    {"--report", kBot},       {"--replays", kBot},
    {"--runs", kBot},         {"--plot-step", kBot},
    {"--compare", kBot},      {"--pause-once", kBot},
    {"--restart-once", kBot}, {"--jobs", kBot},
    {"--hang", kBot},         {"--bot-worker", kBot, false},
    {"--tasks", kBot, false},
};

// The whole name must match, so neither an abbreviation nor "--seed=5" is found. The pointer leads
// into the constant table and stays valid.
const Option* find(std::string_view name) {
    for (const Option& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

const char* helpText() { return kHelp; }

// Hidden rows are listed too, with their flag false, so a caller that wants only the options in
// the help has to filter them.
std::vector<KnownOption> knownOptions() {
    std::vector<KnownOption> known;
    for (const Option& o : kOptions) known.push_back({o.name, o.shown});
    return known;
}

std::string parseCommandLine(int argc, char** argv, int from, CommandLine& cl) {
    // Kept for the mode check after the loop, because --bot may be the last argument and the mode
    // is not known before then.
    std::vector<const Option*> given;
    for (int i = from; i < argc; ++i) {
        const std::string a = argv[i];
        // "-h" has no row of its own and borrows that of "--help".
        const Option* option = find(a == "-h" ? "--help" : a);
        if (!option) return "unknown option " + a;
        given.push_back(option);
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // The option's value, or nullptr when there is none.
        auto value = [&]() -> const char* {
            // Taking the value advances the loop, so a branch may call this only once; a second
            // call would skip the argument after it. The next argument is taken whatever it looks
            // like: "--data --trace" names a file called --trace.
            if (next) ++i;
            return next;
        };
        auto need = [&](const std::string& what) { return a + " needs " + what; };
        // A whole number from lo to hi; `what` names it in the refusal ("a score").
        auto whole = [&](uint64_t lo, uint64_t hi, const std::string& what,
                         uint64_t& out) -> std::string {
            const char* n = value();
            auto v = n ? parseWhole(n, lo, hi) : std::nullopt;
            // A missing value and a bad one get the same sentence, for example "--start-score
            // needs a score, a whole number from 0 to 1000000000". With an empty `what` the range
            // follows "needs" directly.
            if (!v) return need((what.empty() ? "" : what + ", ") + wholeRange(lo, hi));
            out = *v;
            return {};
        };
        uint64_t v = 0;
        std::string why;
        if (a == "--help" || a == "-h") {
            // Help ends the parse at once: later arguments are not read and the checks after the
            // loop are skipped, so "--bot 5 --help" works. An error in an earlier argument is
            // still reported first.
            cl.help = true;
            return {};
        } else if (a == "--validate") {
            const char* f = value();
            if (!f) return need("a FILE");
            // Like help, this returns immediately, so whatever follows the file name is ignored.
            cl.validate = f;
            return {};
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--data" || a == "--settings" || a == "--replay" || a == "--script" ||
                   a == "--record" || a == "--replay-file") {
            // One branch serves six options. The nested conditional below selects the field
            // itself, so the assignment writes straight into it; --script is what remains when no
            // other name matches. A seventh option added to the condition alone would overwrite
            // cl.script.
            const char* f = value();
            if (!f) return need("a FILE");
            (a == "--data"          ? cl.game.dataFile
             : a == "--settings"    ? cl.game.settingsFile
             : a == "--replay"      ? cl.game.replayFile
             : a == "--record"      ? cl.game.recordFile
             : a == "--replay-file" ? cl.game.replayRun
                                    : cl.script) = f;
        } else if (a == "--verify") {
            cl.game.verify = true;
        } else if (a == "--pause-once") {
            cl.pauseOnce = true;
        } else if (a == "--restart-once") {
            cl.restartOnce = true;
        } else if (a == "--seed") {
            // `why` is assigned and tested in one expression, and `v` is stored only after
            // success. A repeated option simply overwrites the earlier value.
            if (!(why = whole(0, kMaxSeed, "", v)).empty()) return why;
            cl.game.seed = v;
        } else if (a == "--daily") {
            const char* d = value();
            if (!d) return need("a DATE (YYYY-MM-DD)");
            // The date parser fills `why` on failure, so the refusal carries its reason after the
            // option's name.
            cl.game.daily = daily::parseDate(d, &why);
            if (!cl.game.daily) return "--daily: " + why;
        } else if (a == "--screen") {
            const char* s = value();
            if (!s) return need("WxH");
            if (!(why = parseScreen(s, cl.game.screen)).empty()) return why;
        } else if (a == "--start-score") {
            if (!(why = whole(0, kMaxStartScore, "a score", v)).empty()) return why;
            cl.game.startScore = static_cast<int>(v);
        } else if (a == "--offline") {
            cl.game.offline = true;
        } else if (a == "--trace") {
            cl.game.trace = true;
        } else if (a == "--lang") {
            const char* code = value();
            // Normalising serves only as a test here; the code is stored as typed.
            if (!code || platform::normaliseLanguageTag(code).empty())
                return need("a language code (en, tr, pt-BR, ...)");
            cl.language = code;
        } else if (a == "--stats") {
            cl.stats = true;
        } else if (a == "--screenshot") {
            const char* f = value();
            if (!f) return need("a FILE.png");
            cl.screenshot = f;
        } else if (a == "--after") {
            const char* n = value();
            // Fractions are allowed, so "0.5" is half a second, while a minus sign before any
            // number above zero falls outside the range.
            auto secs = n ? parseDecimal(n, 0, kMaxAfter) : std::nullopt;
            if (!secs) return need("SECONDS, " + decimalRange(0, kMaxAfter));
            cl.after = *secs;
        } else if (a == "--bot") {
            if (!(why = whole(1, kMaxBotRunsPerSkill, "a number of runs", v)).empty()) return why;
            cl.bot = true;
            cl.botRuns = static_cast<int>(v);
        } else if (a == "--bot-worker") {
            cl.botWorker = true;
        } else if (a == "--tasks") {
            // With no argument left, an empty string stands in, because a std::string must not be
            // built from a null pointer; the checks below then refuse it.
            const std::string t = next ? value() : "";
            const size_t colon = t.find(':');
            auto first = parseWhole(std::string_view(t).substr(0, colon), 0, kMaxTask);
            auto last = colon == std::string::npos
                            ? std::nullopt
                            : parseWhole(std::string_view(t).substr(colon + 1), 0, kMaxTask);
            // "3:7" gives 3 and 7, and "5:5" is accepted. "7:3" is refused for its order, and "7"
            // because it has no colon.
            if (!first || !last || *last < *first) return need("FIRST:LAST");
            cl.firstTask = static_cast<int>(*first);
            cl.lastTask = static_cast<int>(*last);
        } else if (a == "--skill") {
            const char* s = value();
            if (!s) return need("novice, beginner, strong or a number from 0 to 1");
            cl.skills = s;
        } else if (a == "--levels") {
            if (!(why = whole(1, 1000000, "a number of levels", v)).empty()) return why;
            cl.levels = static_cast<int>(v);
        } else if (a == "--throws") {
            if (!(why = whole(1, 100000000, "a number of throws", v)).empty()) return why;
            cl.throws = static_cast<int>(v);
        } else if (a == "--report" || a == "--replays" || a == "--runs" || a == "--compare") {
            const char* d = value();
            // An empty folder name is refused as well. For --runs this matters further down, where
            // an empty string means that the option was not given.
            if (!d || !*d) return need("a folder");
            (a == "--report"    ? cl.report
             : a == "--replays" ? cl.replays
             : a == "--runs"    ? cl.runs
                                : cl.compare) = d;
        } else if (a == "--plot-step") {
            const char* st = value();
            if (!st || !*st) return need("a step's name or its number");
            cl.plotStep = st;
        } else if (a == "--jobs") {
            if (!(why = whole(1, 4096, "a number of processes", v)).empty()) return why;
            cl.jobs = static_cast<int>(v);
        } else if (a == "--hang") {
            if (!(why = whole(1, 86400, "a number of seconds", v)).empty()) return why;
            cl.hang = static_cast<int>(v);
        }
    }
    // Checked after the loop so that --verify may come before --replay-file. An empty file name
    // counts as no file here.
    if (cl.game.verify && cl.game.replayRun.empty()) return "--verify needs --replay-file FILE";
    if (!cl.game.replayRun.empty() && !cl.game.recordFile.empty())
        return "--record writes a run played, not one replayed (--replay-file)";
    // Recorded runs alone make a report without the bot.
    if (!cl.runs.empty()) cl.bot = true;
    // A worker process is started with --bot-worker instead of --bot and takes the same set of
    // options.
    const bool bot = cl.bot || cl.botWorker;
    for (const Option* o : given) {
        // The first option in the order typed that does not fit the mode is named: "--headless
        // --bot 5" complains about --headless, and "--jobs 4" alone says that --jobs belongs to
        // --bot RUNS.
        if (bot && !(o->use & kBot)) return std::string(o->name) + " is not an option of --bot";
        if (!bot && !(o->use & kGame)) return std::string(o->name) + " is an option of --bot RUNS";
    }
    return {};
}

}  // namespace ringshot
