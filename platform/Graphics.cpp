/*
 * Replaces five system colours with fixed values; any other colour just loses its top byte.
 */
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

}  // namespace vcl
