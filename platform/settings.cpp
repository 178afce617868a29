#include "platform/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace platform {

namespace {

// Anything bigger is not ours; refuse before reading it all.
constexpr size_t kMaxFileBytes = 1 << 20;

std::string errnoText() { return std::strerror(errno); }

std::string parentOf(const std::string& path) {
    std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Files kept aside are numbered up to this; past it the newest unreadable file is not kept.
constexpr int kMaxKeptAside = 1000;

// What stands at a path that is not a regular file, for the messages.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a link";
    return "something other than a file";
}

// Reads a whole regular file. Returns 0, or the error number (ENOENT when it does not exist,
// EINVAL with `kind` set when the name turned out to hold something else).
int readFile(const std::string& path, std::string& out, std::string& error, std::string& kind) {
    // Never waits on a FIFO that has taken the file's place, and never follows a new link.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        error = std::strerror(e);
        return e;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        kind = kindOf(st.st_mode);
        ::close(fd);
        return EINVAL;
    }
    out.clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            error = std::strerror(e);
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > kMaxFileBytes) {
            error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    return 0;
}

void syncFolder(const std::string& folder) {
    // Makes the rename itself durable. Some file systems refuse; the data is already safe.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// ---- SettingsValues ----

void SettingsValues::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    changed_.emplace(key);
    if (auto text = texts_.find(key); text != texts_.end()) texts_.erase(text);
    // What belonged to the old value does not belong to the new one.
    for (const auto& [follower, rule] : rules_)
        if (rule.follows == key) {
            if (auto f = texts_.find(follower); f != texts_.end()) texts_.erase(f);
            changed_.insert(follower);
        }
}

bool SettingsValues::getString(std::string_view key, std::string& out) const {
    auto it = texts_.find(key);
    if (it == texts_.end()) return false;
    out = it->second;
    return true;
}

void SettingsValues::setString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxTextBytes) return;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        if (it->second == value) return;
        it->second.assign(value);
    } else {
        texts_.emplace(std::string(key), std::string(value));
    }
    if (auto number = values_.find(key); number != values_.end()) values_.erase(number);
    changed_.emplace(key);
}

void SettingsValues::setMerge(std::string_view key, SettingsMerge rule) {
    rules_.insert_or_assign(std::string(key), std::move(rule));
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isSpace(c); });
}

// The end of the JSON string starting at `at` (a quote), or npos when it is not closed.
size_t stringEnd(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// The end of the JSON value starting at `at`, or npos when it is cut short. Only its extent:
// whether it is valid is for the parser.
size_t valueEnd(std::string_view text, size_t at) {
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] == '"') return stringEnd(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        for (size_t i = at; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                i = stringEnd(text, i);
                if (i == std::string_view::npos) return i;
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }
    size_t i = at;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' &&
           text[i] != ']')
        ++i;
    return i == at ? std::string_view::npos : i;
}

// A member's value as a 32-bit integer, or why it is not one.
const char* integerOf(const nlohmann::json& value, int32_t& out) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(hi)) return "is out of the 32-bit range";
        out = static_cast<int32_t>(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < lo || v > hi) return "is out of the 32-bit range";
        out = static_cast<int32_t>(v);
    } else if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v) || v != std::trunc(v)) return "is not an integer";
        if (v < double(lo) || v > double(hi)) return "is out of the 32-bit range";
        out = static_cast<int32_t>(v);
    } else {
        return "is not an integer";
    }
    return nullptr;
}

}  // namespace

SettingsValues::ReadReport SettingsValues::readText(std::string_view text, Map& values,
                                                    Texts* texts) {
    // Member by member rather than one parse of the whole: the parser refuses a whole text for
    // one number it cannot hold (1e400), and the good keys around it are a player's best.
    // No exceptions: the web build has them off.
    ReadReport report;
    const size_t npos = std::string_view::npos;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    auto skip = [&](const std::string& key, const std::string& why) {
        if (!report.skipped.empty()) report.skipped += "; ";
        report.skipped += "\"" + key + "\" " + why;
    };
    auto broken = [&](const char* what) {
        report.broken = "at byte " + std::to_string(i) + ": " + what;
        return report;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '{') return report;
    report.object = true;
    ++i;
    skipSpace();
    if (i < text.size() && text[i] == '}') {
        ++i;
    } else {
        for (;;) {
            if (i >= text.size()) return broken("the text breaks off");
            if (text[i] != '"') return broken("expected a name in quotes");
            const size_t keyEnd = stringEnd(text, i);
            if (keyEnd == npos) return broken("the text breaks off");
            const nlohmann::json key =
                nlohmann::json::parse(text.substr(i, keyEnd - i), nullptr, false);
            const size_t keyAt = i;
            i = keyEnd;
            skipSpace();
            if (i >= text.size()) return broken("the text breaks off");
            if (text[i] != ':') return broken("expected ':'");
            ++i;
            skipSpace();
            const size_t end = valueEnd(text, i);
            if (end == npos) return broken("the text breaks off");
            const std::string_view valueText = text.substr(i, end - i);
            i = end;
            skipSpace();
            // A value counts only once the object goes on or closes after it: one cut short may
            // be a shorter number than the one written.
            if (i >= text.size()) return broken("the text breaks off");
            if (text[i] != ',' && text[i] != '}') return broken("expected ',' or '}'");
            if (!key.is_string()) {
                skip("the name at byte " + std::to_string(keyAt), "is not valid text");
            } else {
                const std::string name = key.get<std::string>();
                const nlohmann::json value = nlohmann::json::parse(valueText, nullptr, false);
                int32_t v = 0;
                const bool number =
                    valueText[0] == '-' || (valueText[0] >= '0' && valueText[0] <= '9');
                if (value.is_discarded())
                    skip(name, number ? "is out of the 32-bit range" : "is not valid JSON");
                else if (value.is_string() &&
                         value.get_ref<const std::string&>().size() > kMaxTextBytes)
                    skip(name, "is longer than " + std::to_string(kMaxTextBytes) + " bytes");
                else if (value.is_string()) {
                    if (texts) (*texts)[name] = value.get<std::string>();
                } else if (const char* why = integerOf(value, v))
                    skip(name, why);
                else
                    values[name] = v;
            }
            if (text[i++] == '}') break;
            skipSpace();
        }
    }
    skipSpace();
    if (i < text.size()) return broken("more text after the object");
    return report;
}

std::string SettingsValues::describe(std::string_view text, const ReadReport& report) {
    if (report.clean()) return {};
    if (isBlank(text)) return "is empty; starting with empty settings";
    if (!report.object)
        return nlohmann::json::accept(text.begin(), text.end())
                   ? "expected an object of names and integers; starting with empty settings"
                   : "not valid JSON; starting with empty settings";
    std::string out;
    if (!report.broken.empty())
        out = "not valid JSON " + report.broken + "; what comes before it is read";
    if (!report.skipped.empty()) out += (out.empty() ? "skipped " : "; skipped ") + report.skipped;
    return out;
}

std::string SettingsValues::writeObject(const Map& values, int indent, const Texts* texts) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    if (texts)
        for (const auto& [key, value] : *texts) doc[key] = value;
    return doc.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

int32_t SettingsValues::believed(std::string_view key, int32_t stored) const {
    auto rule = rules_.find(key);
    return rule != rules_.end() && stored > rule->second.ceiling ? INT32_MIN : stored;
}

SettingsValues::Map SettingsValues::mergedWith(const Map& stored) const {
    Map out = stored;
    for (const auto& [key, value] : values_) {
        auto there = stored.find(key);
        auto rule = rules_.find(key);
        if (rule != rules_.end() && !rule->second.scope.empty()) {
            const std::string& scope = rule->second.scope;
            auto ourScope = values_.find(scope);
            auto theirScope = stored.find(scope);
            if (ourScope != values_.end() && theirScope != stored.end()) {
                const int32_t theirs = believed(scope, theirScope->second);
                if (ourScope->second != theirs) {
                    if (ourScope->second > theirs) out[key] = value;
                    continue;
                }
            }
        }
        if (there == stored.end()) {
            out[key] = value;  // the stored values lost it, or never had it: ours is all there is
            continue;
        }
        if (!changed_.contains(key)) continue;  // the stored value is as new as ours or newer
        if (rule == rules_.end() || rule->second.kind == SettingsMerge::Kind::Newer ||
            value > believed(key, there->second))
            out[key] = value;
    }
    return out;
}

int SettingsValues::side(std::string_view leader, const Map& stored, const Map& merged) const {
    auto ours = values_.find(leader);
    auto theirs = stored.find(leader);
    if (ours == values_.end()) return theirs == stored.end() ? 0 : -1;
    if (theirs == stored.end()) return 1;
    auto rule = rules_.find(leader);
    if (rule != rules_.end() && !rule->second.scope.empty()) {
        auto ourScope = values_.find(rule->second.scope);
        auto theirScope = stored.find(rule->second.scope);
        if (ourScope != values_.end() && theirScope != stored.end()) {
            const int32_t t = believed(rule->second.scope, theirScope->second);
            if (ourScope->second != t) return ourScope->second > t ? 1 : -1;
        }
    }
    if (ours->second == theirs->second) return 0;
    auto kept = merged.find(leader);
    return kept != merged.end() && kept->second == ours->second ? 1 : -1;
}

SettingsValues::Texts SettingsValues::mergedTexts(const Map& stored, const Texts& storedTexts,
                                                  const Map& merged) const {
    Texts out = storedTexts;
    for (const auto& [key, rule] : rules_) {
        if (rule.follows.empty()) continue;
        auto ours = texts_.find(key);
        const int s = side(rule.follows, stored, merged);
        const bool changed = changed_.contains(key);
        if (s > 0 || (s == 0 && changed && ours != texts_.end())) {
            if (ours != texts_.end())
                out[key] = ours->second;
            else
                out.erase(key);  // dropped with the value it belonged to
        } else if (s == 0 && ours != texts_.end() && !storedTexts.contains(key)) {
            out[key] = ours->second;
        }
    }
    for (const auto& [key, value] : texts_) {
        auto rule = rules_.find(key);
        if (rule != rules_.end() && !rule->second.follows.empty()) continue;
        if (!storedTexts.contains(key) || changed_.contains(key)) out[key] = value;
    }
    return out;
}

// ---- FileSettingsStore ----

FileSettingsStore::FileSettingsStore(std::string path, Log& log)
    : path_(std::move(path)), log_(&log) {
    load();
}

std::string FileSettingsStore::defaultPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (data && data[0] == '/') return std::string(data) + "/ringshot/settings.json";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return "ringshot/settings.json";
    return home + "/.local/share/ringshot/settings.json";
}

void FileSettingsStore::useMemoryOnly(const std::string& why) {
    log_->warning("settings file " + path_ + ": " + why +
                  "; the settings are kept in memory for this session");
    memoryOnly_ = true;
}

void FileSettingsStore::load() {
    file_ = path_;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;  // first run
        log_->warning("settings file " + path_ + ": cannot be read (" + errnoText() +
                      "); starting with empty settings");
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to the real file (a player's dotfiles, say) is theirs: we replace the file it
        // names and leave the link as it is.
        char* real = ::realpath(path_.c_str(), nullptr);
        if (!real) {
            if (errno == ENOENT || errno == ENOTDIR)
                useMemoryOnly("is a link to nothing");
            else
                useMemoryOnly("is a link that cannot be followed (" + errnoText() + ")");
            return;
        }
        file_ = real;
        std::free(real);
        if (::stat(file_.c_str(), &st) != 0) {
            useMemoryOnly("is a link that cannot be followed (" + errnoText() + ")");
            return;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        useMemoryOnly("is " + kindOf(st.st_mode) + ", not a regular file");
        return;
    }

    std::string text, error, kind;
    if (int e = readFile(file_, text, error, kind)) {
        if (e == ENOENT) return;  // removed meanwhile: a first run after all
        if (!kind.empty()) {
            useMemoryOnly("is " + kind + ", not a regular file");
            return;
        }
        log_->warning("settings file " + path_ + ": cannot be read (" + error +
                      "); starting with empty settings");
        return;
    }
    const std::string why = describe(text, readText(text, values_, &texts_));
    if (!why.empty()) log_->warning("settings file " + path_ + ": " + why);
}

void FileSettingsStore::save() {
    if (memoryOnly_ || (changed_.empty() && !failing_)) return;
    std::string error;
    if (writeFile(error)) {
        changed_.clear();
        failing_ = false;
        return;
    }
    if (memoryOnly_) {  // said so already
        failing_ = false;
        return;
    }
    if (!failing_)
        log_->warning("settings file " + path_ + ": could not save (" + error +
                      "); the settings are kept for this session");
    failing_ = true;
}

bool FileSettingsStore::writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FileSettingsStore::keepAside(std::string& error) {
    for (int n = 0; n < kMaxKeptAside; ++n) {
        // The first free name: what earlier runs kept aside is never overwritten.
        const std::string aside = file_ + ".corrupt" + (n ? "." + std::to_string(n) : "");
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) {
            error = "cannot keep the unreadable file aside as " + aside + ": " + errnoText();
            return false;
        }
        // A hard link keeps the unreadable file under its new name while the rename in
        // writeFile still replaces the original in one step.
        bool kept = ::link(file_.c_str(), aside.c_str()) == 0;
        if (!kept && errno == EEXIST) continue;  // taken meanwhile
        if (!kept && errno != ENOENT) {
            // No hard links here: move it instead (a crash now leaves no settings file, but
            // the new values are in the temporary and the old ones aside).
            kept = ::rename(file_.c_str(), aside.c_str()) == 0;
            if (!kept && errno != ENOENT) {
                error = "cannot keep the unreadable file aside as " + aside + ": " + errnoText();
                return false;
            }
        }
        if (kept)
            log_->info("settings file " + path_ + ": the unreadable file was kept as " + aside);
        return true;
    }
    log_->warning("settings file " + path_ + ": " + std::to_string(kMaxKeptAside) +
                  " unreadable files are kept aside already; this one is replaced");
    return true;
}

void FileSettingsStore::removeDeadTemporaries() {
    // "<name>.<pid>.<random>.tmp" of a game that is gone, and the single "<name>.tmp" of
    // older versions. Under the lock no live game is between making its temporary and renaming
    // it, but a game may run an older version: only the dead are cleared.
    const std::string name = std::filesystem::path(file_).filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parentOf(file_), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry != name + ".tmp") {
            if (entry.size() <= name.size() + 5 || !entry.starts_with(name + ".") ||
                !entry.ends_with(".tmp"))
                continue;
            const std::string middle =
                entry.substr(name.size() + 1, entry.size() - name.size() - 5);
            char* rest = nullptr;
            const long pid = std::strtol(middle.c_str(), &rest, 10);
            if (pid <= 0 || *rest != '.' || pid == ::getpid()) continue;
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        }
        ::unlink(it->path().c_str());
    }
}

namespace {

// Holds the lock file's lock for as long as it lives; closing the file lets go.
class FileLock {
  public:
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool take(const std::string& path, int waitMs, std::string& error) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error = "cannot open " + path + ": " + errnoText();
            return false;
        }
        for (int waited = 0;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno == EINTR) continue;
            // A file system without locks (some network shares): save as a lone game would.
            if (errno != EWOULDBLOCK) return true;
            if (waited >= waitMs) {
                error = "another game has held " + path + " for " + std::to_string(waitMs / 1000) +
                        " s";
                return false;
            }
            ::usleep(2000);
            waited += 2;
        }
    }

  private:
    int fd_ = -1;
};

// A name no other save, here or in another game, is using.
std::string temporaryName(const std::string& file) {
    static std::mt19937_64 random(std::random_device{}() ^
                                  (uint64_t(::getpid()) << 32 | uint64_t(::time(nullptr))));
    char tail[40];
    std::snprintf(tail, sizeof tail, ".%ld.%016llx.tmp", long(::getpid()),
                  static_cast<unsigned long long>(random()));
    return file + tail;
}

}  // namespace

bool FileSettingsStore::writeFile(std::string& error) {
    // Something else may have taken the file's place since it was read: leave it be.
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        useMemoryOnly("is " + kindOf(st.st_mode) + " now, not a regular file");
        return false;
    }

    const std::string folder = parentOf(file_);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }

    // From here to the rename no other game saves: what is read now is what is replaced.
    FileLock lock;
    if (!lock.take(file_ + ".lock", kLockWaitMs, error)) return false;

    Map stored;
    Texts storedTexts;
    bool keep = false;  // what is there must be kept aside before it is replaced
    {
        std::string old, why, kind;
        if (int e = readFile(file_, old, why, kind)) {
            if (!kind.empty()) {
                useMemoryOnly("is " + kind + " now, not a regular file");
                return false;
            }
            keep = e != ENOENT;  // unreadable now: it may be the only copy of something
        } else {
            // An empty file holds nothing to keep; another game's values are kept whole.
            keep = !readText(old, stored, &storedTexts).clean() && !isBlank(old);
        }
    }
    // Once a session is enough: a game that died leaves one temporary at most.
    if (!clearedTemporaries_) removeDeadTemporaries();
    clearedTemporaries_ = true;
    const Map merged = mergedWith(stored);
    const Texts texts = mergedTexts(stored, storedTexts, merged);
    const std::string text = writeObject(merged, 4, &texts) + "\n";

    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 8; ++tries) {
        temp = temporaryName(file_);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create " + temp + ": " + errnoText();
        return false;
    }
    auto abandon = [&](std::string why) {
        error = std::move(why);
        ::unlink(temp.c_str());
        return false;
    };
    if (!writeAll(fd, text)) {
        std::string why = "cannot write " + temp + ": " + errnoText();
        ::close(fd);
        return abandon(why);
    }
    if (::fsync(fd) != 0) {
        std::string why = "cannot sync " + temp + ": " + errnoText();
        ::close(fd);
        return abandon(why);
    }
    if (::close(fd) != 0) return abandon("cannot close " + temp + ": " + errnoText());

    if (keep) {
        std::string why;
        if (!keepAside(why)) return abandon(why);
    }

    if (::rename(temp.c_str(), file_.c_str()) != 0)
        return abandon("cannot replace " + file_ + ": " + errnoText());
    syncFolder(folder);
    return true;
}

// ---- RecordingSettingsStore ----

void RecordingSettingsStore::setInt(std::string_view key, int32_t value) {
    inner_->setInt(key, value);
    recorder_->record({TraceEvent::Kind::SettingsSet, std::string(key), {}, double(value)});
}

void RecordingSettingsStore::setString(std::string_view key, std::string_view value) {
    inner_->setString(key, value);
    recorder_->record(
        {TraceEvent::Kind::SettingsSet, std::string(key), "text", double(value.size())});
}

void RecordingSettingsStore::save() {
    inner_->save();
    recorder_->record({TraceEvent::Kind::SettingsSave, {}, {}, 0});
}

}  // namespace platform
