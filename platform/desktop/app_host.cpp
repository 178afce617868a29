/*
 * Hands web addresses to an external program, passes shared text to the clipboard function it was
 * given, and tells whether a network interface is up. Started programs are remembered by pid in
 * children_ and collected by later calls or the destructor, so nothing here waits for one to
 * finish.
 */
#include "platform/desktop/app_host.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace platform {

DesktopAppHost::DesktopAppHost(std::string opener) : opener_(std::move(opener)) {}

DesktopAppHost::~DesktopAppHost() { reapChildren(); }

void DesktopAppHost::reapChildren() const {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 for a child still running, which keeps it in the list.
        // ECHILD means no such child is left to collect, so its pid is dropped too instead of
        // staying for good.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

bool DesktopAppHost::openUrl(std::string_view url) {
    reapChildren();
    auto starts = [&](std::string_view p) { return url.substr(0, p.size()) == p; };
    if (!starts("https://") && !starts("http://")) return false;
    // Control bytes (a NUL would cut the argument short) have no place in an address.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;

    std::string address(url);
    // The address is copied because a string_view need not end in a NUL and argv takes writable
    // strings.
    char* argv[] = {opener_.data(), address.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser must not read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, opener_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    children_.push_back(pid);
    return true;
}

ShareOutcome DesktopAppHost::share(std::string_view text, std::string_view url) {
    if (!clipboard_) return ShareOutcome::Failed;
    std::string line(text);
    if (!url.empty()) {
        line += ' ';
        line += url;
    }
    return clipboard_(line) ? ShareOutcome::Copied : ShareOutcome::Failed;
}

Reachability DesktopAppHost::reachability() const {
    reapChildren();
    auto now = std::chrono::steady_clock::now();
    if (checked_ && now - checkedAt_ < std::chrono::seconds(1)) return cached_;
    // Stamped before the lookup, so a failed getifaddrs is also remembered as NotReachable for a
    // second.
    checked_ = true;
    checkedAt_ = now;
    cached_ = Reachability::NotReachable;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return cached_;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // ifa_addr is null for an entry without an address, so it is tested before the family is
        // read.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        int family = a->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            cached_ = Reachability::ViaLocalAreaNetwork;
            break;
        }
    }
    ::freeifaddrs(list);
    return cached_;
}

}  // namespace platform
