// A designer object's table of keys: each key read once, defaults kept, and what is wrong named.
#include <gtest/gtest.h>

#include <string>

#include "platform/data.h"
#include "platform/data_fields.h"

using namespace platform;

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
