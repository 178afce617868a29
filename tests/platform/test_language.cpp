// The device's language: its tags matched to the tables, and the POSIX variables read in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/language.h"

TEST(Language, DeviceTagsFindTheirTableAndEverythingElseIsEnglish) {
    const std::vector<std::string> tables = {"en", "tr", "pt-BR"};
    struct Case {
        std::vector<std::string> preferred;
        const char* picked;
    };
    const Case cases[] = {
        {{"tr_TR.UTF-8"}, "tr"},
        {{"tr-TR"}, "tr"},
        {{"TR"}, "tr"},
        {{"fr-FR", "tr"}, "tr"},       // the first with a table
        {{"de_DE.UTF-8@euro"}, "en"},  // none: English
        {{"pt_PT"}, "pt-BR"},          // by the primary subtag
        {{"pt-br"}, "pt-BR"},
        {{"C"}, "en"},
        {{"POSIX", "tr"}, "tr"},
        {{"", "x", "tr!"}, "en"},  // not tags
        {{}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::pickLanguage(c.preferred, tables, "en"), c.picked)
            << testing::PrintToString(c.preferred);

    // LC_ALL, else LC_MESSAGES, else LANG.
    static std::map<std::string, std::string> env;
    auto fake = [](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    env = {{"LANG", "tr_TR.UTF-8"}};
    EXPECT_EQ(platform::posixLanguage(fake), "tr_TR.UTF-8");
    env = {{"LANG", "tr_TR.UTF-8"}, {"LC_MESSAGES", "de_DE"}};
    EXPECT_EQ(platform::posixLanguage(fake), "de_DE");
    env = {{"LANG", "tr_TR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "C"}};
    EXPECT_EQ(platform::posixLanguage(fake), "C");
    env = {{"LANG", "tr_TR.UTF-8"}, {"LC_ALL", ""}};
    EXPECT_EQ(platform::posixLanguage(fake), "tr_TR.UTF-8");
    env = {};
    EXPECT_EQ(platform::posixLanguage(fake), "");
}
