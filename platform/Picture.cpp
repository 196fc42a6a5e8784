#include "Picture.h"

#include "Errors.h"
#include "Files.h"

#include <algorithm>

namespace vcl {
namespace {

String extensionOf(const String& path) {
    const auto slash = path.find_last_of(u"\\/");
    const auto dot = path.find_last_of(u'.');
    if (dot == String::npos || (slash != String::npos && dot < slash))
        return {};
    String ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    return ext;
}

}  // namespace

bmp::Image DecodeBitmapFile(const std::vector<std::uint8_t>& bytes) {
    bmp::Result r = bmp::decode(bytes);
    switch (r.status) {
    case bmp::Status::Ok: return std::move(r.image);
    case bmp::Status::StreamRead: throw EReadError(u"Stream read error");
    case bmp::Status::NotValid: throw EInvalidGraphic(u"Bitmap image is not valid");
    case bmp::Status::TooLarge:
        throw EInvalidGraphic(u"Bitmap image is too large (more than " + IntToStr(bmp::kMaxPixels) + u" pixels)");
    }
    throw EInvalidGraphic(u"Bitmap image is not valid");
}

void TPicture::LoadFromFile(const String& FileName) {
    const String ext = extensionOf(FileName);
    if (ext != u"bmp")
        throw EInvalidGraphic(u"Unknown picture file extension (." + ext + u")");
    Assign(DecodeBitmapFile(ReadFileForPicture(FileName, kMaxFileBytes)));
}

void TPicture::KeepOnly(int width, int height) {
    const auto w = static_cast<std::uint32_t>(std::max(width, 0));
    const auto h = static_cast<std::uint32_t>(std::max(height, 0));
    if (image_.width() > w || image_.height() > h)
        image_ = image_.cropped(w, h);
}

void TPicture::Assign(bmp::Image image) {
    image_ = std::move(image);
    if (OnChange)
        OnChange();
}

}  // namespace vcl
