// Work that must not touch the test process (resource limits, running out of
// memory or disk) run in a child process of its own. POSIX only.
#pragma once

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace AnsiXmlTest {

// Runs body in a forked child and gives the text it returns, passed back
// through a pipe. A child that does not end normally (an exception, a
// signal) gives a line that says how it ended, after what it had sent.
template <class TBody>
std::string OutcomeInChild(TBody&& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {  // never returns to the test: whatever happens ends the child
        close(channel[0]);
        std::string outcome;
        try {
            outcome = body();
        } catch (...) {
            _exit(1);
        }
        const char* bytes = outcome.data();
        for (size_t left = outcome.size(); left > 0;) {
            const ssize_t written = write(channel[1], bytes, left);
            if (written <= 0) break;
            bytes += written;
            left -= static_cast<size_t>(written);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + " after: " + outcome;
    return outcome;
}

}  // namespace AnsiXmlTest

#endif  // _WIN32
