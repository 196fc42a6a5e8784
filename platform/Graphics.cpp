#include "Graphics.h"

namespace vcl {

TColor ColorToRGB(TColor color) {
    switch (color) {
    case clWindowText: return 0x000000;
    case clBtnFace: return 0xF0F0F0;
    case clBtnShadow: return 0xA0A0A0;
    case clBtnText: return 0x000000;
    case clBtnHighlight: return 0xFFFFFF;
    default: return color & 0xFFFFFF;
    }
}

const std::vector<String>& FontSubstitutes(const String& family) {
    static const std::vector<String> tahoma = {u"DejaVu Sans Condensed", u"DejaVu Sans", u"Segoe UI", u"Noto Sans",
                                               u"Liberation Sans", u"Arial"};
    static const std::vector<String> rockwell = {u"Roboto Slab", u"Noto Serif", u"DejaVu Serif", u"Georgia",
                                                 u"Times New Roman"};
    static const std::vector<String> nueva = {u"Roboto Condensed", u"DejaVu Sans Condensed", u"Liberation Sans Narrow",
                                              u"Arial Narrow", u"Arial"};
    static const std::vector<String> none;
    if (family == u"Tahoma")
        return tahoma;
    if (family == u"Rockwell")
        return rockwell;
    if (family == u"Nueva Std Cond")
        return nueva;
    return none;
}

}  // namespace vcl
