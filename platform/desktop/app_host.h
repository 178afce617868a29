#pragma once
// Application services of the desktop: opening addresses in the browser and network reachability.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {

class DesktopAppHost : public AppHost {
  public:
    // `opener` is the program given the address; tests use a harmless one.
    explicit DesktopAppHost(std::string opener = "xdg-open");
    ~DesktopAppHost() override;
    DesktopAppHost(const DesktopAppHost&) = delete;
    DesktopAppHost& operator=(const DesktopAppHost&) = delete;

    // Starts the opener on http:// and https:// addresses without waiting for it; anything
    // else is refused. Returns whether the program could be started.
    bool openUrl(std::string_view url) override;
    // ViaLocalAreaNetwork when a non-loopback interface with an address is up. Looked up at
    // most once a second.
    Reachability reachability() const override;
    // The text and the address, a space apart, to the clipboard the window sets (none: Failed).
    ShareOutcome share(std::string_view text, std::string_view url) override;
    void setClipboard(std::function<bool(const std::string&)> write) {
        clipboard_ = std::move(write);
    }

    // Collects openers that have ended, without blocking. Also done on every call above.
    void reapChildren() const;
    size_t runningChildren() const { return children_.size(); }

  private:
    std::string opener_;
    std::function<bool(const std::string&)> clipboard_;
    mutable std::vector<pid_t> children_;
    mutable Reachability cached_ = Reachability::NotReachable;
    mutable std::chrono::steady_clock::time_point checkedAt_{};
    mutable bool checked_ = false;
};

}  // namespace platform
