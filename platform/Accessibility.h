// What assistive technology is told about a picture control: where it is and
// what it shows. The back ends hand these texts to the system's interfaces.
#pragma once

#include "Controls.h"

#include <vector>

namespace vcl {

// A form's controls in the order assistive technology reads them: the panels'
// captions first, then the picture controls row by row, then the push buttons
// in their tab order.
std::vector<TControl*> AccessibleChildren(const TForm& form);

// A move by the arrow keys among those children, as a screen reader makes it.
enum class AccessibleDirection { Up, Down, Left, Right };
// Where a move from one of them leads: of the others that lie wholly beyond
// its edge that way and overlap it across, the nearest; between equally near
// ones, the first in reading order. Down from the first card of a row is the
// first card of the next. None at the edge of the form.
TControl* AccessibleNeighbour(const TForm& form, const TControl& from, AccessibleDirection direction);

// "row 1, card 2": its place among the picture controls of its form, rows from
// the top and cards from the left.
String AccessibleName(const TImage& image);

// "empty" with no picture; otherwise its form's description of the picture's
// file (TForm::PictureDescriptions), or the file's name, "images (3).bmp".
String AccessibleDescription(const TImage& image);

}  // namespace vcl
