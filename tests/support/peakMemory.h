#pragma once
// Peak memory of a piece of work, measured in a child process: the test
// program's own heap does not count, and a crash, an abort or an exhausted
// memory limit stays in the child and shows as an unfinished run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace vxtest {

// Sanitizers reserve and keep memory of their own, so resident sizes mean
// nothing there (and an address-space limit would stop them).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryFiguresHold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif
#else
constexpr bool kMemoryFiguresHold = true;
#endif

struct measuredRun {
    bool finished = false; // the work ran to its end (no crash, abort or signal)
    bool value = false;    // what the work returned
    long peakKB = -1;      // how far resident memory rose above the start
};

inline long residentKB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

// Runs work in a forked child. Outside sanitizers the child's address space
// is capped at 4 GiB, so a fault put back cannot take the machine's memory.
inline measuredRun runMeasured(const std::function<bool()>& work)
{
    measuredRun result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (kMemoryFiguresHold) {
            const rlimit cap{rlim_t(4) << 30, rlim_t(4) << 30};
            setrlimit(RLIMIT_AS, &cap);
        }
        // the high-water mark starts again from what the child holds now
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0)
            close(clear);
        const long start = residentKB("VmRSS:");
        const long value = work() ? 1 : 0;
        const long message[2] = {value, reset ? residentKB("VmHWM:") - start : -1};
        const bool sent = write(fds[1], message, sizeof message) == ssize_t(sizeof message);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    long message[2] = {0, -1};
    size_t got = 0;
    while (pid > 0 && got < sizeof message) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(message) + got, sizeof message - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    result.finished = got == sizeof message && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.value = message[0] != 0;
    result.peakKB = message[1];
    return result;
}

} // namespace vxtest
