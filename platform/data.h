#pragma once
// Checked reading of designer data (JSON). Every problem is reported with the place in the
// file, e.g. "LevelDesigner.steps[2].rotateSpeeds[0]: expected an integer". Wrong types and
// syntax errors are errors; unknown keys and values outside their editor ranges are warnings,
// and such values are kept as written. A missing key keeps the caller's default.

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

struct DataIssues {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    void error(const std::string& path, std::string_view message);
    void warning(const std::string& path, std::string_view message);
    bool ok() const { return errors.empty(); }
};

// Lists and objects may nest this deep; deeper is an error (the readers walk by recursion).
constexpr size_t kMaxJsonDepth = 64;

// Parses text; on a syntax error, a number beyond a double or nesting deeper than
// kMaxJsonDepth reports "<where>: line L, column C: ..." and returns null. A key given twice in
// one object is a warning; the last one is used.
std::optional<nlohmann::json> parseJson(std::string_view text, const std::string& where,
                                        DataIssues& issues);
// Reads and parses a file; a missing or unreadable file is an error.
std::optional<nlohmann::json> loadJsonFile(const std::string& path, DataIssues& issues);

// A whole file's bytes, read with C stdio: iostreams would bring the whole of the C++ locale
// library into the web build. False when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out);
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// A number as a stream prints it by default: six significant digits, "%g".
std::string formatNumber(double v);

// Parses "#RRGGBB" or "#RRGGBBAA".
std::optional<Color> parseColor(std::string_view text);
std::string formatColor(Color c);  // "#RRGGBBAA"

// A JSON value with its path. Reading functions leave `out` unchanged when the key is missing
// or the value has the wrong type.
class DataNode {
  public:
    DataNode(const nlohmann::json* value, std::string path, DataIssues* issues)
        : value_(value), path_(std::move(path)), issues_(issues) {}

    const std::string& path() const { return path_; }
    const nlohmann::json* json() const { return value_; }
    bool isObject() const { return value_ && value_->is_object(); }
    bool isArray() const { return value_ && value_->is_array(); }
    bool has(std::string_view key) const;
    DataNode child(std::string_view key) const;  // missing: a node with no value
    size_t size() const { return isArray() ? value_->size() : 0; }
    DataNode at(size_t index) const;
    DataIssues& issues() const { return *issues_; }

    // Reports an error when this node exists and is not an object (returns false).
    bool expectObject() const;
    bool expectArray() const;
    // Unknown keys of this object are warnings.
    void allowKeys(std::initializer_list<std::string_view> keys) const;
    void allowKeys(std::span<const std::string_view> keys) const;

    // The editor's range: a value outside it is a warning, and kept.
    struct Range {
        double min, max;
    };
    // What the game can run with: beyond it a value would hang the game, exhaust its memory or
    // overflow, so it is clamped to these bounds, with a warning; or, where a clamped value
    // would change what the step validation sees, refused with an error.
    struct Limit {
        double min, max;
        bool refuse = false;
    };
    bool read(std::string_view key, bool& out) const;
    bool read(std::string_view key, int32_t& out, std::optional<Range> range = {},
              std::optional<Limit> limit = {}) const;
    bool read(std::string_view key, float& out, std::optional<Range> range = {},
              std::optional<Limit> limit = {}) const;
    bool read(std::string_view key, std::string& out) const;
    bool read(std::string_view key, Vec2& out, std::optional<Limit> limit = {}) const;  // [x, y]
    bool read(std::string_view key, Vec3& out) const;  // [x, y] or [x, y, z]
    bool read(std::string_view key, Color& out) const;
    bool read(std::string_view key, std::vector<int32_t>& out,
              std::optional<Range> range = {}) const;
    bool read(std::string_view key, std::vector<float>& out, std::optional<Range> range = {},
              std::optional<Limit> limit = {}) const;
    bool read(std::string_view key, std::vector<Color>& out) const;
    bool read(std::string_view key, std::vector<std::string>& out) const;
    // A name out of a fixed list: {"never", 0}, {"few", 25}, ...
    bool readEnum(std::string_view key, int32_t& out,
                  std::initializer_list<std::pair<std::string_view, int32_t>> names) const;

    // The same readers for this node's own value.
    bool get(bool& out) const;
    bool get(int32_t& out, std::optional<Range> range = {}, std::optional<Limit> limit = {}) const;
    bool get(float& out, std::optional<Range> range = {}, std::optional<Limit> limit = {}) const;
    bool get(std::string& out) const;
    bool get(Vec2& out, std::optional<Limit> limit = {}) const;
    bool get(Vec3& out) const;
    bool get(Color& out) const;

  private:
    bool checkRange(double& v, std::optional<Range> range, std::optional<Limit> limit) const;
    bool components(size_t count, std::optional<Limit> limit = {}) const;
    const nlohmann::json* value_;
    std::string path_;
    DataIssues* issues_;
};

// The root of a document: keys are read as "Section.key".
inline DataNode rootNode(const nlohmann::json& doc, DataIssues& issues) {
    return DataNode(&doc, "", &issues);
}

}  // namespace platform
