#!/usr/bin/python3
# What a screen reader finds of the game, read through the accessibility bus
# with a real client (pyatspi): the application, its window as a frame, the
# controls in reading order, the cards' actions, descriptions and states, and
# the events a turn sends: for the cards that changed only, and from Qt 6.8
# what is said of each turn.
#   a11y.py <the game's description>
import sys
import time

import pyatspi
from gi.repository import GLib

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures += 1


def take_events():
    while GLib.MainContext.default().iteration(False):
        pass


def until(condition, seconds=10):
    """Takes the events that came in until the condition holds, or the deadline."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        take_events()
        if condition():
            return True
        time.sleep(0.05)
    take_events()
    return condition()


def find_game():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "memorygame" and app.childCount > 0:
            return app
    return None


app = None
until(lambda: find_game() is not None, 20)
app = find_game()
if app is None:
    print("FAIL: no application memorygame on the accessibility bus")
    sys.exit(1)
check(app.description == sys.argv[1], "the application is described as the game: %r" % app.description)
window = app[0]
check(window.getRole() == pyatspi.ROLE_FRAME and window.name == "Form1",
      "its window is a frame named Form1 (%s %r)" % (window.getRoleName(), window.name))

expected = [(pyatspi.ROLE_LABEL, "MEMORY GAME - JOGO DA MEMORIA")]
expected += [(pyatspi.ROLE_IMAGE, "row %d, card %d" % (r, c)) for r in (1, 2, 3) for c in (1, 2, 3, 4)]
expected += [(pyatspi.ROLE_PUSH_BUTTON, "New Game")]
children = [(child.getRole(), child.name) for child in window]
check(children == expected,
      "its children in reading order: " + ", ".join("%s %r" % (c.getRoleName(), c.name) for c in window))
cards = [child for child in window if child.getRole() == pyatspi.ROLE_IMAGE]
button = window[len(expected) - 1]
check(all(card.description == "empty" for card in cards), "before a deal every card is empty")


def actions(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


check(all(actions(card) == [] for card in cards), "before a deal no card offers a press")

# The events of the cards and what is said, as they come.
qt = tuple(int(n) for n in app.get_toolkit_version().split(".")[:2])
says = qt >= (6, 8)
events = []


def heard(event):
    if event.type.startswith("object:announcement"):
        events.append(("said", str(event.any_data)))
    elif event.source in cards:
        events.append((event.type, event.source.name, str(event.any_data)))


pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-description",
                                       "object:state-changed:sensitive", "object:announcement")


def settle():
    """Every event the game sent before now, taken in: they come before the
    answer to a question asked now."""
    assert window.name == "Form1"
    take_events()


def told(kind):
    return sorted(e[1] for e in events if e[0].startswith(kind))


def said():
    return [e[1] for e in events if e[0] == "said"]


def press(accessible):
    names = actions(accessible)
    check("Press" in names, "%r can be pressed (actions %s)" % (accessible.name, names))
    if "Press" in names:
        accessible.queryAction().doAction(names.index("Press"))


def expect_said(text, what):
    if says:
        check(until(lambda: said() == [text]), "%s: said %r (%s)" % (what, text, said()))
    else:
        check(said() == [], "%s: nothing said before Qt 6.8 (%s)" % (what, said()))


press(button)  # New Game
check(until(lambda: all(card.description == "face down" for card in cards)),
      "New Game, pressed, deals: every card face down")
check(all(actions(card) == ["Press"] for card in cards), "after the deal every card offers a press")
settle()
expect_said("new deal, every card face down", "the deal")

def turn_first(card):
    events.clear()
    press(card)
    check(until(lambda: card.description.startswith("images (")), "%r, pressed, shows its face: %r" %
          (card.name, card.description))
    settle()
    return card.description


def turn_second(first, card):
    """A pair, or else both turned back at the tick."""
    events.clear()
    press(card)
    check(until(lambda: card.description.endswith("found") or
                (first.description == "face down" and card.description == "face down")),
          "%r, the second pick: a pair, or turned back with the first" % card.name)
    settle()
    return card.description.endswith("found")


def check_turn_back(first, card):
    # The tick gives every card in play the back picture again, but turns back
    # only the two, and only they are told changed.
    check(told("object:property-change") == sorted([card.name, first.name, card.name]),
          "a face, then the turn-back: changes told for the two cards only (%s)" % events)
    if says:
        check(len(said()) == 2 and said()[0].startswith(card.name + ": images (") and
              said()[1] == "%s and %s: face down" % (first.name, card.name),
              "the second face and the turn-back are said: %s" % said())


# The first card turned, then each other card against it until its partner
# comes: the mismatches turn back at the tick.
first = cards[0]
face = turn_first(first)
check(told("object:property-change") == [first.name], "a face: a change told for that card only (%s)" % events)
expect_said("%s: %s" % (first.name, face), "a face")
pair, turned_back = None, False
for card in cards[1:]:
    if turn_second(first, card):
        pair = (first, card)
        break
    if not turned_back:
        check_turn_back(first, card)
        turned_back = True
    turn_first(first)  # the first pick again
check(pair is not None, "the first card's partner found")
if pair is None:
    sys.exit(1)
expect_said("%s and %s: %s, found" % (pair[1].name, pair[0].name, face), "the pair")
settle()
for card in pair:
    check(card.description == face + ", found",
          "%r is told as found: %r" % (card.name, card.description))
    state = card.getState()
    check(not state.contains(pyatspi.STATE_SENSITIVE) and not state.contains(pyatspi.STATE_ENABLED),
          "%r is unavailable" % card.name)
    check(actions(card) == [], "%r offers no press" % card.name)
check(told("object:state-changed:sensitive") == sorted(c.name for c in pair),
      "the pair: state changes told for the two cards only (%s)" % events)
in_play = [card for card in cards if card not in pair]
check(all(actions(card) == ["Press"] and card.getState().contains(pyatspi.STATE_SENSITIVE) for card in in_play),
      "the cards in play still offer a press and are available")
# The partner came second: a turn-back is still to be seen, two cards at a
# time until two differ.
for a, b in zip(in_play[::2], in_play[1::2]):
    if turned_back:
        break
    turn_first(a)
    if not turn_second(a, b):
        check_turn_back(a, b)
        turned_back = True
if not turned_back:
    print("ok: the deal laid every pair side by side: no turn-back to see")
sys.exit(1 if failures else 0)
