/*
 * Raises the open failure, its reason first trimmed by ReasonText.
 */
#include "Files.h"

#include "Errors.h"

namespace vcl {

void RaiseOpenError(const String& path, String reason) {
    throw EFOpenError(u"Cannot open file \"" + path + u"\". " + ReasonText(std::move(reason)));
}

}  // namespace vcl
