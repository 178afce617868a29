// The command line itself: validation output and exit codes, malformed commands, data files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scenario/scenario.h"

namespace {

std::string writeTemp(const std::string& name, const std::string& text) {
    // One folder per process: ctest runs tests in parallel.
    auto dir = std::filesystem::temp_directory_path() /
               ("ringshot-cli-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
}

struct Validated {
    int status;
    std::string out, err;
};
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
    const Case cases[] = {
        // The shipped steps are clean.
        {"{}", 0, ""},
        {R"({"LevelDesigner": {"steps": []}})", 1,
         "error: steps is null! >> Make at least one step: in the inspector window >> Steps "
         "array\n"},
        {R"({"LevelDesigner": {"steps": [{"name": "a", "startFrom": 1, "has2Guard": true,
             "rotateSpeeds": [5, 0]}]}})",
         1, "error: rotateSpeeds[1] should not be 0\n"},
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

TEST(CommandLine, ValidateStopsOnFilesItCannotLoad) {
    Validated bad = validate("{ \"LevelDesigner\": ");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("invalid JSON"), std::string::npos);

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
        EXPECT_EQ(v.out, "");
        EXPECT_NE(v.err.find(error), std::string::npos) << v.err;
    }
}

// Every way the reader can refuse a file is a located error and status 2, under --validate and
// under --data alike.
TEST(CommandLine, FilesTheReaderRefusesAreLocatedErrors) {
    std::string deepList = std::string(300000, '[') + std::string(300000, ']');
    std::string deepMenu = R"({"UIManeger": {"elements": [)";
    for (int i = 0; i < 5000; ++i) deepMenu += R"({"name": "e", "children": [)";
    for (int i = 0; i < 5000; ++i) deepMenu += "]}";
    deepMenu += "]}}";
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
        SCOPED_TRACE(json.substr(0, 80));
        Validated v = validate(json);
        EXPECT_EQ(v.status, 2);
        EXPECT_NE(v.err.find(error), std::string::npos) << v.err;

        ringshot::HeadlessOptions o;
        o.dataFile = writeTemp("d.json", json);
        auto r = scenario::run("state\n", o);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        EXPECT_TRUE(r.states().empty());
    }
    // A device would be read for ever.
    std::ostringstream out, err;
    EXPECT_EQ(ringshot::runValidate("/dev/zero", out, err), 2);
    EXPECT_EQ(err.str(), "error: /dev/zero: is not a file\n");
}

// Values that would hang the game, exhaust its memory or overflow are clamped with a warning
// naming their place; the game then starts and plays a throw.
TEST(CommandLine, ValuesTheGameCannotRunWithAreClampedWithALocatedWarning) {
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
        EXPECT_NE(v.err.find(std::string(warning) + "\n"), std::string::npos) << v.err;

        ringshot::HeadlessOptions o;
        o.dataFile = writeTemp("v.json", json);
        auto r = scenario::run("run 5\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\nstate\n", o);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
        ASSERT_EQ(r.states().size(), 1u);
        EXPECT_TRUE(r.last()["ball"]["x"].is_number() && r.last()["ball"]["y"].is_number())
            << r.last()["ball"];
    }
}

TEST(CommandLine, MalformedCommandsAreReportedAndSkipped) {
    auto r = scenario::run("bogus\nrun\nrun x\nclick NoSuchHandler\nframes 2\nstate\n");
    EXPECT_TRUE(r.has("error: unknown command bogus")) << r.out;
    EXPECT_TRUE(r.has("error: usage: run SECONDS"));
    EXPECT_TRUE(r.has("error: no reachable button NoSuchHandler"));
    EXPECT_EQ(r.last()["frame"], 2);
    EXPECT_EQ(r.status, 0);
}

TEST(CommandLine, ABrokenDataFileStopsTheRunWithStatusTwo) {
    ringshot::HeadlessOptions o;
    o.dataFile = writeTemp("broken.json", R"({"GameManeger": {"pushforce": "strong"}})");
    auto r = scenario::run("state\n", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("GameManeger.pushforce: expected a number"), std::string::npos) << r.err;
    EXPECT_TRUE(r.states().empty());
}

TEST(CommandLine, AShortPaletteIsAnErrorAndTheGameQuits) {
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
    EXPECT_TRUE(r.states().empty());
}
