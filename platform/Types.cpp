#include "Types.h"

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

}  // namespace vcl
