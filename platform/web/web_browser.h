#pragma once
// Browser services for the engine (Emscripten only): localStorage, navigator.vibrate, links in
// a new tab, navigator.onLine. The JavaScript side is web_library.js.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/web/web_settings.h"

extern "C" {
// Implemented in web_library.js.
char* ringshot_web_storage_read(const char* key);  // malloc'd, or null
int ringshot_web_storage_write(const char* key, const char* value);
// Calls changed(context) when another page changes the entry `key` (or clears the storage).
void ringshot_web_storage_watch(const char* key, void (*changed)(void*), void* context);
void ringshot_web_vibrate(const int32_t* pattern, int count);
int ringshot_web_open_url(const char* url);
int ringshot_web_share(const char* text, const char* url);
char* ringshot_web_page_address();               // malloc'd
char* ringshot_web_page_query(const char* key);  // malloc'd, or null
void ringshot_web_drop_page_query(const char* key);
int ringshot_web_share_answer();  // -1 while the last share is unanswered
int ringshot_web_network();
void ringshot_web_install(void (*back)());
void ringshot_web_pause_sound(int pause);
void ringshot_web_quit();
void ringshot_web_forget_gl();
void ringshot_web_notify(const char* what, const char* detail);
// The page's ?lang= if given, then navigator.languages, comma-separated (malloc'd).
char* ringshot_web_languages();
}

namespace platform {

class LocalStorage : public KeyValueStorage {
  public:
    std::optional<std::string> read(std::string_view key) override;
    bool write(std::string_view key, std::string_view value) override;
    void watch(std::string_view key, std::function<void()> changed) override;

  private:
    std::vector<std::unique_ptr<std::function<void()>>> watchers_;  // where the page calls back
};

// Opens http and https addresses in a new tab with noopener; refuses anything else.
class WebAppHost : public AppHost {
  public:
    bool openUrl(std::string_view url) override;
    // Offline when navigator.onLine says so; mobile data when the Network Information API
    // says the connection is cellular; otherwise a local network.
    Reachability reachability() const override;
    // The Web Share API where there is one, else the clipboard: both answer later (Pending).
    ShareOutcome share(std::string_view text, std::string_view url) override;
    std::optional<ShareOutcome> shareAnswer() override;
};

// The page's address (origin and path) and a value of its query string.
std::string pageAddress();
std::optional<std::string> pageQuery(std::string_view key);
// Takes the parameter out of the address shown (and reloaded), without a new history entry.
void dropPageQuery(std::string_view key);

// navigator.vibrate where the browser has it (not iOS). A repeating pattern plays once: the
// browser has no repeat, and nothing here could stop it.
class WebVibrator : public Vibrator {
  public:
    void vibrate(std::span<const int64_t> pattern, int repeat) override;
};

}  // namespace platform
