#pragma once
// HttpClient over the browser's fetch (Emscripten only). A request's answer waits on the
// JavaScript side until pump() takes it, so callbacks run between the game's frames, on its
// thread. Also the page's online event and its name entry, which sit beside the network.

#include <vector>

#include "platform/http.h"

extern "C" {
// Implemented in web_library.js.
void ringshot_web_http_start(int id, const char* method, const char* url, const char* body);
// The answer of request `id` once there is one (malloc'd body, or the network error's words),
// else null. status 0: a network error.
char* ringshot_web_http_take(int id, int* status, int* retryAfter);
// Whether the browser went online since the last call.
int ringshot_web_online_again();
// The page's board address from its config.json (malloc'd; empty: none).
char* ringshot_web_board_address();
// Shows the page's name entry over the game (prompt null: hides it).
void ringshot_web_ask_name(const char* prompt, const char* current, const char* problem,
                           const char* ok, const char* cancel);
// The name given (malloc'd), or null; *cancelled set when the entry was closed instead.
char* ringshot_web_name_answer(int* cancelled);
}

namespace platform {

class WebHttpClient : public HttpClient {
  public:
    WebHttpClient() { waiting_.reserve(8); }
    void request(HttpRequest request, HttpDone done) override;
    void pump() override;
    int inFlight() const override { return static_cast<int>(waiting_.size()); }

  private:
    struct Waiting {
        int id;
        HttpDone done;
    };
    std::vector<Waiting> waiting_;
    int next_ = 1;
};

}  // namespace platform
