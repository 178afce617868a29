#pragma once
// A child process with pipes to its standard input and output, for the soak and the kill test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

class Child {
  public:
    enum class Read { Line, End, Timeout };

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        kill();
        closeInput();
        if (out_ >= 0) ::close(out_);
    }

    // Starts `argv[0]` with these arguments and extra environment ("NAME=value"), standard
    // error into `errFile`. Returns false when it cannot be started.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& errFile) {
        // Everything the child needs is made before fork: threads may be running.
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> environment(env);
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (err >= 0) ::dup2(err, 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        if (err >= 0) ::close(err);
        if (pid_ < 0) {
            ::close(in[1]);
            ::close(out[0]);
            return false;
        }
        in_ = in[1];
        out_ = out[0];
        return true;
    }

    pid_t pid() const { return pid_; }

    // Writes all of `text`; false once the child has stopped reading.
    bool send(const std::string& text) {
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0 && in_ >= 0) {
            ssize_t n = ::write(in_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            left -= static_cast<size_t>(n);
        }
        return in_ >= 0;
    }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // One line of standard output (without its line break), waiting until `deadline`.
    Read readLine(std::string& line, Clock::time_point deadline) {
        for (;;) {
            size_t nl = buffer_.find('\n', start_);
            if (nl != std::string::npos) {
                line.assign(buffer_, start_, nl - start_);
                start_ = nl + 1;
                if (start_ > 1 << 16) {
                    buffer_.erase(0, start_);
                    start_ = 0;
                }
                return Read::Line;
            }
            if (out_ < 0) return Read::End;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Read::Timeout;
            pollfd p{out_, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (r < 0 && errno != EINTR) return Read::End;
            if (r <= 0) continue;
            char chunk[65536];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(out_);
                out_ = -1;
                if (start_ < buffer_.size()) {  // a last line without its break
                    line.assign(buffer_, start_, std::string::npos);
                    start_ = buffer_.size();
                    return Read::Line;
                }
                return Read::End;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Waits for the end until `deadline`; the wait status, or -1 on timeout (still running).
    int wait(Clock::time_point deadline) {
        while (pid_ > 0) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return status;
            }
            if (r < 0 && errno != EINTR) {
                pid_ = -1;
                return -1;
            }
            if (Clock::now() >= deadline) return -1;
            ::usleep(2000);
        }
        return -1;
    }

    // SIGKILL, then reaps it. The wait status.
    int kill() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    size_t start_ = 0;
};

// "exit 0", "exit 1", "killed by signal 6".
inline std::string describeStatus(int status) {
    if (status < 0) return "still running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

}  // namespace soak
