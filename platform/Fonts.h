// Inside the platform layer: which face a font of the layout is drawn in. The
// layout names Windows and Office faces; where one is missing, a face of the
// same kind that the machine has stands in, chosen once for the room the
// control's caption has as designed, and afterwards only drawn smaller where
// the caption would not fit. Both back ends read the one table and the one
// set of rules here.
#pragma once

#include "Graphics.h"
#include "Types.h"

#include <optional>
#include <vector>

namespace vcl::detail {

// What a named face looks like, as far as choosing a stand-in goes.
enum class FaceKind {
    HumanistSans,   // Tahoma
    CondensedSans,  // Nueva Std Cond
    SlabSerif,      // Rockwell
};

// Font names are case-blind.
bool SameFamilyName(const String& a, const String& b);
bool SameFace(const Face& a, const Face& b);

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

// What a face must draw to be one for the captions: the letters of Portuguese
// and the marks of the Windows character set that the layout's fonts are in.
// A symbol face that puts its signs where Latin letters go lacks the marks.
const String& TextCharacters();

// What the system can tell about its fonts (back end). Only faces for text
// count: scalable, with every one of TextCharacters(), upright unless the
// font is italic.
class FontSystem {
public:
    virtual ~FontSystem() = default;
    // The installed face of that name, itself and not a substitute for it.
    virtual std::optional<Face> Find(const String& name, const TFont& font) = 0;
    // The installed faces that the system itself files under the kind's
    // generic family, best first: of the kind's width or (other) of another.
    virtual std::vector<Face> OfKind(FaceKind kind, const TFont& font, bool other) = 0;
    // The installed faces for text that the system files under no generic
    // family at all, as it can tell nothing of what they look like; those of
    // the kind's width first. None where the system files every face.
    virtual std::vector<Face> Unclassified(FaceKind, const TFont&) { return {}; }
    // The width, in pixels, of a text drawn in that face at that character
    // height, in the font's style.
    virtual int TextWidth(const Face& face, int pixels, const TFont& font, const String& text) = 0;
};

// What this system knows of its fonts (back end).
FontSystem& Fonts();

// The character height of a font, in pixels: a negative Height is one, a
// positive one is the cell's height, leading included.
int CharacterHeight(const TFont& font);

// The face to draw a font in, for a caption whose room is that wide as the
// layout was designed. The named face where it is installed. Else, of its
// stand-ins (with none of them installed: the system's faces of its kind;
// with none of those either: its fallbacks, else the system's faces of its
// generic family at other widths; with none of those either: the other
// kinds' stand-ins, else the system's ordinary text faces of those kinds;
// with none of those: the faces the system cannot tell the kind of), the
// first in which the caption fits; where none fits, the one that keeps the
// most of its size. With no caption or no room, the first of them.
// With no face for text at all, the name itself, for the system to resolve.
Face ChooseFace(const TFont& font, const String& caption, int room, FontSystem& system);

// What a font is drawn in where it has no caption of its own to fit (a
// form's font): its face as chosen, at its own size.
DrawnFont Uncaptioned(const TFont& font);

// The size to draw a face in: the font's own, or where the caption would not
// fit the room, the largest that fits (never below a legible least, and never
// above the font's own size).
int FittedSize(const Face& face, const TFont& font, const String& caption, int room, FontSystem& system);

}  // namespace vcl::detail
