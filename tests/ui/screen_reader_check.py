"""What a screen reader gets from the running program through AT-SPI.

Run by screen_reader_e2e.sh, which starts the program on a bus of its own.
Checks: the window is a frame with the program's title; every control a
user reaches has a name, the level bar the label's words and the range 0
to 80; no label reads as the scale's numbers run together; a key that moves the bar changes the value read; the box's text is
readable. Prints what each control reads as, then "ok"; exit 1 on a fault.
"""
import re
import subprocess
import sys
import time

import pyatspi

APP = "sonivex"
WINDOW_TITLE = "Sonivex..."
BAR_NAME = "OutPut Level"
BAR_RANGE = (0.0, 80.0)
NO_DEVICE = "No Wave Audio Device!"
ANSWER_S = 10
POLL_S = 0.1
REACHABLE = {"push button", "radio button", "slider"}
# The scale's numbers run together, as its caption shows them.
NUMBERS_RUN_TOGETHER = re.compile(r"-\s*\d+\s+-\s*\d+")

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def eventually(probe):
    deadline = time.monotonic() + ANSWER_S
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(POLL_S)
    return None


def children(acc):
    return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]


def walk(acc):
    yield acc
    for c in children(acc):
        yield from walk(c)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in children(desktop) if a.name == APP), None)


def value(acc):
    return acc.queryValue().currentValue


app = eventually(application)
if app is None:
    sys.exit(f"the program did not appear on the accessibility bus as {APP!r}")
window = eventually(lambda: next((w for w in children(app) if w.getRoleName() not in ("alert", "dialog")), None))
check(window is not None, "no window")
if window is not None:
    print(f"window: {window.getRoleName()} {window.name!r}")
    check(window.getRoleName() == "frame" and window.name == WINDOW_TITLE,
          f"the window reads as a {window.getRoleName()} {window.name!r}, not a frame {WINDOW_TITLE!r}")

box = eventually(lambda: next((w for w in children(app) if w.getRoleName() in ("alert", "dialog")), None))
check(box is not None, "the box did not appear")
if box is not None:
    texts = [a.name for a in walk(box) if a.getRoleName() == "label" and a.name]
    print(f"box {box.getRoleName()} {box.name!r}: {texts}")
    check(NO_DEVICE in texts, f"the box's text {NO_DEVICE!r} is not readable: {texts}")
    # Closed as a user would, so the window takes keys again.
    subprocess.run(["xdotool", "key", "Return"], check=True)
    eventually(lambda: all(w.getRoleName() not in ("alert", "dialog") for w in children(app)))

if window is not None:
    bar = None
    for acc in walk(window):
        role = acc.getRoleName()
        if role in REACHABLE:
            print(f"{role}: {acc.name!r}" + (f" ({acc.description})" if acc.description else ""))
            check(bool(acc.name.strip()), f"a {role} without a name")
        if role == "label":
            print(f"label: {acc.name!r}")
            check(not NUMBERS_RUN_TOGETHER.search(acc.name), f"a label reads as numbers run together: {acc.name!r}")
        if role == "slider":
            bar = acc
    check(bar is not None, "no slider")
    if bar is not None:
        v = bar.queryValue()
        check(bar.name == BAR_NAME, f"the bar reads as {bar.name!r}")
        check((v.minimumValue, v.maximumValue) == BAR_RANGE, f"the bar's range is {v.minimumValue}..{v.maximumValue}")
        before = value(bar)
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Sonivex\\.\\.\\.$", "windowfocus", "--sync"], check=True)
        check(bar.queryComponent().grabFocus(), "the bar did not take the focus")
        subprocess.run(["xdotool", "key", "Down"], check=True)
        eventually(lambda: value(bar) != before)
        after = value(bar)
        print(f"the bar read {before} before Down, {after} after")
        check(after == before + 1, f"Down moved the bar the reader sees from {before} to {after}")

for f in faults:
    print(f"FAIL: {f}")
if faults:
    sys.exit(1)
print("ok")
