/*
 * Starts each request under a fresh id and keeps its callback in waiting_ until pump(), which must
 * be called regularly, finds the answer and delivers it.
 */
#include "platform/web/web_http.h"

#include <cstdlib>
#include <utility>

namespace platform {

void WebHttpClient::request(HttpRequest request, HttpDone done) {
    const int id = next_++;
    ringshot_web_http_start(id, request.method.c_str(), request.url.c_str(), request.body.c_str());
    waiting_.push_back({id, std::move(done)});
}

void WebHttpClient::pump() {
    for (size_t i = 0; i < waiting_.size();) {
        int status = 0, retryAfter = -1;
        char* body = ringshot_web_http_take(waiting_[i].id, &status, &retryAfter);
        if (!body) {
            ++i;
            continue;
        }
        HttpResponse res;
        // Status 0 means no server answered, so the text is the error's words, not a body.
        res.reached = status > 0;
        res.status = status;
        res.retryAfter = retryAfter;
        (res.reached ? res.body : res.error) = body;
        std::free(body);
        // Moved out and erased before the call, since the callback may add a request and so
        // reallocate waiting_.
        HttpDone done = std::move(waiting_[i].done);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        // It may ask again: that one waits at the end for a later pump.
        if (done) done(res);
    }
}

}  // namespace platform
