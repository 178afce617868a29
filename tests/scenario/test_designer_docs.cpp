// docs/designer-data.md against the designer tables and the shipped data: a key a designer can
// write, or finds in the shipped files, has its line in the docs.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/content/clip_recipe.h"
#include "platform/content/sprite_recipe.h"
#include "platform/data.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A part of the docs and the sections it is about: a table row names the sections in its first
// cell, a "##" or "###" part those in its heading (a "##" heading without any: its words).
struct Block {
    std::set<std::string> names;
    std::string text;
};

std::set<std::string> codeSpans(std::string_view s) {
    std::set<std::string> out;
    for (size_t a = s.find('`'); a != std::string_view::npos; a = s.find('`', a + 1)) {
        size_t b = s.find('`', a + 1);
        if (b == std::string_view::npos) break;
        out.emplace(s.substr(a + 1, b - a - 1));
        a = b;
    }
    return out;
}

std::vector<Block> blocks(const std::string& doc) {
    std::vector<Block> out;
    std::istringstream in(doc);
    std::string line;
    size_t part = SIZE_MAX;  // the "###" part being read
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            part = SIZE_MAX;
            const bool sub = line.rfind("### ", 0) == 0;
            if (sub || line.rfind("## ", 0) == 0) {
                std::set<std::string> names = codeSpans(line);
                if (names.empty() && !sub) names.insert(line.substr(3));
                out.push_back(Block{names, ""});
                part = out.size() - 1;
            }
            continue;
        }
        if (part != SIZE_MAX) out[part].text += line + "\n";
        if (line.rfind("|", 0) == 0)
            out.push_back(Block{codeSpans(line.substr(0, line.find('|', 1))), line});
    }
    return out;
}

// "LevelDesigner.steps[]" and "Sprites.*" are documented as "LevelDesigner.steps", "Sprites".
std::string docName(std::string_view path) {
    std::string s(path);
    for (auto cut : {"[]", ".*"})
        for (size_t p; (p = s.find(cut)) != std::string::npos;) s.erase(p, std::string(cut).size());
    return s;
}

// The keys of `sections` that no part about their section (or an enclosing one) names.
std::vector<std::string> undocumented(const std::string& doc,
                                      const std::vector<ringshot::SectionKeys>& sections) {
    std::vector<Block> parts = blocks(doc);
    std::vector<std::string> missing;
    for (const auto& s : sections) {
        std::vector<std::string> names;
        for (std::string n = docName(s.section);;) {
            names.push_back(n);
            size_t dot = n.rfind('.');
            if (dot == std::string::npos) break;
            n.resize(dot);
        }
        for (std::string_view key : s.keys) {
            bool found = false;
            for (const Block& b : parts)
                for (const std::string& n : names)
                    if (b.names.count(n) &&
                        (b.text.find("`" + std::string(key) + "`") != std::string::npos ||
                         b.text.find("`" + n + "." + std::string(key) + "`") != std::string::npos))
                        found = true;
            if (!found) missing.push_back(docName(s.section) + "." + std::string(key));
        }
    }
    return missing;
}

// The objects at a table's place in the data: "Ball.trail", every step, every sprite.
void objectsAt(const nlohmann::json& node, std::string_view path,
               std::vector<const nlohmann::json*>& out) {
    if (path.empty()) {
        if (node.is_object()) out.push_back(&node);
        return;
    }
    size_t dot = path.find('.');
    std::string_view head = path.substr(0, dot);
    std::string_view rest = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    if (head == "*") {
        if (node.is_object())
            for (const auto& v : node) objectsAt(v, rest, out);
        return;
    }
    bool each = head.size() > 2 && head.substr(head.size() - 2) == "[]";
    if (each) head.remove_suffix(2);
    if (!node.is_object() || !node.contains(std::string(head))) return;
    const nlohmann::json& child = node[std::string(head)];
    if (!each) return objectsAt(child, rest, out);
    if (child.is_array())
        for (const auto& v : child) objectsAt(v, rest, out);
}

const std::string kDocs = RINGSHOT_SOURCE_DIR "/docs/designer-data.md";
const std::string kAssets = RINGSHOT_SOURCE_DIR "/assets";

// The scene's tables, and those the sprite and clip recipes are read through: a shape layer's
// keys by its type ("Sprites.*.shape.ring").
std::vector<ringshot::SectionKeys> allTables(std::vector<std::string>& names) {
    std::vector<ringshot::SectionKeys> out = ringshot::designerTables();
    const auto shapes = platform::sprite_recipe::shapeKeys();
    names.reserve(shapes.size());
    for (const auto& s : shapes) {
        names.push_back("Sprites.*.shape." + std::string(s.type));
        out.push_back({names.back(), s.keys});
    }
    for (auto& t : platform::clip_recipe::tables()) out.push_back({t.where, std::move(t.keys)});
    return out;
}

}  // namespace

TEST(DesignerDocs, EveryKeyOfTheTablesIsDocumentedInItsSection) {
    std::string doc = readText(kDocs);
    ASSERT_FALSE(doc.empty()) << kDocs;
    std::vector<std::string> names;
    std::vector<std::string> missing = undocumented(doc, allTables(names));
    std::string list;
    for (const auto& m : missing) list += m + "\n";
    EXPECT_TRUE(missing.empty()) << "not in " << kDocs << ":\n" << list;

    // Runs that draw nothing read a sprite's entry through the scene's table: it allows what
    // the recipe does.
    for (const auto& t : ringshot::designerTables())
        if (t.section == "Sprites.*") {
            EXPECT_EQ(t.keys, platform::sprite_recipe::recipeKeys());
        }

    // The check itself: a key left out of its section's row, or documented only under
    // another section, is found.
    const std::string small =
        "| `Ball` | `radius`, `mass` |\n| `Catcher` | `friction` |\n"
        "### A step (`LevelDesigner.steps`)\n\n| `name` | |\n";
    std::vector<ringshot::SectionKeys> tables = {{"Ball", {"radius", "friction"}},
                                                 {"LevelDesigner.steps[]", {"name", "mass"}}};
    EXPECT_EQ(undocumented(small, tables),
              (std::vector<std::string>{"Ball.friction", "LevelDesigner.steps.mass"}));
}

TEST(DesignerDocs, EveryShippedKeyIsATableKeyAndDocumented) {
    platform::DataIssues issues;
    ringshot::GameDataFiles files = ringshot::defaultDataFiles();
    files.shipped = kAssets + "/ringshot.json";
    files.animations = kAssets + "/animations.json";
    nlohmann::json data, animations;
    ASSERT_TRUE(ringshot::loadGameData(files, data, animations, issues));
    std::string doc = readText(kDocs);

    for (const auto& [section, value] : data.items()) {
        bool known = false;
        for (std::string_view name : ringshot::sectionNames()) known |= name == section;
        EXPECT_TRUE(known) << section;
    }
    std::vector<ringshot::SectionKeys> shipped;
    for (const auto& t : ringshot::designerTables()) {
        std::vector<const nlohmann::json*> objects;
        objectsAt(data, t.section, objects);
        EXPECT_FALSE(objects.empty()) << t.section << " is not in the shipped data";
        ringshot::SectionKeys keys{t.section, {}};
        for (const nlohmann::json* o : objects)
            for (const auto& [key, v] : o->items()) {
                bool inTable = false;
                for (std::string_view k : t.keys)
                    if (k == key) {
                        inTable = true;
                        keys.keys.push_back(k);
                    }
                EXPECT_TRUE(inTable) << t.section << "." << key;
            }
        shipped.push_back(std::move(keys));
    }
    std::string list;
    for (const auto& m : undocumented(doc, shipped)) list += m + "\n";
    EXPECT_EQ(list, "") << "not in " << kDocs;
    for (const auto& [key, v] : animations.items())
        EXPECT_NE(doc.find("`" + key + "`"), std::string::npos) << "animations.json: " << key;
}
