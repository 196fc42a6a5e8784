/*
 * Holds failure messages and shapes their endings for the error box.
 */
#include "Errors.h"

namespace vcl {

// message_ is declared before utf8_, so it is already set when ToUtf8 reads it.
Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

String ReasonText(String reason) {
    while (!reason.empty() && (reason.back() == u' ' || reason.back() == u'.' || reason.back() == u'\r' ||
                               reason.back() == u'\n'))
        reason.pop_back();
    return reason;
}

String ErrorBoxText(const String& message) {
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}

}  // namespace vcl
