#include "Errors.h"

#include <QString>

namespace vcl {

String IntToStr(std::int64_t value) {
    const std::string s = std::to_string(value);
    return String(s.begin(), s.end());
}

std::string ToUtf8(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

String FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU16String();
}

Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

String ErrorBoxText(const String& message) {
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}

}  // namespace vcl
