#include "Files.h"

#include "Errors.h"

namespace vcl {

void RaiseOpenError(const String& path, String reason) {
    while (!reason.empty() && (reason.back() == u' ' || reason.back() == u'.' || reason.back() == u'\r' ||
                               reason.back() == u'\n'))
        reason.pop_back();
    throw EFOpenError(u"Cannot open file \"" + path + u"\". " + reason);
}

}  // namespace vcl
