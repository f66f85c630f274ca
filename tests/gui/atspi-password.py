# The password of an encrypted table as a screen reader meets it: typed, cleared and typed
# again, no event and no query of the field holds any of its characters; a bullet at most says
# that one was typed. Run by atspi-check.sh with the encrypted sample and its password.
import shutil
import sys

import pyatspi

from atspi_support import Listener, application, find, keys, named, report, start, type_text, \
    wait_for

table, password = sys.argv[1], sys.argv[2]
shutil.copy(table, "ENCRYPTED.DB")
tabulix = start("ENCRYPTED.DB")
app = application()
failures = []

field = wait_for(lambda: find(app, lambda node: node.getRole() == pyatspi.ROLE_PASSWORD_TEXT),
                 seconds=60)
# Keys go to the focused window: the prompt must have the keyboard before typing starts.
if field is None or not wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED),
                                 seconds=60):
    tabulix.kill()
    report(["no focused password field came up"])


def exposed(text):
    """The password's characters that text holds."""
    return sorted(set(text) & set(password))


def field_texts():
    # Its name, "Password", is the label's.
    texts = []
    text = field.queryText()
    texts.append(text.getText(0, -1))
    texts.append(text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)[0])
    try:
        texts.append(str(field.queryValue().currentValue))
    except NotImplementedError:
        pass
    return [str(t) for t in texts]


listener = Listener(["object:text-changed", "object:text-caret-moved",
                     "object:text-selection-changed", "object:property-change",
                     "object:state-changed", "object:announcement"])
typed = {}


def type_clear_and_type():
    type_text(password)
    typed["texts"] = field_texts()
    keys("ctrl+a", "BackSpace")
    type_text(password[::-1])
    keys("Home", "shift+End", "Delete")
    type_text(password)
    typed["texts again"] = field_texts()
    # The field's events come in order: a button taking the focus after them marks their end.
    keys("Tab")


def button_focus(event):
    return (event[0] == "object:state-changed:focused" and event[2] == "push button"
            and event[3] == 1)


events = listener.run(type_clear_and_type, stop=lambda events: button_focus(events[-1]))
if listener.timed_out:
    failures.append("no button took the focus after typing: later events were never seen")
# The button's own event names it, and what follows is not the field's.
events = events[:next((i for i, event in enumerate(events) if button_focus(event)), len(events))]
inserted = [event for event in events if event[0] == "object:text-changed:insert"]
if len(inserted) < 3 * len(password):
    failures.append("typing three times sent %d insert events" % len(inserted))
for event in events:
    if exposed(event[5]):
        failures.append("event exposes the password: %r" % (event,))
for name, texts in typed.items():
    for text in texts:
        if exposed(text):
            failures.append("%s of the field expose the password: %r" % (name, text))

# The characters typed are the password all the same: Enter opens the table. The news comes
# once the main window has the keyboard back: a screen reader reads the window's title then,
# and that would cut off news said before it.
after_enter = Listener(["object:state-changed:showing", "window:activate"])
heard = after_enter.run(
    lambda: keys("shift+Tab", "Return"), stop=lambda events: any(
        event[2] == "notification" and event[3] == 1 for event in events))
if after_enter.timed_out:
    failures.append("no news came after Enter")
spoken = [event[1] for event in heard if event[2] == "notification" and event[3] == 1]
if not spoken or not spoken[0].startswith("Structure of ENCRYPTED.DB"):
    failures.append("after Enter, heard %r" % spoken)
order = [event[0] for event in heard if event[0] == "window:activate" or event[2] == "notification"]
if "window:activate" not in order or order.index("window:activate") > order.index(
        "object:state-changed:showing"):
    failures.append("the news came before the window was active again: %r" % heard)

tabulix.kill()
report(failures, "events while typing: %d, of them inserts: %d" % (len(events), len(inserted)),
       "heard: %r" % spoken, "after Enter: %r" % heard)
