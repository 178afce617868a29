// The command line itself: validation output and exit codes, malformed commands, data files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "scenario/scenario.h"
#include "scene/headless/CommandLine.h"
#include "scene/headless/HeadlessSession.h"

namespace {

// Returns the path of a file that holds exactly `text`, NUL bytes included. The folder is shared
// by the whole process, so a second call with the same name replaces the first file; a test that
// needs two files at once must give them different names.
std::string writeTemp(const std::string& name, const std::string& text) {
    // One folder per process: ctest runs tests in parallel.
    auto dir = std::filesystem::temp_directory_path() /
               ("ringshot-cli-tests-" + std::to_string(::getpid()));
    // Succeeds without effect when the folder is already there, so each caller can come first.
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    // An earlier process with the same id may have left a FIFO here: writing would wait on it.
    std::filesystem::remove(path);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the caller gets its path.
    std::ofstream(path) << text;
    return path;
}

// What one validation gave back. In the tests below status 0 means the data can be played, 1 that
// the steps or the palette have faults, listed in `out`, and 2 that the file could not be loaded,
// with the reason in `err` and `out` empty.
struct Validated {
    int status;
    std::string out, err;
};
// Calls the validator in this process, without starting the binary. The text goes to "v.json" each
// time, so a message that names its file names v.json; the duplicate key case further down relies
// on that.
Validated validate(const std::string& json) {
    std::ostringstream out, err;
    int s = ringshot::runValidate(writeTemp("v.json", json), out, err);
    return {s, out.str(), err.str()};
}

}  // namespace

TEST(CommandLine, ValidateReportsStepFaultsAndPaletteOnStandardOutput) {
    struct Case {
        const char* json;
        int status;
        const char* out;
    };
    // The expected text is compared whole, so wording, order, line breaks and even the odd spaces
    // of the logged messages are fixed here. Indexes count from 0: in the fourth case the second
    // step is steps[1], and the second entry of its rotateSpeeds is rotateSpeeds[1]. The last case
    // is one colour short, with 3 colours for has4Guard, while 2 colours are enough for the
    // has2Guard step above it.
    const Case cases[] = {
        // The shipped steps are clean, and a clean file says so.
        {"{}", 0, "ok: 6 steps, palette of 5 colours\n"},
        {R"({"LevelDesigner": {"gameObjectsColor": ["#FF0000", "#00FF00"],
             "steps": [{"name": "a", "startFrom": 1, "has2Guard": true, "rotateSpeeds": [5]}]}})",
         0, "ok: 1 step, palette of 2 colours\n"},
        // Each line of the step validation as the game logs it, then where it is.
        {R"({"LevelDesigner": {"steps": []}})", 1,
         "error: steps is null! >> Make at least one step: in the inspector window >> Steps "
         "array\n  at LevelDesigner.steps\n"},
        {R"({"LevelDesigner": {"steps": [{"name": "a", "startFrom": 1, "has2Guard": true,
             "rotateSpeeds": [5]}, {"name": "b", "startFrom": 2, "has2Guard": true,
             "rotateSpeeds": [5, 0], "probabilityOfBarrierExistence": "few",
             "barrierSizes": [0.5, 0]}]}})",
         1,
         "error: rotateSpeeds[1] should not be 0\n  at LevelDesigner.steps[1].rotateSpeeds[1]\n"
         "error:  Error :: size of barrierSizes[1] is 0 in : b step! \n"
         "  at LevelDesigner.steps[1].barrierSizes[1]\n"},
        {R"({"LevelDesigner": {"gameObjectsColor": ["#FF0000", "#00FF00", "#0000FF"],
             "steps": [{"name": "a", "startFrom": 1, "has4Guard": true, "rotateSpeeds": [5]}]}})",
         1,
         "error: LevelDesigner.gameObjectsColor: the palette has 3 colours but a level may have 4 "
         "guards, each needing its own colour; add colours or allow fewer guards\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Validated v = validate(c.json);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.out, c.out);
    }
}

// The sample a designer starts from (docs/designer-data.md points to it) is accepted as it is.
TEST(CommandLine, TheSampleStepsFileValidates) {
    std::ostringstream out, err;
    // Calls runValidate directly because validate() would write a file of its own. The empty error
    // stream checked below means that the sample loads without a single warning, which is stricter
    // than status 0 alone.
    EXPECT_EQ(ringshot::runValidate(RINGSHOT_SOURCE_DIR "/docs/samples/my-steps.json", out, err),
              0);
    EXPECT_EQ(out.str(), "ok: 3 steps, palette of 5 colours\n");
    EXPECT_EQ(err.str(), "");
}

TEST(CommandLine, ValidateStopsOnFilesItCannotLoad) {
    // The text ends where a value should follow, so there is no document to validate: status 2 and
    // nothing on standard output, unlike the status 1 of a file that loads but has faulty steps.
    Validated bad = validate("{ \"LevelDesigner\": ");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("invalid JSON"), std::string::npos);

    // The two empty steps come first so that the place in the message has to be counted: the 1.5
    // stands in the third step, which is steps[2]. A fraction in a list of integers is a load
    // error and is not rounded.
    Validated wrongType =
        validate(R"({"LevelDesigner": {"steps": [{}, {}, {"rotateSpeeds": [1.5]}]}})");
    EXPECT_EQ(wrongType.status, 2);
    EXPECT_NE(wrongType.err.find("LevelDesigner.steps[2].rotateSpeeds[0]: expected an integer"),
              std::string::npos);

    // Out of range and unknown keys are warnings on standard error; the validation still runs.
    Validated warned = validate(
        R"({"LevelDesigner": {"steps": [{"startFrom": 1, "has2Guard": true,
             "rotateSpeeds": [300], "smoothTimesForMove": [0], "color": 1}]}})");
    EXPECT_EQ(warned.status, 0);
    // The file gives one step and no palette, yet 5 colours are counted: a given list replaces the
    // shipped one, and a key left out keeps its shipped value.
    EXPECT_EQ(warned.out, "ok: 1 step, palette of 5 colours\n");
    EXPECT_NE(warned.err.find("rotateSpeeds[0]: 300 is outside"), std::string::npos);
    EXPECT_NE(warned.err.find("LevelDesigner.steps[0].color: unknown key"), std::string::npos);
}

TEST(CommandLine, ValidateRunsEveryCheckOfTheGamesStart) {
    // Each of these stops the game's window at start-up, so --validate refuses it too.
    const char* cases[][2] = {
        {R"({"Ball": {"radius": "big"}})", "error: Ball.radius: expected a number, found a string"},
        {R"({"Sprites": {"ring": {"shape": [{"type": "blob"}]}}})",
         "error: Sprites.ring.shape[0].type: unknown shape \"blob\""},
        {R"({"Clips": {"goal3": {"notes": 5}}})", "error: Clips.goal3.notes: expected a list"},
        {R"({"Animations": {"clips": {"Pop": {"length": "long"}}}})",
         "error: Animations.clips.Pop.length: expected a number >= 0"},
        {R"({"UIManeger": {"elements": []}})",
         "error: UIManeger.elements: no element has \"ref\": \"_scoreTxt\""},
    };
    for (const auto& [json, error] : cases) {
        SCOPED_TRACE(json);
        Validated v = validate(json);
        EXPECT_EQ(v.status, 2);
        // Nothing may stand on standard output, not even an "ok:" line, once the load has failed.
        EXPECT_EQ(v.out, "");
        EXPECT_NE(v.err.find(error), std::string::npos) << v.err;
    }
}

// Every way the reader can refuse a file is a located error and status 2, under --validate and
// under --data alike.
TEST(CommandLine, FilesTheReaderRefusesAreLocatedErrors) {
    // Brackets are balanced in both deep documents, so depth is the one thing wrong with them.
    // Here each bracket opens a level and takes one column, which puts the first level past 64 at
    // column 65.
    std::string deepList = std::string(300000, '[') + std::string(300000, ']');
    std::string deepMenu = R"({"UIManeger": {"elements": [)";
    // Each turn opens two levels, an object and its children list, so 5000 turns nest 10000 levels
    // inside the 3 opened above. The next loop closes them in the reverse order.
    for (int i = 0; i < 5000; ++i) deepMenu += R"({"name": "e", "children": [)";
    for (int i = 0; i < 5000; ++i) deepMenu += "]}";
    deepMenu += "]}}";
    // Columns count from 1 and point at the first character of what is refused: in the first row
    // the number starts at column 21, and a minus sign counts as part of it. -1e308 is a finite
    // double, so it gets past the parser and is refused at its field, with the field's path
    // instead of a line and column.
    const std::string cases[][2] = {
        {R"({"Ball": {"radius": 1e400}})", "line 1, column 21: the number 1e400 is out of range"},
        {R"({"Ball": {"radius": -1e400}})", "line 1, column 21: the number -1e400 is out of range"},
        {deepList, "line 1, column 65: nested deeper than 64 levels"},
        {deepMenu, "nested deeper than 64 levels"},
        {"{\"Ball\": {\"sprite\": \"\xff\"}}", "line 1, column 22: invalid JSON: "},
        {R"({"Ball": {}} {})", "line 1, column 14: invalid JSON: "},
        {R"({"Physics": {"gravity": [-1e308, 0]}})",
         "error: Physics.gravity[0]: number out of range"},
        // A step's values reach the step validation as written, so one the game cannot
        // compute with is refused rather than clamped.
        {R"({"LevelDesigner": {"steps": [{"maxHeightOfPositionTarget": 3.4e38}]}})",
         "error: LevelDesigner.steps[0].maxHeightOfPositionTarget: 3.4e+38 is beyond what the "
         "game can run with (-1000000 to 1000000)"},
    };
    for (const auto& [json, error] : cases) {
        // The deep list is 600000 characters long, so the trace shows only the start of each
        // document.
        SCOPED_TRACE(json.substr(0, 80));
        Validated v = validate(json);
        EXPECT_EQ(v.status, 2);
        EXPECT_NE(v.err.find(error), std::string::npos) << v.err;

        ringshot::HeadlessOptions o;
        o.dataFile = writeTemp("d.json", json);
        // The input asks for a state, so an empty list of states below shows that the game did not
        // start on the refused file.
        auto r = scenario::run("state\n", o);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        EXPECT_TRUE(r.states().empty());
    }
    // A device would be read for ever.
    std::ostringstream out, err;
    // validate() can pass only regular files it wrote itself, so the device goes to runValidate
    // directly.
    EXPECT_EQ(ringshot::runValidate("/dev/zero", out, err), 2);
    EXPECT_EQ(err.str(), "error: /dev/zero: is not a file\n");
}

// Values that would hang the game, exhaust its memory or overflow are clamped with a warning
// naming their place; the game then starts and plays a throw.
TEST(CommandLine, ValuesTheGameCannotRunWithAreClampedWithALocatedWarning) {
    // Each row is a document and its full warning: the place, the value as read, the allowed range
    // and the bound used instead. The bound is the nearer one: -1e30 for gravity becomes -10000,
    // and 100000000 for the burst count becomes 16384. The last row is no clamp but a repeated
    // key, and its warning starts with the file name.
    const char* cases[][2] = {
        {R"({"Application": {"fixedTimeStep": 1e-30}})",
         "Application.fixedTimeStep: 1e-30 is beyond what the game can run with (0.0005 to "
         "0.1); using 0.0005"},
        {R"({"Target": {"guardArcSegments": 2147483000}})",
         "Target.guardArcSegments: 2147483000 is beyond what the game can run with (2 to 256); "
         "using 256"},
        {R"({"Trajectory": {"dotsNumber": 2147483000}})",
         "Trajectory.dotsNumber: 2147483000 is beyond what the game can run with (0 to 1000); "
         "using 1000"},
        {R"({"Target": {"guardThickness": 1e30}})",
         "Target.guardThickness: 1e+30 is beyond what the game can run with (0 to 10); using 10"},
        {R"({"Target": {"showAndHideAnimationSpeed": -2147483648}})",
         "Target.showAndHideAnimationSpeed: -2147483648 is beyond what the game can run with "
         "(0.01 to 1000); using 0.01"},
        {R"({"Ball": {"sortingOrder": -2147483648}})",
         "Ball.sortingOrder: -2147483648 is beyond what the game can run with (-32768 to 32767); "
         "using -32768"},
        {R"({"VFXManeger": {"burst": {"count": 100000000}}})",
         "VFXManeger.burst.count: 100000000 is beyond what the game can run with (0 to 16384); "
         "using 16384"},
        {R"({"Physics": {"gravity": [-1e30, -9.81]}})",
         "Physics.gravity[0]: -1e+30 is beyond what the game can run with (-10000 to 10000); "
         "using -10000"},
        {R"({"Walls": {"halfLength": 3.4e38}})",
         "Walls.halfLength: 3.4e+38 is beyond what the game can run with (0.01 to 10000); using "
         "10000"},
        {R"({"Ball": {"radius": 0.18, "radius": 0.2}})",
         "v.json: Ball.radius: duplicate key (the last one is used)"},
    };
    for (const auto& [json, warning] : cases) {
        SCOPED_TRACE(json);
        Validated v = validate(json);
        EXPECT_EQ(v.status, 0);
        // The added line break makes the match reach the end of the line, so a warning with more
        // text after the bound would fail.
        EXPECT_NE(v.err.find(std::string(warning) + "\n"), std::string::npos) << v.err;

        ringshot::HeadlessOptions o;
        // The name has to be v.json again, because the duplicate key warning contains it and is
        // looked for in the game's output as well.
        o.dataFile = writeTemp("v.json", json);
        // Five seconds of play, a drag from the first point to the second lasting 0.3 seconds,
        // then three seconds for the throw to play out before the state is taken.
        auto r = scenario::run("run 5\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\nstate\n", o);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
        ASSERT_EQ(r.states().size(), 1u);
        // JSON has no NaN or infinity, and nlohmann::json writes them as null. Asking for numbers
        // therefore also shows that the clamped value did not spoil the ball's position.
        EXPECT_TRUE(r.last()["ball"]["x"].is_number() && r.last()["ball"]["y"].is_number())
            << r.last()["ball"];
    }
}

TEST(CommandLine, ACatchAreaPastTheGuardsIsWarnedOf) {
    // With the edge at 0.645, the radius 0.65 reaches it and 0.64 stays just inside, so the two
    // cases hold the limit from both sides. The empty document shows that the shipped radius does
    // not warn.
    const char* warning = "Target.triggerRadius: reaches the guards' outer edge";
    // The guards' outer edge stands at 0.6 + 0.09 / 2 with the shipped values.
    EXPECT_NE(validate(R"({"Target": {"triggerRadius": 0.65}})").err.find(warning),
              std::string::npos);
    EXPECT_EQ(validate(R"({"Target": {"triggerRadius": 0.64}})").err.find(warning),
              std::string::npos);
    EXPECT_EQ(validate("{}").err.find(warning), std::string::npos);
}

TEST(CommandLine, MalformedCommandsAreReportedAndSkipped) {
    // Four bad lines stand before the good ones. Frame 2 at the end shows that the bad lines
    // advanced nothing and that reading went on after them; the exit status stays 0, since a
    // malformed command does not fail the run.
    auto r = scenario::run("bogus\nrun\nrun x\nclick NoSuchHandler\nframes 2\nstate\n");
    EXPECT_TRUE(r.has("error: unknown command bogus")) << r.out;
    EXPECT_TRUE(r.has("error: usage: run SECONDS (a decimal number from 0 to 35791394)"));
    EXPECT_TRUE(r.has("error: no reachable button NoSuchHandler"));
    EXPECT_EQ(r.last()["frame"], 2);
    EXPECT_EQ(r.status, 0);

    // Numbers the game cannot take: more frames than a count holds, points beyond what a
    // screen can show, fractions of a frame. Each is refused and nothing happens.
    // Numbers are plain decimals: no hex, no sign '+', no bare point, no "inf".
    const char* run = "run SECONDS (a decimal number from 0 to 35791394)";
    const char* frames = "frames N (a whole number from 0 to 2147483647)";
    const char* press = "press X Y (each a decimal number from -1000000 to 1000000)";
    const char* drag =
        "drag X1 Y1 X2 Y2 [SECONDS] (points a decimal number from -1000000 to 1000000, SECONDS "
        "a decimal number from 0 to 35791394)";
    // Each command is paired with the usage line it must bring. "frames" is stricter than "run":
    // 2.0 and 1e3 are whole in value but refused, because only digits count there. 2147483648 is
    // one past the largest count.
    const std::pair<const char*, const char*> refused[] = {
        {"run 1e12", run},
        {"run 1e400", run},
        {"run -0.5", run},
        {"run 0x1p3", run},
        {"run inf", run},
        {"run nan", run},
        {"run .5", run},
        {"run 5.", run},
        {"run +1", run},
        {"run 1e", run},
        {"frames 2.5", frames},
        {"frames 1e10", frames},
        {"frames -1", frames},
        {"frames 0x10", frames},
        {"frames 2.0", frames},
        {"frames 1e3", frames},
        {"frames 2147483648", frames},
        {"press 1e39 0", press},
        {"press 0x1 0", press},
        {"move 0 -1e7", "move X Y (each a decimal number from -1000000 to 1000000)"},
        {"drag 0 0 1 1 1e12", drag},
        {"drag 0 0 1e30 1 0.1", drag},
        {"drag 0 0 1 1 0x1", drag},
    };
    for (const auto& [command, usage] : refused) {
        SCOPED_TRACE(command);
        // The command stands between one good frame and the state, so a frame count of 1 shows
        // both that the refused command ran nothing and that the commands around it still worked.
        auto bad = scenario::run(std::string("frames 1\n") + command + "\nstate\n");
        EXPECT_TRUE(bad.has(std::string("error: usage: ") + usage)) << bad.out;
        EXPECT_EQ(bad.last()["frame"], 1);
    }
}

TEST(CommandLine, CommandsTakeDecimalsWithAnExponent) {
    // The bot's replays write numbers with printf's %g.
    auto r = scenario::run("frames 007\nstate\nrun 1.5e-2\nstate\nrun 0.05\nstate\n");
    // Leading zeros do not mean octal, so 007 is 7 frames. At 60 frames a second 1.5e-2 seconds is
    // 0.9 of a frame and runs as one, giving 8; 0.05 seconds is 3 frames, giving 11.
    auto s = r.states();
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(s[0]["frame"], 7);
    EXPECT_EQ(s[1]["frame"], 8);
    EXPECT_EQ(s[2]["frame"], 11);
}

TEST(CommandLine, WordsOfTheInputAreEchoedEscapedAndCut) {
    const std::string longWord(300, 'a');
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 2 of "2J" would become part of it. The three bad lines carry a terminal escape
    // sequence, a byte above ASCII with a backslash, and a very long word.
    auto r = scenario::run(
        "\x1b[31mred\x07\nclick \x9b"
        "2J\\\n" +
        longWord + "\nframes 1\n");
    EXPECT_TRUE(r.has("error: unknown command \\x1b[31mred\\x07")) << r.out;
    // A backslash in the input comes back doubled, so it cannot be mistaken for the start of an
    // escaped byte.
    EXPECT_TRUE(
        r.has("error: no reachable button \\x9b"
              "2J\\\\"))
        << r.out;
    // The echo keeps the first 64 bytes of the word and then gives its full length, 300.
    EXPECT_TRUE(r.has("error: unknown command " + longWord.substr(0, 64) + "... (300 bytes)"))
        << r.out;
    // Holds for the whole output, not just the echoed words. Where char is signed, a byte from
    // 0x80 up is negative and fails the lower bound; the failure message prints its number so that
    // the raw byte does not reach the terminal.
    for (char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
}

TEST(CommandLine, ABrokenDataFileStopsTheRunWithStatusTwo) {
    ringshot::HeadlessOptions o;
    o.dataFile = writeTemp("broken.json", R"({"GameManeger": {"pushforce": "strong"}})");
    auto r = scenario::run("state\n", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("GameManeger.pushforce: expected a number"), std::string::npos) << r.err;
    // The input asked for a state, so an empty list means that no command ran.
    EXPECT_TRUE(r.states().empty());
}

TEST(CommandLine, TheGameReportsStepFaultsAndAShortPaletteAsValidateDoes) {
    // One file carries both kinds of fault: a step that the step validation complains about twice,
    // and 3 colours where a level may have 4 guards.
    const char* json = R"({"LevelDesigner": {"gameObjectsColor": ["#FF0000", "#00FF00", "#0000FF"],
        "steps": [{"name": "a", "startFrom": 2, "has4Guard": true, "rotateSpeeds": [0]}]}})";
    Validated v = validate(json);
    ringshot::HeadlessOptions o;
    o.dataFile = writeTemp("faults.json", json);
    auto r = scenario::run("run 1\n", o);
    std::string game, validated;
    // Collects the game's error lines in the order they were logged, so the comparison below
    // covers order as well as wording.
    for (const auto& line : r.lines("error: ")) game += line + "\n";
    // --validate follows each line with its place; the game's log keeps the lines alone.
    std::istringstream out(v.out);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: lines that give a place are dropped and the message lines are kept.
    for (std::string line; std::getline(out, line);)
        if (line.rfind("  at ", 0) != 0) validated += line + "\n";
    EXPECT_EQ(game, validated);
    // The count keeps the comparison above from passing on two empty texts.
    EXPECT_EQ(std::count(game.begin(), game.end(), '\n'), 3);  // two step faults, the palette
}

TEST(CommandLine, AShortPaletteIsAnErrorAndTheGameQuits) {
    // The traced options are what this test uses to see the quit, which it looks for as a "trace:"
    // line in the output.
    ringshot::HeadlessOptions o = scenario::traced();
    o.dataFile =
        writeTemp("palette.json", R"({"LevelDesigner": {"gameObjectsColor": ["#FF0000"]}})");
    auto r = scenario::run("run 1\nstate\n", o);
    EXPECT_TRUE(
        r.has("error: LevelDesigner.gameObjectsColor: the palette has 1 colours but a "
              "level may have 4 guards, each needing its own colour; add colours or "
              "allow fewer guards"))
        << r.out;
    EXPECT_TRUE(r.has("trace: quit"));
    // The state was asked for a second after the start; getting none shows that the commands
    // stopped with the game.
    EXPECT_TRUE(r.states().empty());
}

// The settings store is made before the scene: its word on the file must still reach the
// output, and nothing at the path may stop the game from starting.
TEST(CommandLine, ASettingsFileThatCannotBeUsedIsReportedAndTheGamePlaysOn) {
    const std::string bad = writeTemp("garbage-settings.json", "{\"Best score\": ");
    // The name is first written as an ordinary file to get its path and clear away anything left
    // there, then removed, because mkfifo fails on a path that exists. Opening a FIFO for reading
    // waits for a writer, so a game that simply opened this file would hang here.
    const std::string fifo = writeTemp("fifo-settings", "");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string whole = writeTemp("whole-settings.json", R"({"Best score": 57.0})");
    // `warning` is the start of the one expected line, or empty when there must be none. `best` is
    // the best score the game then shows: 0 when the file could not be used, 57 when it was read.
    struct Case {
        std::string file, warning;
        int best;
    };
    const Case cases[] = {
        {bad, "warning: settings file " + bad + ": not valid JSON", 0},
        {fifo,
         "warning: settings file " + fifo +
             ": is a FIFO, not a regular file; the settings are kept in memory for this session",
         0},
        {whole, "", 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ringshot::HeadlessOptions o;
        o.settingsFile = c.file;
        auto r = scenario::run("run 1\nstate\n", o);
        // Looked for in the standard output, not the error stream, since that is where the game's
        // log lines appear.
        auto warnings = r.lines("warning: settings file");
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << r.out;
        } else {
            ASSERT_EQ(warnings.size(), 1u) << r.out;
            // Only the start is compared, so the line may go on with details after the expected
            // words.
            EXPECT_EQ(warnings[0].substr(0, c.warning.size()), c.warning);
        }
        EXPECT_EQ(r.last()["bestScore"], c.best);
        EXPECT_EQ(r.status, 0);
    }
}

namespace {

// What a finished run of the binary left behind. A status of -1 means that the shell could not be
// started; otherwise it is the exit code, or 128 plus the signal that ended the run.
struct Process {
    int status = -1;
    std::string out, err;
};

// Runs build/ringshot with these arguments and standard input, as a player's shell would.
Process ringshotBinary(const std::string& args, const std::string& input) {
    // `args` is pasted into a shell command, so the quotes in the test tables are taken off by the
    // shell: ' 5' reaches the program as one argument with a leading space, and '' as an empty
    // one. Standard error goes to a file because popen hands back a single stream.
    const std::string in = writeTemp("stdin.txt", input), err = in + ".err";
    const std::string cmd =
        std::string(RINGSHOT_BINARY_DIR) + "/ringshot " + args + " <" + in + " 2>" + err;
    Process p;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        // Reads to the end before pclose, so the program cannot be left waiting on a full pipe.
        // Appending by length keeps NUL bytes in the output.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) p.out.append(buffer, n);
        int s = ::pclose(f);
        // Follows the shell's convention, so a crash cannot pass for a refusal: an abort, signal
        // 6, gives 134 and not 2.
        p.status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    // Read after pclose has waited for the program, so the file holds everything it wrote.
    std::ifstream e(err);
    p.err.assign(std::istreambuf_iterator<char>(e), {});
    return p;
}

}  // namespace

TEST(CommandLine, TheScreenTheSeedAndTheDayAreReadStrictly) {
    struct Case {
        const char* args;
        const char* refusal;  // nullptr: accepted
    };
    const char* syntax = "ringshot: --screen needs WxH, two whole numbers of pixels (1080x1920)";
    const char* sides = "each side must be 1 to 16384 pixels";
    const char* shape = "is outside the shapes the game lays out, 1:3 (tall) to 3:1 (wide)";
    const char* seed = "ringshot: --seed needs a whole number from 0 to 18446744073709551615";
    const char* date = "is not a date written YYYY-MM-DD";
    // The accepted sizes sit on the limits: 600x1800 is exactly 1:3, and 599x1800 is just past it.
    // 4294967297 is 2^32 + 1 and would turn into 1 in 32 bits, so it has to be refused as too
    // large. "0x10" is a width of 0 and a height of 10, not a hex number. Among the dates, 2024 is
    // a leap year, while 2100 is not, being divisible by 100 but not by 400.
    const Case cases[] = {
        {"--screen 1080x1920", nullptr},
        {"--screen 540X960", nullptr},
        {"--screen 600x1800", nullptr},
        {"--screen 1800x600", nullptr},
        {"--screen 16384x16384", nullptr},
        {"--screen 1080x1920junk", syntax},
        {"--screen 5x5x5", syntax},
        {"--screen 1080x", syntax},
        {"--screen x1920", syntax},
        {"--screen -5x10", syntax},
        {"--screen +5x10", syntax},
        {"--screen ' 5x10'", syntax},
        {"--screen '5 x10'", syntax},
        {"--screen 0x0", sides},
        {"--screen 0x10", sides},
        {"--screen 4294967297x1", sides},
        {"--screen 16385x16385", sides},
        {"--screen 1x4500", shape},
        {"--screen 599x1800", shape},
        {"--screen 3000x500", shape},
        {"--seed 18446744073709551615", nullptr},
        {"--seed -1", seed},
        {"--seed 18446744073709551616", seed},
        {"--seed ' 5'", seed},
        {"--seed 0x10", seed},
        {"--daily 2026-12-24", nullptr},
        {"--daily 2024-02-29", nullptr},
        {"--daily 1970-01-01", nullptr},
        {"--daily 9999-12-31", nullptr},
        {"--daily 2026-02-30", "ringshot: --daily: 2026-02-30: that month has no day 30"},
        {"--daily 2025-02-29", "2025-02-29: that month has no day 29"},
        {"--daily 2100-02-29", "2100-02-29: that month has no day 29"},
        {"--daily 2026-13-01", "2026-13-01 has no month 13"},
        {"--daily 2026-00-10", "2026-00-10 has no month 00"},
        {"--daily 2026-12-00", "that month has no day 00"},
        {"--daily 1969-12-31", "1969-12-31 is before 1970-01-01"},
        {"--daily 2026-1-3", date},
        {"--daily 2026/12/24", date},
        {"--daily ' 2026-12-24'", date},
        {"--daily 2026-12-24T00", date},
        {"--daily +026-12-24", date},
        {"--daily today", date},
        {"--daily", "ringshot: --daily needs a DATE (YYYY-MM-DD)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A seed is given first in every run, so the cases with a --seed of their own also show
        // that a repeated option is checked again.
        Process p =
            ringshotBinary(std::string("--headless --seed 1 ") + c.args, "run 0.1\nstate\n");
        if (!c.refusal) {
            EXPECT_EQ(p.status, 0) << p.err;
            EXPECT_NE(p.out.find("state: "), std::string::npos);
            continue;
        }
        EXPECT_EQ(p.status, 2);
        // A refused option leaves standard output empty, so none of the commands on standard input
        // ran.
        EXPECT_EQ(p.out, "");
        EXPECT_NE(p.err.find(c.refusal), std::string::npos) << p.err;
    }
}

// A turning target's angle is printed within one turn, however long it has turned.
TEST(CommandLine, TheTargetsRotationIsPrintedWithinOneTurn) {
    // The states come 3, 33 and 153 seconds after the throw, so the later two are taken after the
    // target has had much longer to turn.
    auto r = scenario::run(
        "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\nstate\nrun 30\nstate\nrun 120\nstate\n");
    auto s = r.states();
    ASSERT_EQ(s.size(), 3u);
    for (const auto& state : s) {
        double a = state["target"]["rotation"];
        // Zero belongs to the range and 360 does not, so each direction has one printed value; -81
        // degrees is printed as 360 - 81 = 279.
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 360.0);
    }
    // -81 degrees then, as the guards stand.
    EXPECT_NEAR(double(s[0]["target"]["rotation"]), 279, 1e-3);
}

TEST(CommandLine, TheStateTellsWhichAdvertisementIsOnScreen) {
    // The throw scores first, then pausing and restarting bring up the interstitial. No frame runs
    // between "ad close" and the last state, so the closing has to show in the state at once.
    auto r = scenario::run(
        "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\nstate\nclick PauseBtnClick\n"
        "run 1\nclick RestartBtnClick\nrun 1\nstate\nad close\nstate\n");
    auto s = r.states();
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(s[0]["score"], 2);
    // Comparing with nullptr asks for a JSON null: the key is present and says that no
    // advertisement is showing.
    EXPECT_EQ(s[0]["ads"]["onScreen"], nullptr);
    EXPECT_EQ(s[1]["ads"]["onScreen"], "interstitial");
    EXPECT_EQ(s[2]["ads"]["onScreen"], nullptr);
}

// A replay is a file of short command lines; anything else ends the run with status 2 and
// says why, before it can fill memory or run commands out of garbage.
TEST(CommandLine, ReplaysThatAreNotFilesOfCommandsAreRefused) {
    // The path is cleared first because create_directory does not replace a file. The folder stays
    // empty, so a later writeTemp of the same name can remove it again.
    const std::string folder = writeTemp("replay-folder", "");
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    // No line break in 10000 bytes, so the first line passes the 4096 limit however far the file
    // goes on.
    const std::string nuls = writeTemp("replay-nuls", std::string(10000, '\0'));
    const std::string huge = writeTemp("replay-huge", "frames 1\n");
    // One byte over 64 MiB. The grown part reads as NULs and would also break the line limit, so
    // the message expected below shows that the size is checked before any line is read.
    std::filesystem::resize_file(huge, (uint64_t(64) << 20) + 1);  // sparse: nothing is written
    const std::string longLine = writeTemp("replay-long", "frames 1\n" + std::string(5000, 'x'));
    const std::string missing = folder + "/missing";
    const std::string cases[][2] = {
        {folder, folder + ": is a folder, not a file of commands"},
        {"/dev/zero", "/dev/zero: is not a file (a device or a socket)"},
        {nuls, nuls + ": line 1 is longer than 4096 bytes"},
        {huge, huge + ": is larger than 64 MiB"},
        {longLine, longLine + ": line 2 is longer than 4096 bytes"},
        {missing, missing + ": No such file or directory"},
    };
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        ringshot::HeadlessOptions o;
        o.replayFile = file;
        auto r = scenario::run("state\n", o);
        EXPECT_EQ(r.status, 2);
        // The whole error text is compared, so the refusal is one line with nothing before or
        // after it.
        EXPECT_EQ(r.err, "ringshot: --replay " + why + "\n");
        // The commands on standard input ask for a state; none appears, so a refused replay does
        // not fall back to reading them.
        EXPECT_TRUE(r.states().empty()) << r.out;
    }
    // Standard input is read the same way, line by line.
    auto r = scenario::run("frames 1\n" + std::string(300000, '\0') + "\nstate\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ringshot: standard input: line 2 is longer than 4096 bytes\n");
    EXPECT_TRUE(r.states().empty());
    // The 300000 bytes of the bad line must not be echoed, so the output has to stay short.
    EXPECT_LT(r.out.size(), 200u) << r.out;
}

// A file the game's start-up refuses is refused by every front end, with --validate's lines,
// though a run without a screen makes no pixels or samples.
TEST(CommandLine, EveryFrontEndRefusesWhatValidateRefuses) {
    const char* files[] = {
        R"({"Sprites": {"iconRating": {"size": [128, 128], "pixelsPerUnit": 100, "shape": [{"type":
            "polygon", "points": [[0.0, "x"], [-12.3, 17.0], [-47.6, 15.5]]}]}}, "Clips": {"goal1":
            {"notes": [{"wave": "sawtooth-ish", "note": "Z9", "start": "soon", "duration": -1}]}}})",
        R"({"Sprites": {"ball": {"size": [100, 100], "raster": [3000, 3000]}}})",
        R"({"Clips": {"goal3": {"length": 200, "notes": [{}]}}})",
        R"({"Clips": {"menuMusic": {"loop": true, "notes": [{"note": "C4"}]}}})",
    };
    for (const char* json : files) {
        SCOPED_TRACE(json);
        const std::string file = writeTemp("refused.json", json);
        Validated v = validate(json);
        // Asserted, not just expected: the comparisons below measure the other front ends against
        // this text and would mean little if the validator had accepted the file.
        ASSERT_EQ(v.status, 2);
        ASSERT_NE(v.err.find("error: "), std::string::npos);

        ringshot::HeadlessOptions o;
        o.dataFile = file;
        auto r = scenario::run("run 1\nstate\n", o);
        EXPECT_EQ(r.status, 2);
        // The validator read v.json and the game refused.json, so equal text also means that these
        // messages do not name the file.
        EXPECT_EQ(r.err, v.err);
        EXPECT_TRUE(r.states().empty());

        // The workbench and the screenshot are run as the real binary, since validate() and
        // scenario::run above do not go through its options. The picture's path lies in the test
        // folder.
        for (const std::string& args : {"--bot 1 --throws 1 --jobs 1 --data " + file,
                                        "--screenshot " + file + ".png --data " + file}) {
            SCOPED_TRACE(args);
            Process p = ringshotBinary(args, "");
            EXPECT_EQ(p.status, 2);
            EXPECT_EQ(p.err, v.err);
            EXPECT_EQ(p.out, "");
        }
    }
    // Data the game would quit on cannot be played by the workbench either.
    const char* quits = R"({"LevelDesigner": {"gameObjectsColor": ["#FF0000"]}})";
    Validated q = validate(quits);
    // Status 1 means the file loads and its faults are listed on standard output, which is a
    // different path from the files above.
    ASSERT_EQ(q.status, 1);
    Process bot =
        ringshotBinary("--bot 1 --throws 1 --jobs 1 --data " + writeTemp("quits.json", quits), "");
    EXPECT_EQ(bot.status, 2);
    // The workbench puts all of it on standard error, the load's messages first and then the
    // validator's lines, and ends with 2 where the validator gives 1. Its own standard output
    // stays empty.
    EXPECT_EQ(bot.err, q.err + q.out);
    EXPECT_EQ(bot.out, "");

    // What --validate takes, the rest take too, with its warnings: a sound of a clip that was
    // refused plays as silence.
    const char* warned = R"({"Clips": {"goal1": {"notes": [{"volume": 3}]}}})";
    Validated v = validate(warned);
    ASSERT_EQ(v.status, 0);
    ringshot::HeadlessOptions o;
    o.dataFile = writeTemp("warned.json", warned);
    auto r = scenario::run("run 1\nstate\n", o);
    EXPECT_EQ(r.status, 0);
    // Equal as a whole: the game adds no message to the validator's warnings and drops none.
    EXPECT_EQ(r.err, v.err);
    EXPECT_NE(r.err.find("Clips.goal1.notes[0].volume: 3 is outside"), std::string::npos);
}

TEST(CommandLine, EveryNumberOfTheCommandLineIsReadStrictly) {
    struct Case {
        const char* args;
        const char* refusal;  // nullptr: accepted
    };
    const char* score =
        "ringshot: --start-score needs a score, a whole number from 0 to 1000000000";
    const char* after = "ringshot: --after needs SECONDS, a decimal number from 0 to 35791394";
    const char* skill = "is not novice, beginner, strong or a number from 0 to 1";
    const char* botSeed = "ringshot: --seed needs a whole number from 0 to 18446744073709551615";
    // Modes differ between rows, so the same strictness is checked for headless runs, screenshots
    // and the workbench. An empty argument, a space on either side and a hex number are refused,
    // as is the first value past a limit: 1000000001 for the score, 2^64 for the seed.
    const Case cases[] = {
        {"--headless --start-score 57", nullptr},
        {"--headless --start-score ''", score},
        {"--headless --start-score ' 5'", score},
        {"--headless --start-score '5 '", score},
        {"--headless --start-score 0x10", score},
        {"--headless --start-score -1", score},
        {"--headless --start-score 1000000001", score},
        {"--screenshot x.png --after 0x1p3", after},
        {"--screenshot x.png --after ' 1'", after},
        {"--screenshot x.png --after ''", after},
        {"--bot 1 --skill 0x1", skill},
        {"--bot 1 --skill ' 0.5'", skill},
        {"--bot 1 --skill 1.5", skill},
        {"--bot 1 --skill ''", skill},
        {"--bot 0x2", "ringshot: --bot needs a number of runs, a whole number from 1 to 10000000"},
        {"--bot 1 --jobs ' 1'",
         "--jobs needs a number of processes, a whole number from 1 to 4096"},
        {"--bot 1 --seed 18446744073709551616", botSeed},
        {"--bot 1 --seed ' 5'", botSeed},
        {"--bot 1 --skill beginner --throws 1 --jobs 1 --seed 18446744073709551615", nullptr},
        {"--bot 1 --skill 0.25 --throws 1 --jobs 1", nullptr},
        // A screenshot's commands are its --script; headless input draws nothing.
        {"--screenshot x.png --replay x.in",
         "ringshot: --screenshot takes its commands from --script FILE, not --replay"},
        {"--headless --screenshot x.png",
         "ringshot: --screenshot takes its commands from --script FILE, not --headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Process p = ringshotBinary(std::string("--seed 1 ") + c.args, "run 0.1\nstate\n");
        if (!c.refusal) {
            EXPECT_EQ(p.status, 0) << p.err;
            // The accepted rows include workbench runs, which take no commands from the input, so
            // this asks only for some output and not for a state line.
            EXPECT_NE(p.out, "");
            continue;
        }
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.out, "");
        EXPECT_NE(p.err.find(c.refusal), std::string::npos) << p.err;
    }
}

// One parser reads the options of every front end, and --help names each one it knows (but
// the workbench's worker options) and no other.
TEST(CommandLine, HelpNamesEveryOptionTheParserKnows) {
    const std::string help = ringshot::helpText();
    std::set<std::string> known;
    for (const ringshot::KnownOption& o : ringshot::knownOptions()) {
        known.insert(o.name);
        // The spaces before and the space or line break after the name make it match as a whole
        // word: without them --screen would be found inside --screenshot. The comparison with
        // `shown` works both ways, so a hidden option that appears in the help fails too.
        const bool inHelp = help.find(std::string("  ") + o.name + " ") != std::string::npos ||
                            help.find(std::string("  ") + o.name + "\n") != std::string::npos;
        EXPECT_EQ(inHelp, o.shown) << o.name;
    }
    // An option's own line starts with it; its explanation's lines are indented further.
    std::istringstream lines(help);
    // The other direction: every option line in the help must name something the parser knows.
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || at > 8 || line.compare(at, 2, "--") != 0) continue;
        // For "  --seed N" the name starts at 2 and the next space is at 8, so 6 characters are
        // taken. When no space follows, the length comes out huge and substr stops at the end of
        // the line.
        const std::string name = line.substr(at, line.find(' ', at) - at);
        EXPECT_TRUE(known.count(name)) << name << " is in --help but not read";
    }
}

// A number means the same to every front end: the window's options and the workbench's take
// the same ranges from the one parser.
TEST(CommandLine, AnOptionTakesTheSameNumbersInEveryMode) {
    // Returns the parser's refusal, empty when it accepts. The list is taken by value because argv
    // needs writable characters, and the program name is inserted before the pointers are
    // collected, since inserting moves the strings. No null pointer ends argv, so the count is
    // what bounds it.
    auto parse = [](std::vector<std::string> args, ringshot::CommandLine& cl) {
        args.insert(args.begin(), "ringshot");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return ringshot::parseCommandLine(static_cast<int>(argv.size()), argv.data(), 1, cl);
    };
    for (const char* mode : {"--headless", "--bot"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> lead = {mode};
        // --bot takes a number of runs, so it needs one before further options can follow.
        if (std::string(mode) == "--bot") lead.push_back("1");
        auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> args = lead;
            args.insert(args.end(), more.begin(), more.end());
            return args;
        };
        ringshot::CommandLine top;
        EXPECT_EQ(
            parse(with({"--seed", "18446744073709551615", "--start-score", "1000000000"}), top),
            "");
        // The largest seed has to arrive unchanged; a step through a signed or floating type on
        // the way would lose it.
        EXPECT_EQ(top.game.seed, std::numeric_limits<uint64_t>::max());
        EXPECT_EQ(top.game.startScore, 1000000000);
        ringshot::CommandLine over;
        // These messages lack the "ringshot: " that the binary prints in front of them, because
        // the parser is called directly.
        EXPECT_EQ(parse(with({"--seed", "18446744073709551616"}), over),
                  "--seed needs a whole number from 0 to 18446744073709551615");
        EXPECT_EQ(parse(with({"--start-score", "1000000001"}), over),
                  "--start-score needs a score, a whole number from 0 to 1000000000");
    }
    // An option of one mode is refused by the other, by name.
    ringshot::CommandLine cl;
    EXPECT_EQ(parse({"--headless", "--throws", "5"}, cl), "--throws is an option of --bot RUNS");
    EXPECT_EQ(parse({"--bot", "1", "--screen", "1080x1920"}, cl),
              "--screen is not an option of --bot");
}

// Each of the session's calls writes itself down as a command line that does the same: what it
// played replays through the command line to the same state, to the last bit.
TEST(CommandLine, WhatTheSessionPlayedReplaysToTheSameState) {
    ringshot::HeadlessOptions o;
    o.seed = 4;
    o.startScore = 12;
    // Kept outside the block below because the session has to be gone before the replay starts its
    // own game, while its states and script are still needed.
    nlohmann::json mid, end;
    std::string script;
    {  // one game at a time: the game's managers are single instances
        ringshot::HeadlessSession s(o);
        platform::DataIssues issues;
        ASSERT_TRUE(s.buildScene(issues));
        // Switched on before the first call that plays something; whatever ran earlier would be
        // missing from the script, and the replay would drift from the first frame on.
        s.record(true);
        s.run(3.3);
        s.adsFill(false);
        // The advertisements and the network are switched off here and on again later, so the
        // script has to carry these switches at the right moment as well as the touches.
        s.network(false);
        s.press(-1.1552, -0.5);
        s.frames(2);
        s.move(-1.942, -1.3381);
        s.frames(1);
        s.release();
        s.frames(40);
        EXPECT_TRUE(s.click("PauseBtnClick"));
        s.frames(30);
        s.keyBack();  // the exit dialog over the pause menu
        s.frames(30);
        EXPECT_TRUE(s.click("NoExitBtnClick"));
        s.frames(30);
        EXPECT_TRUE(s.click("ResumeBtnClick"));
        EXPECT_FALSE(s.click("NoSuchBtnClick"));
        s.adsShowFail(true);
        s.adsLateReward(true);
        s.network(true);
        s.adsFill(true);
        // Taking a state is itself recorded, which is why the replay below prints exactly two.
        mid = s.state();
        const double x = mid["ball"]["x"], y = mid["ball"]["y"];
        // The drag starts at the ball's own position, full of digits, and lasts 1/7 of a second,
        // which no short decimal gives exactly. A script that rounded its numbers would end in a
        // different state.
        s.drag(x, y, x + 0.3, y - 1.7, 1.0 / 7);
        s.run(2);
        s.adClose();
        end = s.state();
        script = s.script();
    }
    EXPECT_NE(script.find("drag "), std::string::npos) << script;
    // The click on the unknown button returned false and did nothing, so it must leave no line
    // behind.
    EXPECT_EQ(script.find("NoSuchBtnClick"), std::string::npos) << script;

    // Started with the same options, so the replay has the same seed, 4, and the same starting
    // score, 12, as the recorded session.
    auto replay = scenario::run(script, o);
    ASSERT_EQ(replay.status, 0) << replay.err;
    auto states = replay.states();
    ASSERT_EQ(states.size(), 2u) << replay.out;
    // Whole states are compared with no tolerance. The script is shown on failure because the
    // fault may lie in what was written down and not in the replay.
    EXPECT_EQ(states[0], mid) << script;
    EXPECT_EQ(states[1], end);
    // The two states must lie frames apart, or matching the second would prove no more than
    // matching the first.
    EXPECT_NE(mid["frame"], end["frame"]);
}
