#include "platform/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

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
    dirty_ = true;
}

void SettingsValues::readObject(const nlohmann::json& doc, Map& values, std::string& problems) {
    auto skip = [&](const std::string& key, const char* why) {
        if (!problems.empty()) problems += "; ";
        problems += "\"" + key + "\" " + why;
    };
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > static_cast<uint64_t>(hi))
                skip(key, "is out of the 32-bit range");
            else
                values[key] = static_cast<int32_t>(value.get<uint64_t>());
        } else if (value.is_number_integer()) {
            const int64_t v = value.get<int64_t>();
            if (v < lo || v > hi)
                skip(key, "is out of the 32-bit range");
            else
                values[key] = static_cast<int32_t>(v);
        } else if (value.is_number_float()) {
            const double v = value.get<double>();
            if (!std::isfinite(v) || v != std::trunc(v))
                skip(key, "is not an integer");
            else if (v < double(lo) || v > double(hi))
                skip(key, "is out of the 32-bit range");
            else
                values[key] = static_cast<int32_t>(v);
        } else {
            skip(key, "is not an integer");
        }
    }
}

std::string SettingsValues::writeObject(const Map& values, int indent) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    return doc.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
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
        keepAside_ = true;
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
        keepAside_ = true;
        return;
    }

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        log_->warning("settings file " + path_ + ": not valid JSON (" + e.what() +
                      "); starting with empty settings");
        keepAside_ = true;
        return;
    }
    if (!doc.is_object()) {
        log_->warning("settings file " + path_ +
                      ": expected an object of names and integers; starting with empty settings");
        keepAside_ = true;
        return;
    }

    std::string problems;
    readObject(doc, values_, problems);
    if (!problems.empty()) {
        log_->warning("settings file " + path_ + ": skipped " + problems);
        keepAside_ = true;
    }
}

void FileSettingsStore::save() {
    if (memoryOnly_ || (!dirty_ && !failing_)) return;
    std::string error;
    if (writeFile(error)) {
        dirty_ = false;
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

bool FileSettingsStore::writeFile(std::string& error) {
    std::string text = writeObject(values_, 4) + "\n";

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

    // A temporary left by an interrupted save is stale: replace it.
    const std::string temp = file_ + ".tmp";
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove " + temp + ": " + errnoText();
        return false;
    }
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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

    if (keepAside_) {
        std::string why;
        if (!keepAside(why)) return abandon(why);
        keepAside_ = false;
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

void RecordingSettingsStore::save() {
    inner_->save();
    recorder_->record({TraceEvent::Kind::SettingsSave, {}, {}, 0});
}

}  // namespace platform
