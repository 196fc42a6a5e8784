#!/usr/bin/python3
# A whole game played through Orca alone, as a blind player plays it: Orca's
# flat review to a card (Insert+KP_Home, KP_Page_Up, KP_Right), its left click
# (KP_Divide), and where the game cannot say a turn by itself, Orca's "read
# the current object" (Insert+KP_Begin) after each click. The deal is learnt
# from what Orca says, and so is every pair. Then the transcript is checked:
# the window and the button at the start, the new deal, the face of every card
# turned, each pair found, and the win box's text.
#   orca_game.py <Orca's debug file> announced|asked
import re
import subprocess
import sys
import time

debug_path, mode = sys.argv[1], sys.argv[2]
announced = mode == "announced"
NAMES = {(r, c): "row %d, card %d" % (r, c) for r in (1, 2, 3) for c in (1, 2, 3, 4)}
DESCRIBED = re.compile(r"(images \((\d)\)(, found)?|face down)")


class Failed(Exception):
    pass


class Orca:
    """What Orca says and hears, read from its debug file as it writes it."""

    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\[?\{|$)")
    DESCRIPTION = re.compile(r"EVENT MANAGER: object:property-change:accessible-description for "
                             r"\[image(?: \| |: ')(row \d, card \d)")

    def __init__(self, path):
        self.file = open(path, encoding="utf-8", errors="replace")
        self.spoken = []    # (time, text)
        self.changes = []   # the cards whose description Orca was told changed
        self.heard = 0      # how much of spoken has been waited for
        self.partial = ""

    def read(self):
        chunk = self.file.read()
        if not chunk:
            return
        lines = (self.partial + chunk).split("\n")
        self.partial = lines.pop()
        for line in lines:
            m = self.SPEECH.search(line)
            if m:
                self.spoken.append((line[:15], m.group(1)))
            m = self.DESCRIPTION.search(line)
            if m:
                self.changes.append(m.group(1))

    def until(self, condition, what, seconds=60):
        end = time.monotonic() + seconds
        while True:
            self.read()
            result = condition()
            if result:
                return result
            if time.monotonic() > end:
                raise Failed("Orca never said %s; it said lately %s" % (what, [t for _, t in self.spoken[-8:]]))
            time.sleep(0.02)

    def hear(self, test, what):
        """The first thing said from now on that passes the test (a regular
        expression it matches whole, or a function of the text)."""
        def found():
            for i in range(self.heard, len(self.spoken)):
                text = self.spoken[i][1]
                if test(text) if callable(test) else re.fullmatch(test, text):
                    self.heard = i + 1
                    return text
            return None
        return self.until(found, what)

    def key(self, keys):
        subprocess.run(["xdotool", "key", keys], check=True)


orca = Orca(debug_path)


def review(card):
    """Orca's flat review from the window's top to the card, as Orca says it:
    down line by line to the card's row, then along it."""
    r, c = card
    orca.key("Insert+KP_Home")
    orca.hear(r"MEMORY GAME - JOGO DA MEMORIA", "the panel's caption at the top")
    for _ in range(5):  # the button has a line of its own between rows 1 and 2
        orca.key("KP_Page_Up")
        line = orca.hear(lambda t: True, "the next line")
        if line.startswith("row %d," % r):
            break
    else:
        raise Failed("no line of row %d" % r)
    item = line
    for _ in range(4):
        if item.startswith(NAMES[card]):
            return
        orca.key("KP_Right")
        item = orca.hear(lambda t: True, "the next item")
    raise Failed("%s not found along its row" % NAMES[card])


def card_changes(card, since):
    return orca.changes[since:].count(NAMES[card])


WIN_TEXT = r"PARAB.NS, vc venceu!!!!"


def is_ok(t):
    return t.startswith("OK") and "button" in t
win_box = None  # how the win box's text was heard: "as it opened", or "from the box's top"


def read_win_box(since):
    """The win box, open since Orca's utterance `since`: read as it opens, its
    title, its text and its button. On a machine slow enough Orca may say only
    the button that has the focus; then the player reads the box from its top,
    as Orca's flat review does. Then closed."""
    global win_box
    orca.hear(lambda t: re.fullmatch(WIN_TEXT, t) or is_ok(t), "the win box")
    win_box = "as it opened"
    if not any(re.fullmatch(WIN_TEXT, t) for _, t in orca.spoken[since:orca.heard]):
        orca.key("Insert+KP_Home")
        orca.hear(WIN_TEXT, "the win box's text, from the box's top")
        win_box = "from the box's top"
    # Closed by the space bar, which clicks its OK as the key comes up: Qt 6.4
    # keeps a key event that comes for a control already gone (Enter's
    # release, the box closed by its press) and never frees it.
    orca.key("space")
    orca.hear(lambda t: t.startswith("New Game") and "button" in t, "the button again, the box closed")


turns = []  # (card, what it showed as heard)


def turn(card):
    """Turns a card through Orca: what it showed, as the game said it, or as
    Orca read it once the card had changed (a second pick that differs may be
    face down again by then)."""
    review(card)
    changes = len(orca.changes)
    orca.key("KP_Divide")
    if announced:
        said = orca.hear(lambda t: t.startswith(NAMES[card]) and ": " in t, "%s as it turned" % NAMES[card])
        shown = said.split(": ", 1)[1]
    else:
        orca.until(lambda: card_changes(card, changes) > 0, "that %s changed" % NAMES[card])
        orca.key("Insert+KP_Begin")
        said = orca.hear(lambda t: DESCRIBED.search(t) or t.startswith("alert") or is_ok(t),
                         "what %s shows" % NAMES[card])
        if not DESCRIBED.search(said):
            # The last pair's win box came first and has the focus: the card
            # is read once it is closed.
            orca.heard -= 1
            read_win_box(orca.heard)
            review(card)
            orca.key("Insert+KP_Begin")
            said = orca.hear(DESCRIBED.search, "what %s shows, the box closed" % NAMES[card])
        shown = DESCRIBED.search(said).group(1)
    turns.append((card, shown))
    return shown


def game_cards():
    """What each card shows, as the game describes it on the accessibility bus."""
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "memorygame" and app.childCount > 0:
            window = app[0]
            return {window[i].name: window[i].description for i in range(window.childCount)
                    if window[i].getRole() == pyatspi.ROLE_IMAGE}
    return {}


def value(described):
    m = DESCRIBED.fullmatch(described)
    return int(m.group(2)) if m and m.group(2) else None


try:
    orca.hear(lambda t: t.startswith("Form1 frame"), "the window")
    orca.hear(lambda t: t.startswith("New Game") and "button" in t, "the button")
    # New Game through Orca's flat review: the button's first word ends row 1's line.
    orca.key("Insert+KP_Home")
    orca.hear(r"MEMORY GAME - JOGO DA MEMORIA", "the panel's caption")
    orca.key("KP_Page_Up")
    orca.hear(lambda t: t.startswith("row 1, card 1"), "row 1's line")
    for _ in range(5):
        orca.key("KP_Right")
        if orca.hear(lambda t: True, "the next item").startswith("New"):
            break
    changes = len(orca.changes)
    orca.key("KP_Divide")
    if announced:
        orca.hear(r"new deal, every card face down", "the new deal")
    else:
        orca.until(lambda: len(orca.changes) > changes, "that the cards changed")

    faces, found = {}, set()
    pairs = []

    def partner(card):
        return next((c for c, v in faces.items() if c != card and c not in found and v == faces[card]), None)

    def unseen(after=None):
        order = sorted(NAMES)
        start = order.index(after) + 1 if after else 0
        return next((c for c in order[start:] if c not in faces and c not in found), None)

    while len(found) < 12:
        a = next((c for c in sorted(faces) if c not in found and partner(c)), None) or unseen()
        shown = turn(a)
        if value(shown) is None:
            raise Failed("%s, turned first, showed %r" % (NAMES[a], shown))
        faces[a] = value(shown)
        b = partner(a) or unseen(a)
        changes = len(orca.changes)
        shown = turn(b)
        if shown.endswith(", found"):
            faces[b] = value(shown.split(",")[0])
            if faces[b] != faces[a]:
                raise Failed("%s and %s found as a pair of %r" % (NAMES[a], NAMES[b], shown))
            found |= {a, b}
            pairs.append((a, b))
            print("pair %d: %s and %s, images (%d)" % (len(pairs), NAMES[a], NAMES[b], faces[a]))
            continue
        if value(shown) is not None:
            faces[b] = value(shown)
        # Both turned back at the tick, before the next turn.
        if announced:
            orca.hear(lambda t: t.endswith(": face down") and NAMES[a] in t and NAMES[b] in t,
                      "%s and %s turned back" % (NAMES[a], NAMES[b]))
        else:
            orca.until(lambda: card_changes(a, changes) >= 1 and card_changes(b, changes) >= 2,
                       "that %s and %s turned back" % (NAMES[a], NAMES[b]))
    if win_box is None:
        read_win_box(orca.heard)
    failures = 0

    def check(ok, what):
        global failures
        print(("ok: " if ok else "FAIL: ") + what)
        failures += not ok

    spoken = [t for _, t in orca.spoken]
    check(any(t.startswith("Form1 frame") for t in spoken[:4]) and
          any(t.startswith("New Game") and "button" in t for t in spoken[:4]),
          "at the start: the window and the button")
    if announced:
        check("new deal, every card face down" in spoken, "the new deal was said")
    # What Orca told is what the game shows: each card's face, asked of the
    # game itself (a client of its own, not Orca) now that every pair is found.
    shows = game_cards()
    for card in sorted(NAMES):
        face = "images (%d), found" % faces[card]
        check(shows.get(NAMES[card]) == face,
              "%s was %s as %s, and the game shows %r" % (NAMES[card], "said" if announced else "read",
                                                           face.split(",")[0], shows.get(NAMES[card])))
    for a, b in pairs:
        face = "images (%d), found" % faces[a]
        if announced:
            check(any(t == "%s and %s: %s" % (NAMES[b], NAMES[a], face) for t in spoken),
                  "the pair %s and %s was said, %s" % (NAMES[a], NAMES[b], face))
        else:
            check((b, face) in turns, "the pair %s and %s was read, %s" % (NAMES[a], NAMES[b], face))
    check(sorted(faces.values()) == sorted(list(range(1, 7)) * 2), "six pairs heard: %s" % sorted(faces.values()))
    if not announced:
        unasked = [t for t in spoken if re.match(r"row \d, card \d.*: ", t)]
        check(not unasked, "nothing said that was not asked for: %s" % unasked)
    print("the win box's text was said %s" % win_box)
except Failed as e:
    print("FAIL: %s" % e)
    failures = 1
finally:
    print("The transcript (Orca's speech):")
    for at, text in orca.spoken:
        print("  %s %s" % (at, text))
sys.exit(1 if failures else 0)
