// Inside the platform layer: which face a font of the layout is drawn in. The
// layout names Windows and Office faces; where one is missing, a face of the
// same kind that the machine has stands in, chosen so that the control's
// caption fits. Both back ends read the one table here.
#pragma once

#include "Graphics.h"
#include "Types.h"

#include <vector>

namespace vcl::detail {

// What a named face looks like, as far as choosing a stand-in goes.
enum class FaceKind {
    HumanistSans,   // Tahoma
    CondensedSans,  // Nueva Std Cond
    SlabSerif,      // Rockwell
};

struct NamedFace {
    String name;
    FaceKind kind;
    // Installed faces of its kind that stand in for it, closest first: those
    // that ship with Windows 7, 10 and 11, then those Office adds, then free
    // faces that Linux distributions carry (which Wine shows to a Windows
    // program too).
    std::vector<String> standIns;
    // Faces of another width, drawn smaller where need be, for a machine that
    // has none of the stand-ins.
    std::vector<String> fallbacks;
};

// The face the layout names, or nullptr when it is not one of the table's.
const NamedFace* FindNamedFace(const String& family);

// What the system can tell about its fonts (back end).
class FontSystem {
public:
    virtual ~FontSystem() = default;
    // A face of that name is installed, itself and not a substitute for it.
    virtual bool Installed(const String& face) = 0;
    // Faces that the system offers of its own accord, best first: of that kind,
    // or (other) of its generic family at another width.
    virtual std::vector<String> Similar(FaceKind kind, bool bold, bool other) = 0;
    // The width, in pixels, of a text drawn in that face at that character
    // height, in the font's style.
    virtual int TextWidth(const String& face, int pixels, const TFont& font, const String& text) = 0;
};

struct DrawnFont {
    String face;
    int pixels;  // the character height
};

// The character height of a font, in pixels: a negative Height is one, a
// positive one is the cell's height, leading included.
int CharacterHeight(const TFont& font);

// The face to draw a font in and its size. The named face where it is
// installed; else, of its installed stand-ins and the system's faces of its
// kind (or, with none of them, its fallbacks and the system's other faces; or,
// with none of those, the face the system draws for the name), the first in
// which the caption fits the width; where none fits, the one that fits at the
// largest size. With no caption or no width, the first of them.
DrawnFont ChooseFace(const TFont& font, const String& caption, int innerWidth, FontSystem& system);

}  // namespace vcl::detail
