// Designer data reading: every problem names its place; values keep their defaults.
#include <gtest/gtest.h>

#include "platform/data.h"
#include "platform/data_fields.h"

using namespace platform;

// A value of the wrong type is an error and leaves the target alone, while a number outside its
// range or an unknown key is only a warning.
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
        // The node carries its path along, which is how the messages can name
        // "LevelDesigner.steps[2]"; the two empty steps before it make the index differ from zero.
        DataNode step = rootNode(*doc, issues).child("LevelDesigner").child("steps").at(2);
        step.allowKeys({"rotateSpeeds", "color"});
        // 7 appears in none of the documents, so finding it afterwards proves that a failed read
        // left the list untouched.
        std::vector<int32_t> speeds{7};
        // The range only triggers a warning: 300 is reported but kept.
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
    // The value is missing on the third line of the text. Only the prefix is compared, leaving the
    // column open.
    EXPECT_EQ(issues.errors[0].rfind("assets/game.json: line 3, column ", 0), 0u)
        << issues.errors[0];
}

TEST(Data, ColoursRoundTrip) {
    // Six digits mean an opaque colour, so formatting adds FF as the alpha.
    EXPECT_EQ(formatColor(*parseColor("#FF8000")), "#FF8000FF");
    EXPECT_EQ(formatColor(*parseColor("#11223344")), "#11223344");
    // Five digits, or a character that is not hexadecimal, give an empty result.
    EXPECT_FALSE(parseColor("#12345"));
    EXPECT_FALSE(parseColor("#GG0000"));
}
