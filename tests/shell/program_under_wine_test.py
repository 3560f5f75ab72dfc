#!/usr/bin/env python3
"""The Windows program under wine, driven like a user from the X side.

    program_under_wine_test.py --runner WINE_RUN --program EXE --model MODEL.py
                               --templates FOLDER --artifacts FOLDER --places COMMAND

Starts the program through the runner (a script that runs a program under wine), finds its
main window, checks the title and the client area's size, types settings into the boxes where
the build's window has them (COMMAND prints their places: tests/support/window_places.cpp)
with xdotool, clicks generate-and-copy, and compares the clipboard (read
by xclip, as another X client reads it) with the independent model of assembly run on the
same settings and second. It leaves a screenshot of the window with its message box in the
artifacts folder, dismisses the box with the keyboard, starts a second copy (which must
give way to the first and end with 0), closes the window with Alt+F4 and expects exit
status 0. Needs an X server (DISPLAY), xdotool, xclip and ImageMagick's import.
Exit status 0 when every check passed.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import check, failed, run, wait_for, window_places, xdotool  # noqa: E402

TITLE = "轮播工坊zovazedador"
CLIENT_SIZE = (656, 468)
COPIED = "京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！"
WAIT_S = 90  # for the program's start under a cold wine; polled, never slept through


def visible_windows(pid):
    found = xdotool("search", "--onlyvisible", "--pid", str(pid))
    return [int(w) for w in found.split()] if found else []


def click(window, at):
    x, y = at
    return xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1") is not None


def replace_text(window, at, text):
    # Keys through the X server's test extension to the focused window, as a keyboard sends
    # them (keys sent to a window directly carry no Shift, and wine then reads ":" as ";").
    return (click(window, at) and xdotool("windowfocus", "--sync", str(window)) is not None
            and xdotool("key", "ctrl+a", "BackSpace") is not None
            and xdotool("type", "--delay", "20", text) is not None)


def clipboard():
    held = run("xclip", "-o", "-selection", "clipboard")
    return held.decode("utf-8", "replace") if held is not None else None


def model_text(model, settings, templates, moment):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
        json.dump(settings, f, ensure_ascii=False)
        path = f.name
    try:
        out = run(sys.executable, model, path, templates, moment)
    finally:
        os.unlink(path)
    return out.decode("gbk") if out is not None else None


def main():
    parser = argparse.ArgumentParser()
    for name in ("--runner", "--program", "--model", "--templates", "--artifacts", "--places"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    places = window_places(args.places)

    # Something else on the clipboard first, so that a copy that never happens shows.
    sentinel = "clipboard before the test %d" % os.getpid()
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=sentinel.encode(), timeout=30, check=True)

    program = subprocess.Popen([args.runner, args.program], cwd=os.path.dirname(args.program) or ".",
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        windows = wait_for(lambda: visible_windows(program.pid), "the main window appears", WAIT_S)
        if not windows:
            return 1
        window = windows[0]
        title = xdotool("getwindowname", str(window))
        check(title is not None and title.decode().strip() == TITLE, "the title is " + TITLE)
        geometry = xdotool("getwindowgeometry", str(window)) or b""
        size = re.search(rb"Geometry: (\d+)x(\d+)", geometry)
        check(size is not None and (int(size[1]), int(size[2])) == CLIENT_SIZE,
              "the client area is %dx%d (%s)" % (CLIENT_SIZE + (geometry.decode().split("Geometry: ")[-1].strip(),)))

        # The window's design positions: the module width box (56,10 55x20); the first link
        # box (panel at 0,36; box at 379,8 245x22); vertical sliding (group box at 272,322;
        # check box at 112,23); add a group (panel at 0,36; button at 243,42).
        check(replace_text(window, places["编辑框_海报宽度"], "1500"), "typed the module width")
        check(replace_text(window, places["编辑框_链接1"], "http://shop.example/wine"), "typed the first link")
        check(click(window, places["选择框_上下轮播"]), "ticked vertical sliding")
        check(click(window, places["图形按钮_加一组"]), "added a group")

        before = time.localtime()
        check(click(window, places["按钮1"]), "clicked 生成并复制代码")
        boxes = wait_for(lambda: [w for w in visible_windows(program.pid) if w != window], "a message box appears",
                         WAIT_S)
        after = time.localtime()
        if not boxes:
            return 1
        held = wait_for(lambda: (lambda c: c if c and c != sentinel else None)(clipboard()),
                        "the clipboard changes", WAIT_S)
        subprocess.run(["import", "-window", "root", os.path.join(args.artifacts, "program-under-wine.png")],
                       timeout=60)

        # The module's id carries the second it was generated at: one of the seconds the
        # click ran in, and the model must give the same text for that second.
        settings = {
            "moduleWidth": "1500",
            "verticalSliding": True,
            # The new group's link box copies the first one's text.
            "groups": [{"linkAddress": "http://shop.example/wine"},
                       {"pictureAddress": "", "linkAddress": "http://shop.example/wine"}],
        }
        stamp = re.search(r"id=zova(\d{14})", held or "") or re.search(r"zova(\d{14})", held or "")
        if check(stamp is not None, "the module text carries its time stamp"):
            digits = stamp[1]
            moment = "%s-%s-%s %s:%s:%s" % (digits[0:4], digits[4:6], digits[6:8], digits[8:10], digits[10:12],
                                            digits[12:14])
            at = time.strptime(moment, "%Y-%m-%d %H:%M:%S")
            check(time.mktime(before) - 1 <= time.mktime(at) <= time.mktime(after) + 1,
                  "generated at %s, within the click" % moment)
            expected = model_text(args.model, settings, args.templates, moment)
            # Windows' clipboard text has CR LF line ends (Qt writes every line end so), and
            # wine gives X clients every CR LF as LF: the X side sees the module's lines with
            # LF alone.
            if expected is not None:
                expected = expected.replace("\r\n", "\n")
            check(expected is not None and held == expected,
                  "the clipboard (%d characters) equals the model's module text (%d)" %
                  (len(held or ""), len(expected or "")))
            if expected is not None and held != expected:
                with open(os.path.join(args.artifacts, "clipboard.txt"), "w", encoding="utf-8") as f:
                    f.write(held or "")
                with open(os.path.join(args.artifacts, "expected.txt"), "w", encoding="utf-8") as f:
                    f.write(expected)

        box = boxes[0]
        check(xdotool("windowfocus", "--sync", str(box)) is not None and xdotool("key", "Return") is not None,
              "dismissed the box with Return")
        wait_for(lambda: box not in visible_windows(program.pid) or None, "the box goes", WAIT_S)
        # A second start gives way to the running copy: it asks that one to come to the
        # front (through the activation pipe) and ends with 0, opening no window.
        second = subprocess.Popen([args.runner, args.program], cwd=os.path.dirname(args.program) or ".",
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            second_status = second.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            second.kill()
            second_status = second.wait()
        check(second_status == 0, "a second start ends with status 0 (%s)" % second_status)
        check(visible_windows(second.pid) == [], "the second start shows no window")
        titled = xdotool("search", "--onlyvisible", "--name", TITLE)
        check(titled is not None and len(titled.split()) == 1, "one main window on the screen")
        check(program.poll() is None, "the first copy still runs")

        check(xdotool("windowfocus", "--sync", str(window)) is not None and xdotool("key", "alt+F4") is not None,
              "closed the window with Alt+F4")
        try:
            status = program.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "the program ends with status 0 (%s)" % status)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return 1 if failed() else 0


if __name__ == "__main__":
    sys.exit(main())
