/*
 * Loads a picture in steps: the extension is checked, the file opened and decoded, and only then
 * does Assign swap the image in and call OnChange. A failure on the way throws before Assign, so
 * the old picture survives.
 */
#include "Picture.h"

#include "Errors.h"
#include "Files.h"

namespace vcl {
namespace {

String extensionOf(const String& path) {
    const auto slash = path.find_last_of(u"\\/");
    const auto dot = path.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "a.b\c" has no extension.
    if (dot == String::npos || (slash != String::npos && dot < slash))
        return {};
    String ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    return ext;
}

}  // namespace

bmp::Image DecodeBitmap(bmp::Source& file, bmp::Clip keep) {
    bmp::Result r = bmp::decode(file, keep);
    switch (r.status) {
    case bmp::Status::Ok: return std::move(r.image);
    case bmp::Status::StreamRead: throw EReadError(u"Stream read error");
    case bmp::Status::NotValid: break;
    }
    throw EInvalidGraphic(u"Bitmap image is not valid");
}

void TPicture::LoadFromFile(const String& FileName) {
    const String ext = extensionOf(FileName);
    if (ext != u"bmp")
        throw EInvalidGraphic(u"Unknown picture file extension (." + ext + u")");
    const std::unique_ptr<bmp::Source> file = OpenPictureFile(FileName);
    Assign(DecodeBitmap(*file, Visible ? Visible() : bmp::Clip{}), FileName);
}

void TPicture::Assign(bmp::Image image, String fileName) {
    image_ = std::move(image);
    fileName_ = std::move(fileName);
    // Called last, so the handler already finds the new image and file name.
    if (OnChange)
        OnChange();
}

}  // namespace vcl
