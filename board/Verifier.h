#pragma once
// Replays played to their end without a screen, in worker processes: the game's managers are
// one per process, so each worker plays one run at a time. A bounded pool: a run waits for a
// worker only while the queue has room, and a worker past its time limit is killed and
// replaced.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace board {

struct Verdict {
    enum class Kind { Played, Busy, TooLong, Failed } kind = Kind::Failed;
    bool asRecorded = false;  // it ended with its recorded score, level and hashes
    int64_t score = 0;        // the score it played to
    int32_t day = -1;         // the day whose run it ended in, or -1
    std::string error;        // Failed: why it could not be played
    double waitMs = 0;        // waiting for a worker
    double playMs = 0;        // a worker playing it
};

class VerifyPool {
  public:
    struct Options {
        std::string program;   // this program, started with --verify-worker
        std::string dataFile;  // empty: the shipped data
        int workers = 2;
        int queue = 16;  // runs that may wait for a worker
        std::chrono::milliseconds limit{10000};
    };
    explicit VerifyPool(Options options) : o_(std::move(options)) {}
    ~VerifyPool();
    // Starts the workers; `dataHash` is the data they play.
    bool start(uint64_t& dataHash, std::string& error);
    Verdict verify(const std::vector<uint8_t>& replay);

  private:
    struct Worker {
        pid_t pid = -1;
        int in = -1, out = -1;
    };
    bool spawn(Worker& w, uint64_t& dataHash, std::string& error);
    void stop(Worker& w);
    Options o_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Worker> idle_;
    int waiting_ = 0;
    int live_ = 0;  // workers running, idle or playing
    uint64_t dataHash_ = 0;
};

// The worker's side: says the data's hash, then plays each replay it is sent (a 4-byte length,
// then its bytes) and answers a line of JSON. Returns the exit status.
int runVerifyWorker(const std::string& dataFile);

}  // namespace board
