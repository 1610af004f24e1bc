// The message of a failure, for comparing it in tests.
#pragma once

#include <string>

#include "AnsiXml/XmlError.h"

namespace AnsiXmlTest {

// The message of the Error that action raises, or "" when it raises none;
// any other exception passes on and fails the test.
template <class Error = AnsiXml::EXmlError, class Action>
std::string FailureOf(Action&& action) {
    try {
        action();
    } catch (const Error& failure) {
        return failure.what();
    }
    return {};
}

// The system's reason that the library failure raised by action carries, or
// "" when it raises none or carries none.
template <class Action>
std::string SystemReasonOf(Action&& action) {
    try {
        action();
    } catch (const AnsiXml::EXmlError& failure) {
        return failure.SystemReason();
    }
    return {};
}

}  // namespace AnsiXmlTest
