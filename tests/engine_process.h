// Runs the engine binary as a child process in a fresh directory and talks
// to it through pipes, the way an interface does: lines in, lines out, with
// generous waits so a loaded machine never fails a test by being slow.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// How the engine is started: in a fresh directory of its own (removed at the
// end) or in a given one that several engines share; as the user running
// the tests, or (when that is root, whom file permissions do not stop) as
// an unprivileged user; with these command-line arguments.
struct EngineStart {
    std::string dir;
    bool unprivileged = false;
    std::vector<std::string> args{};
};

class EngineProcess {
public:
    explicit EngineProcess(const char* binary, const EngineStart& how = {}) {
        signal(SIGPIPE, SIG_IGN);
        if (how.dir.empty()) {
            char pattern[] = "/tmp/torva-engine-XXXXXX";
            if (!mkdtemp(pattern)) return;
            dir_ = pattern;
            owns_dir_ = true;
        } else {
            dir_ = how.dir;
        }
        const std::string err_name = owns_dir_ ? "stderr.txt" : "stderr-" + std::to_string(++started_here()) + ".txt";
        err_path_ = dir_ + "/" + err_name;
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0) return;
        if (pipe(from_child) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            if (how.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
            int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            if (err >= 0) dup2(err, 2);
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>("torva"));
            for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary, argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        to_engine_ = to_child[1];
        from_engine_ = from_child[0];
    }

    ~EngineProcess() {
        if (pid_ > 0 && !exited_) {
            send("quit");
            close_input();
            if (wait_exit(10.0) < 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (from_engine_ >= 0) close(from_engine_);
        std::error_code ignored;
        if (owns_dir_) std::filesystem::remove_all(dir_, ignored);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }

    void send(const std::string& line) {
        if (to_engine_ < 0) return;
        std::string text = line + "\n";
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n = write(to_engine_, p, left);
            if (n <= 0) return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    void close_input() {
        if (to_engine_ >= 0) close(to_engine_);
        to_engine_ = -1;
    }

    // Reads lines until one satisfies the test; every line read is kept.
    // Returns the index of that line in lines(), or -1 after the wait or at
    // the end of the engine's output.
    int wait_for(const std::function<bool(const std::string&)>& wanted, double seconds) {
        for (size_t i = scanned_; i < lines_.size(); ++i) {
            if (wanted(lines_[i])) {
                scanned_ = i + 1;
                return static_cast<int>(i);
            }
        }
        scanned_ = lines_.size();
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return -1;
            const int wait_ms = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
            pollfd fd{from_engine_, POLLIN, 0};
            if (poll(&fd, 1, wait_ms) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(from_engine_, chunk, sizeof chunk);
            if (n <= 0) return -1;
            pending_.append(chunk, static_cast<size_t>(n));
            size_t start = 0;
            size_t end;
            while ((end = pending_.find('\n', start)) != std::string::npos) {
                lines_.push_back(pending_.substr(start, end - start));
                start = end + 1;
            }
            pending_.erase(0, start);
            for (size_t i = scanned_; i < lines_.size(); ++i) {
                if (wanted(lines_[i])) {
                    scanned_ = i + 1;
                    return static_cast<int>(i);
                }
            }
            scanned_ = lines_.size();
        }
    }

    int wait_for_prefix(const std::string& prefix, double seconds) {
        return wait_for([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, seconds);
    }

    int wait_for_line(const std::string& text, double seconds) {
        return wait_for([&](const std::string& l) { return l == text; }, seconds);
    }

    // Exit status, or -1 when the engine is still running after the wait.
    int wait_exit(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

    const std::vector<std::string>& lines() const { return lines_; }

    std::string stderr_text() const {
        std::ifstream in(err_path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static int& started_here() {
        static int n = 0;
        return n;
    }

    std::string dir_;
    std::string err_path_;
    bool owns_dir_ = false;
    pid_t pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    bool exited_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
    size_t scanned_ = 0;
};
