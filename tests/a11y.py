#!/usr/bin/python3
# What a screen reader finds of the game, read through the accessibility bus
# with a real client (pyatspi): the application, its window as a frame, the
# controls in reading order, and the cards' actions and descriptions.
#   a11y.py <the game's description>
import sys
import time

import pyatspi

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures += 1


def until(condition, seconds=10):
    """Polls the bus until the condition holds, or the deadline."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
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
check(all(card.description == "empty" for card in cards), "before a deal every card is empty")


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "%r can be pressed (actions %s)" % (accessible.name, names))
    action.doAction(names.index("Press"))


press(window[len(expected) - 1])  # New Game
check(until(lambda: all(card.description == "face down" for card in cards)),
      "New Game, pressed, deals: every card face down")
card = cards[5]  # row 2, card 2
press(card)
check(until(lambda: card.description.startswith("images (")),
      "a card, pressed, shows its face: %r" % card.description)
sys.exit(1 if failures else 0)
