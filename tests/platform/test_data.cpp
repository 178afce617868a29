// Designer data reading: every problem names its place; values keep their defaults.
#include <gtest/gtest.h>

#include "platform/data.h"
#include "platform/data_fields.h"

using namespace platform;

TEST(Data, ProblemsNameTheirPlace) {
    struct Case {
        const char* doc;
        const char* error;
        const char* warning;
    };
    const Case cases[] = {
        {R"({"LevelDesigner": {"steps": [{}, {}, {"rotateSpeeds": [1.5]}]}})",
         "LevelDesigner.steps[2].rotateSpeeds[0]: expected an integer", nullptr},
        {R"({"LevelDesigner": {"steps": [{}, {}, {"rotateSpeeds": [300]}]}})", nullptr,
         "LevelDesigner.steps[2].rotateSpeeds[0]: 300 is outside its range -200 to 200 (kept)"},
        {R"({"LevelDesigner": {"steps": [{}, {}, {"rotateSpeeds": 5}]}})",
         "LevelDesigner.steps[2].rotateSpeeds: expected a list", nullptr},
        {R"({"LevelDesigner": {"steps": [{}, {}, {"color": "red"}]}})",
         "LevelDesigner.steps[2].color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"", nullptr},
        {R"({"LevelDesigner": {"steps": [{}, {}, {"bogus": 1}]}})", nullptr,
         "LevelDesigner.steps[2].bogus: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        DataIssues issues;
        auto doc = parseJson(c.doc, "data.json", issues);
        ASSERT_TRUE(doc);
        DataNode step = rootNode(*doc, issues).child("LevelDesigner").child("steps").at(2);
        step.allowKeys({"rotateSpeeds", "color"});
        std::vector<int32_t> speeds{7};
        step.read("rotateSpeeds", speeds, DataNode::Range{-200, 200});
        Color color;
        step.read("color", color);
        if (c.error) {
            ASSERT_EQ(issues.errors.size(), 1u);
            EXPECT_EQ(issues.errors[0], c.error);
            EXPECT_EQ(speeds, std::vector<int32_t>{7});  // a bad value changes nothing
        } else {
            EXPECT_TRUE(issues.errors.empty());
        }
        if (c.warning) {
            ASSERT_EQ(issues.warnings.size(), 1u);
            EXPECT_EQ(issues.warnings[0], c.warning);
        }
    }
}

TEST(Data, SyntaxErrorsGiveLineAndColumn) {
    DataIssues issues;
    EXPECT_FALSE(parseJson("{\n  \"a\": 1,\n  \"b\": }\n", "assets/game.json", issues));
    ASSERT_EQ(issues.errors.size(), 1u);
    EXPECT_EQ(issues.errors[0].rfind("assets/game.json: line 3, column ", 0), 0u)
        << issues.errors[0];
}

TEST(Data, ColoursRoundTrip) {
    EXPECT_EQ(formatColor(*parseColor("#FF8000")), "#FF8000FF");
    EXPECT_EQ(formatColor(*parseColor("#11223344")), "#11223344");
    EXPECT_FALSE(parseColor("#12345"));
    EXPECT_FALSE(parseColor("#GG0000"));
}

namespace {

struct Sample {
    float speed = 2;
    int32_t count = 3;
    std::string name = "none";
};
constexpr platform::Field<Sample> kSampleFields[] = {
    {"speed", &Sample::speed, platform::DataNode::Range{0, 10}, platform::DataNode::Limit{0, 100}},
    {"count", &Sample::count, platform::DataNode::Range{1, 5}},
    {"name", &Sample::name},
    {"taken"},  // another reader's
};

}  // namespace

TEST(Data, FieldsReadTheirKeysKeepDefaultsAndNameWhatIsWrong) {
    struct Case {
        const char* json;
        float speed;
        int32_t count;
        const char* name;
        const char* warning;  // the one warning expected, or null
    };
    const Case cases[] = {
        {R"({})", 2, 3, "none", nullptr},
        {R"({"speed": 4.5, "count": 2, "name": "ring", "taken": [1]})", 4.5f, 2, "ring", nullptr},
        {R"({"speed": 20})", 20, 3, "none", "S.speed"},            // outside the editor's range
        {R"({"speed": 1e9})", 100, 3, "none", "S.speed"},          // clamped to its limit
        {R"({"count": 9, "bogus": 1})", 2, 9, "none", "S.bogus"},  // unknown key (and range)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DataIssues issues;
        nlohmann::json doc = {{"S", nlohmann::json::parse(c.json)}};
        Sample s;
        EXPECT_TRUE(
            platform::readFields(platform::rootNode(doc, issues).child("S"), kSampleFields, s));
        EXPECT_FLOAT_EQ(s.speed, c.speed);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.name, c.name);
        EXPECT_TRUE(issues.errors.empty());
        if (!c.warning) {
            EXPECT_TRUE(issues.warnings.empty());
        } else {
            bool named = false;
            for (const std::string& w : issues.warnings)
                if (w.find(c.warning) != std::string::npos) named = true;
            EXPECT_TRUE(named) << testing::PrintToString(issues.warnings);
        }
    }
    // A value of the wrong type is an error that names it, and the default stays.
    DataIssues issues;
    nlohmann::json doc = {{"S", {{"speed", "fast"}}}};
    Sample s;
    platform::readFields(platform::rootNode(doc, issues).child("S"), kSampleFields, s);
    EXPECT_FLOAT_EQ(s.speed, 2);
    ASSERT_EQ(issues.errors.size(), 1u);
    EXPECT_NE(issues.errors[0].find("S.speed"), std::string::npos);
}
