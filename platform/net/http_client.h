#pragma once
// HttpClient over cpp-httplib: the requests are made one after another on a worker thread of
// its own, and their answers wait for the main thread's pump().

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace platform {

class ThreadedHttpClient : public HttpClient {
  public:
    // Seconds a request may take to connect, and to answer once connected.
    explicit ThreadedHttpClient(int connectSeconds = 5, int answerSeconds = 20);
    // Waits for the request being made (at most its time limits); the others are dropped.
    ~ThreadedHttpClient() override;

    void request(HttpRequest request, HttpDone done) override;
    void pump() override;
    int inFlight() const override { return inFlight_.load(); }

  private:
    struct Job {
        HttpRequest request;
        HttpDone done;
        HttpResponse response;
    };
    void work();

    const int connectSeconds_, answerSeconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> todo_;
    std::vector<Job> answered_, delivering_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> answeredCount_{0};
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
