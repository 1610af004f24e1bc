// The system calls by which a safe save puts its file on the disk, behind one
// interface: the system's own, unless a test puts in, for its thread, one that
// fails a call as a full disk or a denied rename would. Internal to the
// library and its tests.
#pragma once

#include <cstddef>

#include "io/NativeFiles.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// TFileSystem
// ----------------------------------------------------------------------------

// The calls of a save that make, fill and place its temporary file. Each
// gives the system's code of a failure in error, and the save reports it as
// it would any failure of the system. The members are the system's calls.
class TFileSystem {
public:
    virtual ~TFileSystem() = default;

    // A new file for reading and writing that no other stream may open: at
    // path, failing when the path exists; or, when unnamed, a file without a
    // name in the folder at path, where the system has such files (Linux).
    // NoFile on failure.
    virtual TNativeFile CreateTemp(const TNativePath& path, bool unnamed, TErrorCode& error);
    // Writes up to count bytes; gives how many were written (NativeWrite).
    virtual size_t Write(TNativeFile file, const void* buffer, size_t count, TErrorCode& error);
    // Puts what was written on the disk; false on failure.
    virtual bool Flush(TNativeFile file, TErrorCode& error);
    // Moves the closed file at from over the file at to (which exists when
    // exists is true) in one step; false on failure, to left as it was.
    virtual bool Replace(const TNativePath& from, const TNativePath& to, bool exists, TErrorCode& error);
};

// The file system of the saves of this thread.
TFileSystem& ThreadFileSystem() noexcept;
// Puts files in force for the saves of this thread (null: the system's own
// again); gives what was in force before (null for the system's own).
TFileSystem* SetThreadFileSystem(TFileSystem* files) noexcept;

}  // namespace AnsiXml
