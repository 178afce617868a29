/*
 * Turns JSON text into documents and documents into typed values, collecting problems as
 * path-and-message entries in a DataIssues. Text passes from loadJsonFile through readWholeFile to
 * parseJson, where a DocumentBuilder assembles the tree from the library's parse events. Readers
 * then walk that tree with DataNode, which carries a value pointer, the path that led to it and
 * the issue list. A missing value makes a read return false without a message, while a value of
 * the wrong kind also adds an error; in both cases the caller's variable keeps what it held, so
 * defaults can be set beforehand.
 */
#include "platform/data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

namespace platform {

using nlohmann::json;

// Records the problem and returns, so stopping is up to the caller. An entry reads "path:
// message".
void DataIssues::error(const std::string& path, std::string_view message) {
    errors.push_back(path + ": " + std::string(message));
}
void DataIssues::warning(const std::string& path, std::string_view message) {
    warnings.push_back(path + ": " + std::string(message));
}

namespace {

// Line and column (from 1) of a byte offset.
std::string lineColumn(std::string_view text, size_t offset) {
    int line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the bracket that opens level `depth` stands (strings and comments skipped).
size_t openingOfLevel(std::string_view t, size_t depth) {
    // The builder's open() is not told where in the text it is, so the place is found again by a
    // second, light scan. With depth 2, {"a":[1]} gives offset 5, the square bracket.
    size_t level = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            // Brackets inside a string must not change the level. A backslash skips the character
            // after it, so an escaped quote does not end the string.
            for (++i; i < t.size() && t[i] != '"'; ++i)
                if (t[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t end = t.find("*/", i + 2);
            // Leaves i on the closing slash, and the loop's own increment then steps past it.
            i = end == std::string_view::npos ? t.size() : end + 1;
        } else if (c == '[' || c == '{') {
            if (++level == depth) return i;
        } else if ((c == ']' || c == '}') && level > 0) {
            --level;
        }
    }
    // No bracket opens that level: the result is the end of the text, which lineColumn accepts.
    return t.size();
}

// Builds the document as the library's own parser does, and also caps the nesting (the readers
// walk documents by recursion) and reports a key given twice in one object.
class DocumentBuilder {
  public:
    // The callback gets the path of a repeated key, such as "a[0].b"; what to do about it is left
    // to the caller.
    explicit DocumentBuilder(std::function<void(const std::string&)> duplicate)
        : duplicate_(std::move(duplicate)) {}

    json root;
    bool tooDeep = false;
    // Offset from 0 into the text, as lineColumn takes it; it has a meaning once parse_error has
    // run.
    size_t errorOffset = 0;
    std::string errorWhat;
    bool failed = false;

    // The public methods from here to parse_error are the event interface that json::sax_parse
    // calls. Returning true lets parsing go on, and false stops it.
    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(json::number_integer_t v) { return add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return add(v); }
    bool number_float(json::number_float_t v, const std::string&) { return add(v); }
    bool string(std::string& v) { return add(std::move(v)); }
    bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
    bool start_object(size_t) { return open(json::value_t::object); }
    bool start_array(size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Chooses where the next value will go. A new key gets a null member at once, which place()
    // then overwrites. A repeated key reuses its member, so the later value replaces the earlier
    // one whole: two objects under one key are not merged.
    bool key(std::string& k) {
        json& object = *stack_.back().value;
        auto it = object.find(k);
        if (it != object.end()) {
            duplicate_(pathTo(k));
            slot_ = &*it;
        } else {
            slot_ = &object[k];
        }
        // Comes last because k is moved from here, while the lookup and the duplicate's path still
        // need it.
        stack_.back().key = std::move(k);
        return true;
    }
    bool parse_error(size_t position, const std::string& token, const json::exception& e) {
        failed = true;
        // The library counts the characters read so far, so the last one read is at position - 1.
        errorOffset = position > 0 ? position - 1 : 0;
        if (e.id == 406) {  // a number beyond a double: point at its start
            // The whole number has been read by now, so its length is taken off. In [1e999] the
            // position is 6 and the token has 5 characters, which gives offset 1, where the number
            // begins.
            errorOffset = position >= token.size() ? position - token.size() : 0;
            errorWhat = "the number " + token + " is out of range";
            return false;
        }
        // Shortens the library's message, since parseJson puts its own position in front. "[tag]
        // b; c" becomes "c"; without a semicolon, "[tag] b" becomes "b".
        std::string what = e.what();
        if (auto p = what.find("; "); p != std::string::npos)
            what = what.substr(p + 2);
        else if (auto q = what.find("] "); q != std::string::npos)
            what = what.substr(q + 2);
        errorWhat = "invalid JSON: " + what;
        return false;
    }

  private:
    // One array or object that is still open. The pointer leads into the tree under root.
    struct Level {
        json* value;
        std::string key;  // objects: the key being read
    };

    // Puts a value where the parse stands: as the root, at the end of the open array, or in the
    // member chosen by the last key(). The returned address is what open() keeps for a nested
    // container.
    json* place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& top = *stack_.back().value;
        if (top.is_array()) {
            top.push_back(std::move(v));
            // push_back may move the array's elements, but an array grows only while it is the
            // innermost open level. No deeper Level points into it then, so the addresses on the
            // stack stay valid.
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    template <class V>
    bool add(V&& v) {
        place(json(std::forward<V>(v)));
        return true;
    }
    bool open(json::value_t type) {
        // Tested before pushing, so exactly kMaxJsonDepth levels may be open and the next bracket
        // is refused. Stopping here raises no parse_error, hence the separate tooDeep flag.
        if (stack_.size() >= kMaxJsonDepth) {
            tooDeep = failed = true;
            return false;
        }
        stack_.push_back({place(json(type)), {}});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
    // Call it before the new key is stored in the top level: that level's own key is still the
    // previous one, so the argument stands in for it. For {"a":[{"b":1,"b":2}]} the levels give
    // "a", "[0]" and ".b", together "a[0].b".
    std::string pathTo(const std::string& key) const {
        std::string path;
        for (size_t i = 0; i < stack_.size(); ++i) {
            const Level& l = stack_[i];
            const std::string& k = i + 1 < stack_.size() ? l.key : key;
            if (l.value->is_array())
                path += "[" + std::to_string(l.value->size() - 1) + "]";
            else
                path += (path.empty() ? "" : ".") + k;
        }
        return path;
    }

    // Open containers, outermost first; empty until the root container opens and again once it
    // closes.
    std::vector<Level> stack_;
    // The member that receives the next value in an object. Each key() sets it again, so a nested
    // object may change it freely.
    json* slot_ = nullptr;
    std::function<void(const std::string&)> duplicate_;
};

}  // namespace

// Returns the document or adds an error and returns nothing. Duplicate keys are warnings and do
// not stop the parse.
std::optional<json> parseJson(std::string_view text, const std::string& where, DataIssues& issues) {
    DocumentBuilder builder([&](const std::string& path) {
        issues.warning(where, path + ": duplicate key (the last one is used)");
    });
    bool ok = false;
    try {
        // The first true is strict mode: anything but white space or comments after the document
        // is an error.
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true,
                             /*ignore_comments=*/true);
    } catch (const json::exception& e) {  // the reader reports through the builder; this is a guard
        issues.error(where, std::string("cannot be read: ") + e.what());
        return std::nullopt;
    }
    // Must come before the general failure test: open() sets both flags but leaves errorWhat
    // empty. The level sought is one past the cap, the bracket that was refused.
    if (builder.tooDeep) {
        issues.error(where, lineColumn(text, openingOfLevel(text, kMaxJsonDepth + 1)) +
                                ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                                " levels");
        return std::nullopt;
    }
    if (!ok || builder.failed) {
        issues.error(where, lineColumn(text, builder.errorOffset) + ": " + builder.errorWhat);
        return std::nullopt;
    }
    // A member is not moved implicitly on return; without std::move the whole tree would be
    // copied.
    return std::move(builder.root);
}

std::optional<json> loadJsonFile(const std::string& path, DataIssues& issues) {
    // A device such as /dev/zero would be read for ever; pipes end when their writer does.
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code form does not throw for a missing file. Such a path passes the type test
    // below and is reported by the failed open instead. Links are followed, so a link to a
    // directory is refused as well.
    fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::character || type == fs::file_type::block ||
        type == fs::file_type::directory) {
        issues.error(path, "is not a file");
        return std::nullopt;
    }
    std::string text;
    if (!readWholeFile(path, text)) {
        issues.error(path, "cannot be read");
        return std::nullopt;
    }
    return parseJson(text, path, issues);
}

namespace {
// One body for both the text and the byte overloads. The output is emptied first, so after a
// failure it holds nothing or the part read so far, not its old content.
template <class Bytes>
bool readBytes(const std::string& path, Bytes& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
    // before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
}  // namespace

bool readWholeFile(const std::string& path, std::string& out) { return readBytes(path, out); }
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    return readBytes(path, out);
}

// Six significant digits without trailing zeros: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
std::string formatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::optional<Color> parseColor(std::string_view t) {
    // Fixing the length at 7 or 9 here keeps the paired digit reads below inside the text.
    if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) return std::nullopt;
    auto hex = [&](size_t i) -> int {
        auto d = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // A bad digit in either half makes the pair -1, which no valid pair can give.
        int hi = d(t[i]), lo = d(t[i + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    // Alpha starts opaque and is overwritten only by the nine-character form. "#FF8000" gives 1,
    // about 0.502, 0 and alpha 1.
    int v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < (t.size() - 1) / 2; ++k) {
        v[k] = hex(1 + 2 * k);
        if (v[k] < 0) return std::nullopt;
    }
    return Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

std::string formatColor(Color c) {
    auto b = [](float f) {
        // Clamping keeps each channel to two hex digits. Rounding rather than truncating lets a
        // colour read by parseColor return to the same bytes; 0.5 becomes 127.5, then 128, written
        // 80.
        long v = std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f);
        return static_cast<unsigned>(v);
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

namespace {
// An empty path is the document's root, so its keys get no leading dot.
std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
const char* typeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        // Integers, unsigned integers and floats share this name.
        default:
            return "a number";
    }
}
}  // namespace

// A key whose value is null counts as present.
bool DataNode::has(std::string_view key) const {
    return isObject() && value_->contains(std::string(key));
}

// Works on a missing or non-object node too, and gives a node without a value. Lookups can
// therefore be chained without checks, and the path still names the place asked for. The node
// points into the document, which has to outlive it.
DataNode DataNode::child(std::string_view key) const {
    const nlohmann::json* v = nullptr;
    if (isObject()) {
        auto it = value_->find(std::string(key));
        if (it != value_->end()) v = &*it;
    }
    return DataNode(v, join(path_, key), issues_);
}

// An index past the end, or a node that is not a list, gives an empty node as child() does.
DataNode DataNode::at(size_t index) const {
    const nlohmann::json* v = isArray() && index < value_->size() ? &(*value_)[index] : nullptr;
    return DataNode(v, path_ + "[" + std::to_string(index) + "]", issues_);
}

// Absence is not an error here; an optional section is skipped quietly, and only a value of
// another kind is reported.
bool DataNode::expectObject() const {
    if (!value_) return false;
    if (value_->is_object()) return true;
    issues_->error(path_, "expected an object");
    return false;
}

bool DataNode::expectArray() const {
    if (!value_) return false;
    if (value_->is_array()) return true;
    issues_->error(path_, "expected a list");
    return false;
}

void DataNode::allowKeys(std::initializer_list<std::string_view> keys) const {
    allowKeys(std::span<const std::string_view>(keys.begin(), keys.size()));
}

// Unknown keys are warnings, so a misspelt one does not stop loading: its reader finds nothing and
// the default stays.
void DataNode::allowKeys(std::span<const std::string_view> keys) const {
    if (!isObject()) return;
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        bool known = false;
        for (auto k : keys)
            if (it.key() == k) known = true;
        if (!known) issues_->warning(join(path_, it.key()), "unknown key");
    }
}

// A limit is binding and a range is advice. With a limit of 0 to 10, 12 is refused with an error
// or becomes 10 with a warning, as limit->refuse says. With a range of 0 to 5 and no limit, 7 is
// kept with a warning. False means the value must not be used.
bool DataNode::checkRange(double& v, std::optional<Range> range, std::optional<Limit> limit) const {
    char buf[160];
    if (limit && (v < limit->min || v > limit->max)) {
        if (limit->refuse) {
            std::snprintf(buf, sizeof buf,
                          "%.10g is beyond what the game can run with (%.10g to %.10g)", v,
                          limit->min, limit->max);
            issues_->error(path_, buf);
            return false;
        }
        double clamped = std::clamp(v, limit->min, limit->max);
        std::snprintf(buf, sizeof buf,
                      "%.10g is beyond what the game can run with (%.10g to %.10g); using %.10g", v,
                      limit->min, limit->max, clamped);
        issues_->warning(path_, buf);
        v = clamped;
        // Skips the range test, so a clamped value gets one warning, not two.
        return true;
    }
    if (!range || (v >= range->min && v <= range->max)) return true;
    std::snprintf(buf, sizeof buf, "%g is outside its range %g to %g (kept)", v, range->min,
                  range->max);
    issues_->warning(path_, buf);
    return true;
}

bool DataNode::get(bool& out) const {
    if (!value_) return false;
    if (!value_->is_boolean()) {
        issues_->error(path_, std::string("expected true or false, found ") + typeName(*value_));
        return false;
    }
    out = value_->get<bool>();
    return true;
}

bool DataNode::get(int32_t& out, std::optional<Range> range, std::optional<Limit> limit) const {
    if (!value_) return false;
    // A float without a fraction counts as an integer: 3.0 is taken, 3.5 is not.
    bool integral =
        value_->is_number_integer() ||
        (value_->is_number_float() && std::floor(value_->get<double>()) == value_->get<double>());
    if (!integral) {
        issues_->error(path_, "expected an integer");
        return false;
    }
    double d = value_->get<double>();
    // Has to precede the cast below, because converting a double outside the 32-bit range to
    // int32_t is undefined.
    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) {
        issues_->error(path_, "integer out of the 32-bit range");
        return false;
    }
    if (!checkRange(d, range, limit)) return false;
    out = static_cast<int32_t>(d);
    return true;
}

bool DataNode::get(float& out, std::optional<Range> range, std::optional<Limit> limit) const {
    if (!value_) return false;
    if (!value_->is_number()) {
        issues_->error(path_, std::string("expected a number, found ") + typeName(*value_));
        return false;
    }
    double d = value_->get<double>();
    // Comes before the limit, so a number no float can hold is refused even where a limit would
    // clamp. With a clamping limit of 0 to 10, 1e38 becomes 10 but 1e39 is an error.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        issues_->error(path_, "number out of range");
        return false;
    }
    if (!checkRange(d, range, limit)) return false;
    out = static_cast<float>(d);
    return true;
}

bool DataNode::get(std::string& out) const {
    if (!value_) return false;
    if (!value_->is_string()) {
        issues_->error(path_, std::string("expected a string, found ") + typeName(*value_));
        return false;
    }
    out = value_->get<std::string>();
    return true;
}

// Each component of a vector must fit a float, like a single number; with a limit, components
// beyond it are clamped, with a warning.
bool DataNode::components(size_t count, std::optional<Limit> limit) const {
    // Goes on after a bad component, so one pass reports them all.
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        DataNode c = at(i);
        // Callers check first that the elements are numbers, since get<double> throws on other
        // kinds. This d is a copy: clamping it gives the warning but does not change the document.
        double d = c.json()->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            issues_->error(c.path(), "number out of range");
            ok = false;
        } else if (limit && !c.checkRange(d, std::nullopt, limit)) {
            ok = false;
        }
    }
    return ok;
}

bool DataNode::get(Vec2& out, std::optional<Limit> limit) const {
    if (!value_) return false;
    if (!value_->is_array() || value_->size() != 2 || !(*value_)[0].is_number() ||
        !(*value_)[1].is_number()) {
        issues_->error(path_, "expected [x, y]");
        return false;
    }
    if (!components(2, limit)) return false;
    auto component = [&](size_t i) {
        double d = (*value_)[i].get<double>();
        // Repeats the clamp that components() made on its own copy. With a clamping limit of -100
        // to 100, [150, 3] is stored as 100 and 3. A refusing limit has already returned above.
        return static_cast<float>(limit ? std::clamp(d, limit->min, limit->max) : d);
    };
    out = {component(0), component(1)};
    return true;
}

bool DataNode::get(Vec3& out) const {
    if (!value_) return false;
    bool ok = value_->is_array() && (value_->size() == 2 || value_->size() == 3);
    if (ok)
        for (const auto& e : *value_) ok = ok && e.is_number();
    if (!ok) {
        issues_->error(path_, "expected [x, y] or [x, y, z]");
        return false;
    }
    // After this check the conversions to float below cannot overflow; a list of two numbers gets
    // z = 0.
    if (!components(value_->size())) return false;
    out = {(*value_)[0].get<float>(), (*value_)[1].get<float>(),
           value_->size() == 3 ? (*value_)[2].get<float>() : 0.0f};
    return true;
}

bool DataNode::get(Color& out) const {
    if (!value_) return false;
    // A value that is not a string and a string that is not a colour end in the same error.
    std::optional<Color> c =
        value_->is_string() ? parseColor(value_->get<std::string>()) : std::nullopt;
    if (!c) {
        issues_->error(path_, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return false;
    }
    out = *c;
    return true;
}

// The read overloads find the key and leave checking and reporting to the matching get. A true
// result may still mean a clamped or out-of-range value that drew a warning.
bool DataNode::read(std::string_view key, bool& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, int32_t& out, std::optional<Range> r,
                    std::optional<Limit> l) const {
    return child(key).get(out, r, l);
}
bool DataNode::read(std::string_view key, float& out, std::optional<Range> r,
                    std::optional<Limit> l) const {
    return child(key).get(out, r, l);
}
bool DataNode::read(std::string_view key, std::string& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, Vec2& out, std::optional<Limit> l) const {
    return child(key).get(out, l);
}
bool DataNode::read(std::string_view key, Vec3& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, Color& out) const { return child(key).get(out); }

namespace {
// Replaces the output only when all elements are good, yet reads on after a bad one so that each
// is reported. [1, "x", 3] read over {7} gives an error for element 1 and leaves {7}. An empty
// list is valid and empties the output. The trailing arguments go to get unchanged.
template <class T, class... R>
bool readList(const DataNode& list, std::vector<T>& out, R... range) {
    if (!list.json()) return false;
    if (!list.expectArray()) return false;
    std::vector<T> values;
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        T v{};
        if (list.at(i).get(v, range...))
            values.push_back(v);
        else
            ok = false;
    }
    if (ok) out = std::move(values);
    return ok;
}
}  // namespace

bool DataNode::read(std::string_view key, std::vector<int32_t>& out, std::optional<Range> r) const {
    return readList(child(key), out, r);
}
bool DataNode::read(std::string_view key, std::vector<float>& out, std::optional<Range> r,
                    std::optional<Limit> l) const {
    return readList(child(key), out, r, l);
}
bool DataNode::read(std::string_view key, std::vector<Color>& out) const {
    return readList(child(key), out);
}
bool DataNode::read(std::string_view key, std::vector<std::string>& out) const {
    return readList(child(key), out);
}

// Matches a name exactly, including case, and stores its number. Any other value, string or not,
// gets an error listing the accepted names, and out is left alone.
bool DataNode::readEnum(std::string_view key, int32_t& out,
                        std::initializer_list<std::pair<std::string_view, int32_t>> names) const {
    DataNode n = child(key);
    if (!n.json()) return false;
    std::string s;
    if (n.json()->is_string()) {
        s = n.json()->get<std::string>();
        for (const auto& [name, value] : names)
            if (name == s) {
                out = value;
                return true;
            }
    }
    std::string list;
    for (const auto& [name, value] : names)
        list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    issues_->error(n.path(), "expected one of " + list);
    return false;
}

}  // namespace platform
