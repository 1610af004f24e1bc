// A save that a child process starts and that stops in the middle of
// writing, to be killed there: what a killed save leaves behind.
#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "support/FileFaults.h"

namespace AnsiXmlTest {

namespace fs = std::filesystem;
using AnsiXml::EXmlError;
using AnsiXml::TXmlStream;

// True when the folder's file system gives unnamed temporary files.
inline bool HasUnnamedFiles(const fs::path& folder) {
#ifdef O_TMPFILE
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) return false;
    close(fd);
    return fs::exists("/proc/self/fd");
#else
    (void)folder;
    return false;
#endif
}

// A child process that saves a file and stops in the middle of writing it,
// until it is killed.
class TSaveInProgress {
public:
    TSaveInProgress(const std::string& path, bool named) {
        int ready[2];
        if (pipe(ready) != 0) return;
        Pid_ = fork();
        if (Pid_ == 0) {
            close(ready[0]);
            std::optional<TFaultyFiles> namedOnly;
            if (named) namedOnly.emplace(std::nullopt, true);
            try {
                AnsiXml::SaveFileSafely(path, [&](TXmlStream& stream) {
                    stream.WriteBuffer("<half", 5);
                    [[maybe_unused]] const ssize_t sent = write(ready[1], "!", 1);
                    for (;;)
                        pause();
                });
            } catch (const EXmlError&) {  // the parent sees the pipe close without a word
            }
            _exit(1);
        }
        close(ready[1]);
        char byte = 0;
        Writing_ = Pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~TSaveInProgress() { Kill(); }
    TSaveInProgress(const TSaveInProgress&) = delete;
    TSaveInProgress& operator=(const TSaveInProgress&) = delete;

    // True once the child is writing.
    bool Writing() const { return Writing_; }
    // Kills the child and waits until it is gone.
    void Kill() {
        if (Pid_ <= 0) return;
        kill(Pid_, SIGKILL);
        waitpid(Pid_, nullptr, 0);
        Pid_ = -1;
    }

private:
    pid_t Pid_ = -1;
    bool Writing_ = false;
};

}  // namespace AnsiXmlTest

#endif
