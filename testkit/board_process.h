#pragma once
// A ringshot-board process for the board's tests, the game's tests against a real board and
// the load harness: started on a free loopback port, which its first line names, stopped when
// this goes, and ended with the process that started it if that dies first.

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testkit {

class BoardProcess {
  public:
    // `args` follow the program's `--port 0`; `log`, when given, takes its standard error.
    BoardProcess(const std::string& program, std::vector<std::string> args,
                 const std::string& log = {}) {
        args.insert(args.begin(), {program, "--port", "0"});
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (!log.empty())
                if (FILE* f = std::fopen(log.c_str(), "w")) ::dup2(::fileno(f), 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        // "ringshot-board: http://HOST:PORT/ (...)"
        std::string line;
        char c;
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, 60000) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        const std::string lead = "ringshot-board: http://";
        const size_t colon = line.find(':', lead.size());
        if (line.rfind(lead, 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~BoardProcess() { stop(); }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    bool up() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // SIGTERM, then its exit status as waitpid gives it; -1 when it no longer ran.
    int stop() {
        int status = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        return status;
    }
    // Gone at once, as a crash or kill -9 would end it (its workers end with it).
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

}  // namespace testkit
