"""What a screen reader gets from the running program through AT-SPI.

Run by screen_reader_e2e.sh, which starts the program on a bus of its own:
  screen_reader_check.py no-device   with no sound server
  screen_reader_check.py chooser     with a test server
  screen_reader_check.py path-check  with a test server
Both: the window is a frame with the program's title, and the box that
comes up at start reads its text and names its buttons.
no-device: every control a user reaches has a name, the level bar the
label's words and the range 0 to 80; no label reads as the scale's numbers
run together; a key that moves the bar changes the value read.
chooser: after the format notice the chooser reads as a dialog with its
title; each box is labelled by its caption and reads its choice, the
attributes box has the focus and a key changes the choice read; the
report under the boxes and the line saying what OK will do read as text;
the buttons have names.
path-check: past the notice and the chooser, Alt+T starts the signal and
the path check's shortcut opens its dialog, which reads as a dialog with
its title, a labelled source box and a Check button; Return checks, and
then the verdict, the measurement's words and the spectra's description
read as text.
Prints what each control reads as, then "ok"; exit 1 on a fault.
"""
import os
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
FORMAT_NOTICE_START = "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo."
CHOOSER_TITLE = "Set WaveAudio Format to PCM 44,100 16 Bit Stereo"
# Each box's caption, as its label reads, and the choice it opens on.
CHOOSER_FIELDS = [("Format:", "PCM"), ("Attributes:", "44,100 Hz, 16 Bit, Stereo")]
FOCUSED_FIELD = "Attributes:"
OUTPUT_PATH_UNKNOWN = "The output path to the sound device is not known."
PATH_CHECK_TITLE = "Path check"
PATH_CHECK_SHORTCUT = "ctrl+k"
START_SIGNAL = "alt+t"
TEST_ON = "Test_ON"
SOURCE_LABEL = "Record from:"
VERDICTS = ("Exact", "Unchanged apart from the bar's level", "Scaled by something other than the bar",
            "Mixed with other sound", "Processed", "Resampled", "Not heard")
SPECTRA_NAME = "Spectra of the written and the heard signal"
# Recording, comparing and a loaded machine's slack.
CHECK_S = 30
ANSWER_S = 10
POLL_S = 0.1
# Roles are compared as AT-SPI values: their names differ between
# at-spi2-core versions (a push button: "push button" in 2.46, "button" in 2.56).
REACHABLE = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_COMBO_BOX}
BOX_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
# The scale's numbers run together, as its caption shows them.
NUMBERS_RUN_TOGETHER = re.compile(r"-\s*\d+\s+-\s*\d+")

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def eventually(probe, within=ANSWER_S):
    deadline = time.monotonic() + within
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


def related(acc, relation):
    return [r.getTarget(i) for r in acc.getRelationSet() if r.getRelationType() == relation
            for i in range(r.getNTargets())]


def focus_window(title):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$",
                    "windowfocus", "--sync"], check=True)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def print_reachable(acc):
    role = acc.getRoleName()
    print(f"{role}: {acc.name!r}" + (f" ({acc.description})" if acc.description else ""))
    check(bool(acc.name.strip()), f"a {role} without a name")


def check_window(app):
    window = eventually(lambda: next((w for w in children(app) if w.getRole() not in BOX_ROLES), None))
    check(window is not None, "no window")
    if window is not None:
        print(f"window: {window.getRoleName()} {window.name!r}")
        check(window.getRole() == pyatspi.ROLE_FRAME and window.name == WINDOW_TITLE,
              f"the window reads as a {window.getRoleName()} {window.name!r}, not a frame {WINDOW_TITLE!r}")
    return window


def read_box(app, reads):
    """The box that is up: its text must satisfy reads, its buttons have
    names. Closed with Return, as a user would, once read."""
    box = eventually(lambda: next((w for w in children(app) if w.getRole() in BOX_ROLES), None))
    check(box is not None, "the box did not appear")
    if box is None:
        return
    texts = [a.name for a in walk(box) if a.getRole() == pyatspi.ROLE_LABEL and a.name]
    print(f"box {box.getRoleName()} {box.name!r}: {texts}")
    check(any(reads(t) for t in texts), f"the box's text is not readable: {texts}")
    buttons = [a for a in walk(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    check(bool(buttons), "the box has no button")
    for b in buttons:
        print_reachable(b)
    role = box.getRole()
    key("Return")
    eventually(lambda: all(w.getRole() != role for w in children(app)))


def check_main_controls(window):
    bar = None
    for acc in walk(window):
        role = acc.getRole()
        if role in REACHABLE:
            print_reachable(acc)
        if role == pyatspi.ROLE_LABEL:
            print(f"label: {acc.name!r}")
            check(not NUMBERS_RUN_TOGETHER.search(acc.name), f"a label reads as numbers run together: {acc.name!r}")
        if role == pyatspi.ROLE_SLIDER:
            bar = acc
    check(bar is not None, "no slider")
    if bar is None:
        return
    v = bar.queryValue()
    check(bar.name == BAR_NAME, f"the bar reads as {bar.name!r}")
    check((v.minimumValue, v.maximumValue) == BAR_RANGE, f"the bar's range is {v.minimumValue}..{v.maximumValue}")
    before = value(bar)
    focus_window(WINDOW_TITLE)
    check(bar.queryComponent().grabFocus(), "the bar did not take the focus")
    key("Down")
    eventually(lambda: value(bar) != before)
    after = value(bar)
    print(f"the bar read {before} before Down, {after} after")
    check(after == before + 1, f"Down moved the bar the reader sees from {before} to {after}")


def check_chooser(app):
    dialog = eventually(lambda: next((w for w in children(app) if w.getRole() == pyatspi.ROLE_DIALOG), None))
    check(dialog is not None, "the chooser did not appear after the notice")
    if dialog is None:
        return
    print(f"chooser: {dialog.getRoleName()} {dialog.name!r}")
    check(dialog.name == CHOOSER_TITLE, f"the chooser reads as {dialog.name!r}")
    parts = list(walk(dialog))
    for acc in parts:
        if acc.getRole() in REACHABLE:
            print_reachable(acc)

    # On Linux Qt gives a combo box its choice as its name; a reader speaks
    # the label that the labelled-by relation names before it.
    boxes = {}
    for caption, choice in CHOOSER_FIELDS:
        box = next((a for a in parts if a.getRole() == pyatspi.ROLE_COMBO_BOX
                    and any(l.name == caption for l in related(a, pyatspi.RELATION_LABELLED_BY))), None)
        check(box is not None, f"no box labelled {caption!r}")
        if box is None:
            continue
        boxes[caption] = box
        print(f"field: {caption} combo box, {box.name!r}")
        check(box.name == choice, f"the {caption!r} box reads {box.name!r}, not {choice!r}")
        label = next(l for l in related(box, pyatspi.RELATION_LABELLED_BY) if l.name == caption)
        check(any(t.name == box.name for t in related(label, pyatspi.RELATION_LABEL_FOR)),
              f"the label {caption!r} does not say which box it labels")

    focused = boxes.get(FOCUSED_FIELD)
    if focused is not None:
        check(focused.getState().contains(pyatspi.STATE_FOCUSED), f"the {FOCUSED_FIELD!r} box does not have the focus")
        items = [a.name for a in walk(focused) if a.getRole() == pyatspi.ROLE_LIST_ITEM]
        before = focused.name
        focus_window(CHOOSER_TITLE)
        key("Down")
        eventually(lambda: focused.name != before)
        after = focused.name
        print(f"the {FOCUSED_FIELD!r} box read {before!r} before Down, {after!r} after")
        expected = items[items.index(before) + 1] if before in items[:-1] else None
        check(expected is not None and after == expected, f"Down moved the box the reader sees from {before!r} to {after!r}")

    # The report and the line saying what OK will do: the texts that label
    # no box, which a reader speaks as the dialog's own text when it opens.
    texts = [a for a in parts if a.getRole() == pyatspi.ROLE_LABEL and a.name
             and not related(a, pyatspi.RELATION_LABEL_FOR)]
    confirm = [a for a in texts if a.name.startswith("OK")]
    report = [a for a in texts if not a.name.startswith("OK")]
    check(len(report) == 1 and len(confirm) == 1,
          f"the chooser has {len(texts)} texts that label no box, not its report and what OK will do")
    for line in (report[0].name.splitlines() if report else []):
        print(f"report: {line!r}")
    for line in (confirm[0].name.splitlines() if confirm else []):
        print(f"what OK will do: {line!r}")
    if report:
        check(report[0].name != OUTPUT_PATH_UNKNOWN, "the report does not know the output path with a server there")
        # Every test server plays 44,100 Hz or may: PulseAudio's sink runs at
        # it, and PipeWire's graph allows it. Nothing converts for certain.
        for claim in ("The server converts", "would convert"):
            check(claim not in report[0].name, f"the report claims a conversion: {claim!r}")


def check_path_check(app, window):
    focus_window(WINDOW_TITLE)
    key(START_SIGNAL)
    playing = eventually(lambda: any(a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == TEST_ON
                                     for a in walk(window)))
    check(playing, f"the Test button does not read {TEST_ON!r} after {START_SIGNAL}")
    # While it plays, the button's description carries the path report, on
    # PipeWire with the route in a line.
    test = next((a for a in walk(window) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == TEST_ON), None)
    # The description's change may reach the reader after the caption's,
    # and AT-SPI's client may hold the one it read before.
    def description():
        if test is None:
            return ""
        test.clear_cache()
        return test.description
    report = eventually(lambda: description() if "The signal goes to " in description() else None) or description()
    for line in report.splitlines():
        print(f"Test's description: {line!r}")
    check("The signal goes to " in report, "the Test button's description does not carry the path report")
    if os.environ.get("SONIVEX_TEST_SERVER") == "pipewire":
        check("Route: Sonivex \u2192 " in report, "the Test button's description names no route")
    key(PATH_CHECK_SHORTCUT)
    dialog = eventually(lambda: next((w for w in children(app) if w.getRole() == pyatspi.ROLE_DIALOG
                                      and w.name == PATH_CHECK_TITLE), None))
    check(dialog is not None, f"no dialog {PATH_CHECK_TITLE!r} after the shortcut")
    if dialog is None:
        return
    print(f"path check: {dialog.getRoleName()} {dialog.name!r}")
    parts = list(walk(dialog))
    for acc in parts:
        if acc.getRole() in REACHABLE:
            print_reachable(acc)
    source = next((a for a in parts if a.getRole() == pyatspi.ROLE_COMBO_BOX), None)
    check(source is not None and any(l.name.replace("&", "") == SOURCE_LABEL
                                     for l in related(source, pyatspi.RELATION_LABELLED_BY)),
          f"no source box labelled {SOURCE_LABEL!r}")
    if source is not None:
        print(f"field: {SOURCE_LABEL} combo box, {source.name!r}")
    check(any(a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name.replace("&", "") == "Check" for a in parts),
          "no Check button")

    focus_window(PATH_CHECK_TITLE)
    key("Return")
    def described(what):
        return next((a.name for a in walk(dialog) if a.getRole() == pyatspi.ROLE_LABEL and a.description == what
                     and a.name), None)

    verdict = eventually(lambda: described("Verdict"), CHECK_S)
    print(f"status: {described('Check status')!r}")
    # The verdict's own words, then the place recorded where that is not
    # the device.
    check(verdict is not None and verdict.startswith(VERDICTS), f"the verdict reads {verdict!r} after Check")
    print(f"verdict: {verdict!r}")
    words = described("Measurement")
    check(words is not None, "no measurement read beside the verdict")
    for line in (words.splitlines() if words else []):
        print(f"measurement: {line!r}")
    spectra = next((a for a in walk(dialog) if a.name == SPECTRA_NAME), None)
    check(spectra is not None, f"no {SPECTRA_NAME!r}")
    if spectra is not None:
        print(f"spectra: {spectra.getRoleName()} {spectra.name!r}: {spectra.description!r}")
        check("Written" in spectra.description and "Heard" in spectra.description,
              "the spectra's description does not read what was written and what was heard")
    key("Escape")


mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode not in ("no-device", "chooser", "path-check"):
    sys.exit(f"usage: {sys.argv[0]} no-device|chooser|path-check")
app = eventually(application)
if app is None:
    sys.exit(f"the program did not appear on the accessibility bus as {APP!r}")
window = check_window(app)
if mode == "no-device":
    read_box(app, lambda t: t == NO_DEVICE)
    if window is not None:
        check_main_controls(window)
else:
    read_box(app, lambda t: t.startswith(FORMAT_NOTICE_START))
    check_chooser(app)
    if mode == "path-check":
        focus_window(CHOOSER_TITLE)
        key("Return")
        eventually(lambda: all(w.name != CHOOSER_TITLE for w in children(app)))
        check_path_check(app, window)

for f in faults:
    print(f"FAIL: {f}")
if faults:
    sys.exit(1)
print("ok")
