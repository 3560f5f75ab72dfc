#!/usr/bin/python3
"""Measures the live preview in the system's browser: from a key in the main window to the
new module painted in Chromium's page.

    xvfb-run -a -s "-screen 0 1920x1080x24" \\
        bench/live_preview_in_chromium.py --program build/browser/src/shell/zovazedador-direct \\
        --places build/browser/tests/support/zova_window_places
    ... --runner build/windows/gui/wine-run.sh --program build/windows/gui/windows-runtime/zovazedador-direct.exe \\
        --places "build/windows/gui/wine-run.sh build/windows/gui/tests/support/zova_window_places.exe"

Starts the real program (a build without the browser engine, or the Windows one under wine
with --runner) with the stand-in opener of tests/support/live_preview_driver.py, asks for
the preview with 预览效果 and opens the address in headless Chromium (Debian's chromium,
DevTools protocol, python3-websockets). Then, --keys times (default 40), puts the caret at
the end of a box and presses a key through the X server's test extension, each changing
the module: in the first link box (--box link, the default) a letter, then BackSpace, in
turns (the page looks the same); in the module height box (--box height) BackSpace, then
0, in turns (400 and 40 pixels high: the page's layout changes). The time of a key is taken
just before it is sent; the module counts as painted when the page's script reports it,
two animation frames after the module went in (the console message's own time stamp).
Between keys the program is left idle for a moment, so that no two keys fall within the
program's settling delay (60 ms). Prints every time, the median and the 95th percentile.
"""
import argparse
import asyncio
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import live_preview_driver as driver  # noqa: E402
import script_checks  # noqa: E402


def percentile95(values):
    return sorted(values)[int(0.95 * (len(values) - 1))] if values else float("nan")


async def measure(program, address, keys, idle, box):
    browser = driver.Chromium()
    await browser.start()
    painted = asyncio.Queue()

    def on_event(message):
        if message.get("method") != "Runtime.consoleAPICalled":
            return
        args = message["params"].get("args") or [{}]
        text = str(args[0].get("value", ""))
        if text.startswith(driver.PAINTED):
            painted.put_nowait((int(text[len(driver.PAINTED):]), message["params"]["timestamp"]))
    browser.listeners.append(on_event)
    try:
        tab = await browser.open(address)
        if not await browser.wait_for(tab, "document.readyState === 'complete'"):
            raise RuntimeError("the page does not load")
        presser = driver.KeyPresser()
        program.click(driver.HEIGHT_BOX if box == "height" else driver.LINK_BOX)
        driver.xdotool("windowfocus", "--sync", str(program.window))
        driver.xdotool("key", "End")
        await asyncio.sleep(idle)
        while not painted.empty():
            painted.get_nowait()
        times = []
        for i in range(keys):
            if box == "height":
                sent = presser.press("BackSpace" if i % 2 == 0 else "0")
            else:
                sent = presser.press("a" if i % 2 == 0 else "BackSpace")
            number, at = await asyncio.wait_for(painted.get(), driver.WAIT_S)
            # A module from before the key would not count: take the next one.
            while at < sent:
                number, at = await asyncio.wait_for(painted.get(), driver.WAIT_S)
            times.append(at - sent)
            await asyncio.sleep(idle)
        return times
    finally:
        await browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--places", required=True,
                        help="the command line that prints the window's places (zova_window_places of the build)")
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--idle", type=float, default=0.3, help="seconds between keys")
    parser.add_argument("--box", choices=("link", "height"), default="link")
    args = parser.parse_args()

    program = driver.Program(([args.runner] if args.runner else []) + [args.program],
                             script_checks.window_places(args.places), home=not args.runner)
    try:
        if program.find_window() is None:
            raise SystemExit("the main window does not appear")
        program.replace_text(driver.WIDTH_BOX, "1500")
        program.replace_text(driver.LINK_BOX, "http://shop.example/bench")
        program.click(driver.PREVIEW_BUTTON)
        if not program.wait_opened(1):
            raise SystemExit("the program asked for no address")
        address = program.opened()[0]
        times = asyncio.run(measure(program, address, args.keys, args.idle, args.box))
    finally:
        if args.runner:
            program.close(keys=True)
        program.kill()
    print("box %s; key to the new module painted in Chromium, ms: " % args.box + " ".join("%.1f" % t for t in times))
    print("keys %d  median %.1f ms  95th percentile %.1f ms  min %.1f  max %.1f" %
          (len(times), statistics.median(times), percentile95(times), min(times), max(times)))


if __name__ == "__main__":
    main()
