#pragma once
// Asynchronous HTTP requests of JSON: started on the main thread, answered on it by pump(),
// never from inside request(). A request that reaches no server (no network, refused, timed
// out) is a network error, apart from any HTTP status a server answers.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HttpRequest {
    std::string method;  // "GET", "POST"
    std::string url;     // http://host:port/path?query
    std::string body;    // JSON, or empty
};

struct HttpResponse {
    bool reached = false;  // false: a network error (`error` says which), `status` is 0
    int status = 0;
    std::string body;
    int retryAfter = -1;  // seconds from a Retry-After header; -1: none
    std::string error;
};

using HttpDone = std::function<void(const HttpResponse&)>;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual void request(HttpRequest request, HttpDone done) = 0;
    // Calls the callbacks of the requests answered since the last pump, on this thread. With
    // nothing in flight it does nothing and allocates nothing.
    virtual void pump() = 0;
    virtual int inFlight() const = 0;
};

// A client for tests: each request waits until pump(), then goes to `server` (or fails as a
// network error while offline). Every request is kept in `sent`.
class LoopbackHttp : public HttpClient {
  public:
    std::function<HttpResponse(const HttpRequest&)> server;
    bool offline = false;
    std::vector<HttpRequest> sent;

    void request(HttpRequest request, HttpDone done) override;
    void pump() override;
    int inFlight() const override { return static_cast<int>(waiting_.size()); }

  private:
    std::deque<std::pair<HttpRequest, HttpDone>> waiting_;
};

// An answer to build in a test's server.
HttpResponse httpAnswer(int status, std::string body, int retryAfter = -1);

// "http://host:8090/a/b?c" -> origin "http://host:8090", target "/a/b?c"; false when the
// address is not http(s).
bool splitUrl(std::string_view url, std::string& origin, std::string& target);

}  // namespace platform
