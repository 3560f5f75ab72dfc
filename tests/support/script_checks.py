"""What the scripted tests share: checks that print as they go and are counted, running a
program for its output, and waiting for a condition (polled, never slept through).

A script puts tests/support on its path and imports this module; its exit status comes
from `failed()` after its checks.
"""

import json
import shlex
import subprocess
import time

failures = []


def check(condition, what):
    """Prints the check's line and counts it when it failed; returns the condition."""
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def failed(note=""):
    """True (after a line that says how many) when a check failed."""
    if failures:
        print("%d check(s) failed%s" % (len(failures), note))
    return bool(failures)


def run(*command, data=None, timeout=30):
    """The program's standard output when it ended with status 0, else None."""
    result = subprocess.run(command, input=data, capture_output=True, timeout=timeout)
    return result.stdout if result.returncode == 0 else None


def xdotool(*arguments):
    return run("xdotool", *arguments)


def poll(find, seconds, interval=0.05):
    """What `find` returns once it returns something true, polled for up to `seconds`; None
    after that."""
    deadline = time.monotonic() + seconds
    while True:
        found = find()
        if found:
            return found
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_for(find, what, seconds):
    """poll(), with a failed check named `what` when nothing came."""
    found = poll(find, seconds)
    if not found:
        check(False, what)
    return found


def window_places(command):
    """Where the main window's named controls are: {objectName: (x, y)}, each control's centre
    in the window's client area, as tests/support/window_places.cpp prints them. `command` is
    its command line (with a runner in front under wine)."""
    printed = run(*shlex.split(command), timeout=300)
    if printed is None:
        raise RuntimeError("the window's places could not be read (%s)" % command)
    return {name: tuple(at) for name, at in json.loads(printed).items()}
