#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace app::testing {

// A tolv-host process that keeps running until its standard input is closed, holding its data folder
// meanwhile, driven one line at a time. Every wait for a line has a limit, so a host that hangs fails
// the test with what it was waiting for instead of stopping the whole run; the limit is generous,
// since a loaded machine may take seconds for a reply.
class RunningHost {
public:
    static constexpr std::chrono::seconds kLineLimit { 120 };

    RunningHost(const char* program, const std::filesystem::path& data, const std::string& clock)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(program, program, "--data", data.c_str(), "--clock", clock.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_in = input[1];
        m_out = output[0];
    }
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;
    ~RunningHost() { (void)finish(); }

    // The next line the host writes: "<end>" once it has ended, and "<no line within N s>" when it
    // writes none within `limit`.
    std::string read_line(std::chrono::milliseconds limit = kLineLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto end = m_pending.find('\n'); end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            if (m_out < 0)
                return "<end>";
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return "<no line within " + std::to_string(limit.count() / 1000) + " s>";
            pollfd watched { m_out, POLLIN, 0 };
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR)
                return "<end>";
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ::close(m_out);
                m_out = -1;
                continue;
            }
            m_pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (m_in >= 0 && done < text.size()) {
            const ssize_t wrote = ::write(m_in, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return;
            done += static_cast<std::size_t>(wrote);
        }
    }

    // Sends one command line and returns its reply, {"ok":...} or {"err":"..."}, skipping the events
    // before it; the wait for the reply fails as read_line's does.
    std::string call(const std::string& line)
    {
        send(line);
        for (;;) {
            std::string reply = read_line();
            if (!reply.starts_with(R"({"event":)"))
                return reply;
        }
    }

    // Closes the host's input and returns its exit status. A host that does not end within the limit
    // is killed and reported as -1.
    int finish()
    {
        if (m_pid <= 0)
            return -1;
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        while (read_line().starts_with("{")) { }
        if (m_out >= 0) {
            ::kill(m_pid, SIGKILL);
            ::close(m_out);
            m_out = -1;
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
};

} // namespace app::testing
