// What assistive technology is told about a picture control: where it is,
// what it shows, whether it is in play, and what changed in one event. The
// back ends hand these texts to the system's interfaces.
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

// In play: its Tag is not 0, so that a click turns it. Only a card in play
// offers a press.
bool AccessibleInPlay(const TImage& image);
// Found: out of play while it shows a picture, as both cards of a pair are
// from the moment they are found until the next deal.
bool AccessibleFound(const TImage& image);

// "empty" with no picture; otherwise its form's description of the picture's
// file (TForm::PictureDescriptions), or the file's name without its extension,
// "images (3)"; followed by ", found" while it is found.
String AccessibleDescription(const TImage& image);

// One picture control in one event, as what is told of the event sees it.
struct AccessibleNews {
    String name;      // AccessibleName
    String was, now;  // AccessibleDescription before the event and after it
    bool loaded;      // a picture was loaded into it
    bool clicked;     // the event was its own click
};

// What is told of one event, given its form's picture controls in reading
// order; empty when there is nothing to tell. An event that is not a timer's
// tick and loads a picture into every one of them deals: "new deal, every card
// face down". Otherwise it tells the ones whose description changed, and the
// one clicked if its click loaded it, that one first: grouped by what they
// show, "row 3, card 1 and row 1, card 2: images (5), found. row 2, card 2:
// face down".
String AccessibleAnnouncement(const std::vector<AccessibleNews>& cards, bool tick);

}  // namespace vcl
