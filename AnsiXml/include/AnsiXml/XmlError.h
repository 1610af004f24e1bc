// The one exception type of the library.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// EXmlError
// ----------------------------------------------------------------------------

// A library failure: carries its message (UTF-8) and, for a reader failure,
// the byte offset of the input where reading stopped (-1 when there is none);
// a file failure also carries the system's reason for it.
class ANSIXML_EXPORT EXmlError : public std::exception {
public:
    // A failure with a UTF-8 message, and the input offset where it happened
    // or none.
    explicit EXmlError(std::string message) : Message_(std::move(message)) {}
    EXmlError(std::string message, int64_t offset) : Message_(std::move(message)), Offset_(offset) {}

    // The message, UTF-8, exactly as the library words it.
    const char* what() const noexcept override { return Message_.c_str(); }
    const std::string& Message() const noexcept { return Message_; }
    // Byte offset of the input where a reader failure stopped, or -1.
    int64_t Offset() const noexcept { return Offset_; }
    // The system's reason for a file failure ("No space left on device"), or
    // empty; the message need not quote it.
    const std::string& SystemReason() const noexcept { return SystemReason_; }
    // Gives the failure the system's reason; the message stays as it is.
    void SetSystemReason(std::string reason) { SystemReason_ = std::move(reason); }

private:
    std::string Message_;
    int64_t Offset_ = -1;
    std::string SystemReason_;
};

// Raises EXmlError with a UTF-8 message.
[[noreturn]] ANSIXML_EXPORT void RaiseXmlError(std::string message);

// The message template with each "%s", "%c" or "%d", in order, replaced by
// the next of the UTF-8 arguments (windows-1251 bytes must be converted
// first); placeholders beyond the arguments stay as they are.
ANSIXML_EXPORT std::string FillMessage(std::string_view templ, std::initializer_list<std::string_view> args);

}  // namespace AnsiXml
