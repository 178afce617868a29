#include "platform/data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace platform {

using nlohmann::json;

void DataIssues::error(const std::string& path, std::string_view message) {
    errors.push_back(path + ": " + std::string(message));
}
void DataIssues::warning(const std::string& path, std::string_view message) {
    warnings.push_back(path + ": " + std::string(message));
}

std::optional<json> parseJson(std::string_view text, const std::string& where, DataIssues& issues) {
    try {
        return json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        // Turn the byte offset into a line and column a designer can find.
        size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        int line = 1, column = 1;
        for (size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        if (auto p = what.find("; "); p != std::string::npos) what = what.substr(p + 2);
        issues.error(where, "line " + std::to_string(line) + ", column " + std::to_string(column) +
                                ": invalid JSON: " + what);
        return std::nullopt;
    }
}

std::optional<json> loadJsonFile(const std::string& path, DataIssues& issues) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        issues.error(path, "cannot be read");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseJson(ss.str(), path, issues);
}

std::optional<Color> parseColor(std::string_view t) {
    if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) return std::nullopt;
    auto hex = [&](size_t i) -> int {
        auto d = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = d(t[i]), lo = d(t[i + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    int v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < (t.size() - 1) / 2; ++k) {
        v[k] = hex(1 + 2 * k);
        if (v[k] < 0) return std::nullopt;
    }
    return Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

std::string formatColor(Color c) {
    auto b = [](float f) {
        long v = std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f);
        return static_cast<unsigned>(v);
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

namespace {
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
        default:
            return "a number";
    }
}
}  // namespace

bool DataNode::has(std::string_view key) const {
    return isObject() && value_->contains(std::string(key));
}

DataNode DataNode::child(std::string_view key) const {
    const nlohmann::json* v = nullptr;
    if (isObject()) {
        auto it = value_->find(std::string(key));
        if (it != value_->end()) v = &*it;
    }
    return DataNode(v, join(path_, key), issues_);
}

DataNode DataNode::at(size_t index) const {
    const nlohmann::json* v = isArray() && index < value_->size() ? &(*value_)[index] : nullptr;
    return DataNode(v, path_ + "[" + std::to_string(index) + "]", issues_);
}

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
    if (!isObject()) return;
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        bool known = false;
        for (auto k : keys)
            if (it.key() == k) known = true;
        if (!known) issues_->warning(join(path_, it.key()), "unknown key");
    }
}

void DataNode::checkRange(double v, std::optional<Range> range) const {
    if (!range || (v >= range->min && v <= range->max)) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g is outside its range %g to %g (kept)", v, range->min,
                  range->max);
    issues_->warning(path_, buf);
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

bool DataNode::get(int32_t& out, std::optional<Range> range) const {
    if (!value_) return false;
    bool integral =
        value_->is_number_integer() ||
        (value_->is_number_float() && std::floor(value_->get<double>()) == value_->get<double>());
    if (!integral) {
        issues_->error(path_, "expected an integer");
        return false;
    }
    double d = value_->get<double>();
    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) {
        issues_->error(path_, "integer out of the 32-bit range");
        return false;
    }
    out = static_cast<int32_t>(d);
    checkRange(d, range);
    return true;
}

bool DataNode::get(float& out, std::optional<Range> range) const {
    if (!value_) return false;
    if (!value_->is_number()) {
        issues_->error(path_, std::string("expected a number, found ") + typeName(*value_));
        return false;
    }
    double d = value_->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        issues_->error(path_, "number out of range");
        return false;
    }
    out = static_cast<float>(d);
    checkRange(d, range);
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

bool DataNode::get(Vec2& out) const {
    if (!value_) return false;
    if (!value_->is_array() || value_->size() != 2 || !(*value_)[0].is_number() ||
        !(*value_)[1].is_number()) {
        issues_->error(path_, "expected [x, y]");
        return false;
    }
    out = {(*value_)[0].get<float>(), (*value_)[1].get<float>()};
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
    out = {(*value_)[0].get<float>(), (*value_)[1].get<float>(),
           value_->size() == 3 ? (*value_)[2].get<float>() : 0.0f};
    return true;
}

bool DataNode::get(Color& out) const {
    if (!value_) return false;
    std::optional<Color> c =
        value_->is_string() ? parseColor(value_->get<std::string>()) : std::nullopt;
    if (!c) {
        issues_->error(path_, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return false;
    }
    out = *c;
    return true;
}

bool DataNode::read(std::string_view key, bool& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, int32_t& out, std::optional<Range> r) const {
    return child(key).get(out, r);
}
bool DataNode::read(std::string_view key, float& out, std::optional<Range> r) const {
    return child(key).get(out, r);
}
bool DataNode::read(std::string_view key, std::string& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, Vec2& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, Vec3& out) const { return child(key).get(out); }
bool DataNode::read(std::string_view key, Color& out) const { return child(key).get(out); }

namespace {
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
bool DataNode::read(std::string_view key, std::vector<float>& out, std::optional<Range> r) const {
    return readList(child(key), out, r);
}
bool DataNode::read(std::string_view key, std::vector<Color>& out) const {
    return readList(child(key), out);
}
bool DataNode::read(std::string_view key, std::vector<std::string>& out) const {
    return readList(child(key), out);
}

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
