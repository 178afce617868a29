#include "platform/net/http_client.h"

#include <httplib.h>

#include <cstdlib>
#include <utility>

namespace platform {

ThreadedHttpClient::ThreadedHttpClient(int connectSeconds, int answerSeconds)
    : connectSeconds_(connectSeconds), answerSeconds_(answerSeconds) {
    worker_ = std::thread([this] { work(); });
}

ThreadedHttpClient::~ThreadedHttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        todo_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void ThreadedHttpClient::request(HttpRequest request, HttpDone done) {
    inFlight_.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
        todo_.push_back({std::move(request), std::move(done), {}});
    }
    wake_.notify_one();
}

void ThreadedHttpClient::pump() {
    // Nothing answered: not even the lock.
    if (answeredCount_.load(std::memory_order_acquire) == 0) return;
    {
        std::lock_guard lock(mutex_);
        delivering_.swap(answered_);
        answeredCount_.store(0, std::memory_order_release);
    }
    // The lock is released by now, so a callback may call request() without a deadlock.
    for (Job& job : delivering_) {
        inFlight_.fetch_sub(1);
        if (job.done) job.done(job.response);
    }
    delivering_.clear();
}

namespace {

HttpResponse fetch(const HttpRequest& req, int connectSeconds, int answerSeconds) {
    HttpResponse out;
    std::string origin, target;
    if (!splitUrl(req.url, origin, target)) {
        out.error = "not an http address: " + req.url;
        return out;
    }
    httplib::Client client(origin);
    client.set_connection_timeout(connectSeconds, 0);
    client.set_read_timeout(answerSeconds, 0);
    client.set_write_timeout(answerSeconds, 0);
    client.set_keep_alive(false);
    httplib::Result res = req.method == "POST" ? client.Post(target, req.body, "application/json")
                                               : client.Get(target);
    if (!res) {
        out.error = httplib::to_string(res.error());
        return out;
    }
    out.reached = true;
    out.status = res->status;
    out.body = std::move(res->body);
    if (res->has_header("Retry-After")) {
        const std::string v = res->get_header_value("Retry-After");
        char* end = nullptr;
        const long seconds = std::strtol(v.c_str(), &end, 10);
        // strtol leaves end at the start when there are no leading digits: "120" gives 120, while
        // a header holding a date such as "Wed, ..." leaves retryAfter as it was.
        if (end != v.c_str() && seconds >= 0) out.retryAfter = static_cast<int>(seconds);
    }
    return out;
}

}  // namespace

void ThreadedHttpClient::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        if (stopping_) return;
        Job job = std::move(todo_.front());
        todo_.pop_front();
        lock.unlock();
        job.response = fetch(job.request, connectSeconds_, answerSeconds_);
        lock.lock();
        answered_.push_back(std::move(job));
        answeredCount_.store(static_cast<int>(answered_.size()), std::memory_order_release);
    }
}

}  // namespace platform
