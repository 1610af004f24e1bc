// The reasons the system gives for file failures, as the file layer words
// them: fixed texts on POSIX, the system's own words on Windows (they differ
// between versions, languages and Wine).
#pragma once

#include <string>

#include "AnsiXml/XmlStream.h"
#include "WinApi.h"

namespace AnsiXmlTest {

// One reason per kind of file failure.
struct TReasons {
    std::string FileNotFound, PathNotFound, IsDirectory, Denied, DiskFull, Sharing, FileExists;
};

#ifdef _WIN32
// The system's own text for an error code.
inline std::string SystemText(DWORD code) {
    SetLastError(code);
    return AnsiXml::LastSystemErrorText();
}
#endif

// The reasons on this platform.
inline const TReasons& Reasons() {
#ifdef _WIN32
    static const TReasons reasons{SystemText(ERROR_FILE_NOT_FOUND), SystemText(ERROR_PATH_NOT_FOUND),
                                  SystemText(ERROR_ACCESS_DENIED),  SystemText(ERROR_ACCESS_DENIED),
                                  SystemText(ERROR_DISK_FULL),      SystemText(ERROR_SHARING_VIOLATION),
                                  SystemText(ERROR_FILE_EXISTS)};
#else
    static const TReasons reasons{"No such file or directory",
                                  "No such file or directory",
                                  "Is a directory",
                                  "Permission denied",
                                  "No space left on device",
                                  "The process cannot access the file because it is being used by another process",
                                  "File exists"};
#endif
    return reasons;
}

}  // namespace AnsiXmlTest
