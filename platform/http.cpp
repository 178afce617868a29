/*
 * Provides an in-memory HTTP client that queues requests until pump() answers them, plus helpers
 * to build answers and split addresses.
 */
#include "platform/http.h"

#include <utility>

namespace platform {

void LoopbackHttp::request(HttpRequest request, HttpDone done) {
    sent.push_back(request);
    waiting_.emplace_back(std::move(request), std::move(done));
}

void LoopbackHttp::pump() {
    // Only those waiting now: a callback that asks again is answered at the next pump.
    for (size_t n = waiting_.size(); n > 0 && !waiting_.empty(); --n) {
        // Taken off the queue before the callback runs, so the callback can call request() and
        // inFlight() no longer counts this one.
        auto [req, done] = std::move(waiting_.front());
        waiting_.pop_front();
        HttpResponse res;
        if (offline || !server)
            res.error = "offline";
        else
            res = server(req);
        if (done) done(res);
    }
}

HttpResponse httpAnswer(int status, std::string body, int retryAfter) {
    HttpResponse r;
    r.reached = true;
    r.status = status;
    r.body = std::move(body);
    r.retryAfter = retryAfter;
    return r;
}

bool splitUrl(std::string_view url, std::string& origin, std::string& target) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return false;
    const std::string_view s = url.substr(0, scheme);
    if (s != "http" && s != "https") return false;
    const size_t slash = url.find('/', scheme + 3);
    if (slash == scheme + 3) return false;
    origin = std::string(url.substr(0, slash));
    target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    return true;
}

}  // namespace platform
