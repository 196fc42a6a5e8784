// Failures raised by the platform layer. Handlers let them escape; the
// application shows them in its error box.
#pragma once

#include "Types.h"

#include <exception>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
};

class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };

// A system's reason for a failure, as a message ends with it: trailing blanks
// and periods are cut, as the error box adds its own period.
String ReasonText(String reason);

// The text of the error box: a period is added when the last character's code
// is above that of the period itself, so a message ending in a letter gets one.
String ErrorBoxText(const String& message);

}  // namespace vcl
