#!/usr/bin/python3
"""The live preview in the system's browser, with the real program and a real Chromium.

    live_preview_in_chromium_test.py --program EXE [--runner WINE_RUN] [--keys ctrl+b]
                                     [--artifacts FOLDER]

Starts the program with a stand-in opener of web addresses (tests/support/
live_preview_driver.py), types settings and asks for the preview (预览效果, or the key given
with --keys in a build that has its own preview window), and takes the address that the
program asked to open. Checks the server's rules with plain requests (the token, the Host
and Origin headers, GET only), opens the address in two tabs of headless Chromium, types
into the main window and waits until both tabs show the new module in place (same
document, same scroll position, the old module gone), asks for the preview again (the
same address), ends the program and waits for the page to say so in Chinese and for the
port to stop answering. With --runner, the program is a Windows one run under wine.
Exit status 0 when every check passed.
"""
import argparse
import asyncio
import http.server
import os
import re
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import live_preview_driver as driver  # noqa: E402
from script_checks import check, failed, window_places  # noqa: E402

def has(text):
    return "document.body.innerHTML.indexOf(%s) >= 0" % repr(text)


def ask_for_preview(program, keys):
    """预览效果, or the key that opens the live preview in a build with a window of its own."""
    if keys:
        return check(driver.xdotool("windowfocus", "--sync", str(program.window)) is not None
                     and driver.xdotool("key", keys) is not None, "pressed " + keys)
    return check(program.click(driver.PREVIEW_BUTTON), "clicked 预览效果")


async def in_browser(address, program, keys, artifacts):
    browser = driver.Chromium()
    await browser.start()
    try:
        tabs = [await browser.open(address), await browser.open(address)]
        for i, tab in enumerate(tabs):
            check(await browser.wait_for(tab, "document.readyState === 'complete' && " + has("shop.example/first")),
                  "tab %d shows the first module" % (i + 1))
        # The page stays the same document and keeps its place on the screen.
        await browser.js(tabs[0], "window.__sameDocument = 1; document.body.style.minHeight = '4000px';"
                                  "window.scrollTo(0, 300); window.scrollY")
        # A timer of the old module's (every 10 ms): it must stop with the old module.
        await browser.js(tabs[1], "window.__ticks = 0; setInterval(function () { ++window.__ticks; }, 10); 0")
        check(await browser.wait_for(tabs[1], "window.__ticks >= 3"), "the old module's timer runs")
        check(program.replace_text(driver.LINK_BOX, "http://shop.example/second"), "typed a new first link")
        for i, tab in enumerate(tabs):
            check(await browser.wait_for(tab, has("shop.example/second")), "tab %d follows the typing" % (i + 1))
            check(await browser.wait_for(tab, "!(" + has("shop.example/first") + ")"),
                  "tab %d no longer shows the old module" % (i + 1))
        check(await browser.js(tabs[0], "window.__sameDocument === 1"), "the page was not loaded again")
        ticks = await browser.js(tabs[1], "window.__ticks")
        check(await browser.js(tabs[0], "window.scrollY") == 300, "the page keeps its scroll position")
        # (Two animation frames after the module went in: in the tab in front.)
        check(await browser.wait_for(tabs[1], "window.__zovaModulePainted >= 2"), "the page tells the module painted")

        # A width the checks refuse leaves the last good module; the next good one goes in.
        check(program.replace_text(driver.WIDTH_BOX, "990"), "typed a width the checks refuse")
        check(program.replace_text(driver.LINK_BOX, "http://shop.example/third"), "typed another link")
        check(program.replace_text(driver.WIDTH_BOX, "1300"), "typed a good width")
        for i, tab in enumerate(tabs):
            check(await browser.wait_for(tab, has("shop.example/third") + " && " + has("1300")),
                  "tab %d takes the module after the refused width" % (i + 1))
        # Several modules and well over 10 ms later, the old module's timer has not run again.
        check(await browser.js(tabs[1], "window.__ticks") == ticks, "the old module's timer stopped with it")

        # Asked again, the program opens the same address again.
        before = len(program.opened())
        ask_for_preview(program, keys)
        check(program.wait_opened(before + 1) and program.opened()[-1] == address,
              "asked again, it opens the same address")

        # Wine's windows are closed with Alt+F4, as a user closes them.
        status = program.close(keys=program.under_wine)
        check(status == 0, "the program ends with status 0 (%s)" % status)
        for i, tab in enumerate(tabs):
            check(await browser.wait_for(tab, "document.getElementById('zova-preview-ended') && "
                                              "document.getElementById('zova-preview-ended').textContent"
                                              ".indexOf('程序已关闭') >= 0"),
                  "tab %d says that the program has ended" % (i + 1))
        if artifacts:
            shot = await browser.call("Page.captureScreenshot", session=tabs[0], format="png")
            import base64
            with open(os.path.join(artifacts, "ended.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
    finally:
        await browser.close()


class QuietServer(http.server.ThreadingHTTPServer):
    """Holds the build's server base on this machine and answers 404: the program then keeps
    its bundled templates, whatever other server might be there."""
    daemon_threads = True

    def __init__(self, port):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_error(404)

            def log_message(self, *args):
                pass
        super().__init__(("127.0.0.1", port), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()


def hold_server_base(base):
    address = urllib.parse.urlsplit(base or "")
    if address.hostname not in ("127.0.0.1", "localhost"):
        return None
    port = address.port or 80

    def bind():
        try:
            return QuietServer(port)
        except OSError:
            return None
    return driver.poll(bind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--places", required=True, help="the command line that prints the window's places")
    parser.add_argument("--keys", help="the key that opens the preview in the browser, instead of 预览效果")
    parser.add_argument("--artifacts")
    parser.add_argument("--server-base", help="the build's server base, held while the test runs")
    args = parser.parse_args()
    if args.artifacts:
        os.makedirs(args.artifacts, exist_ok=True)

    if args.server_base and not check(hold_server_base(args.server_base) is not None,
                                      "holds the server base " + args.server_base):
        return 1
    command = ([args.runner] if args.runner else []) + [args.program]
    program = driver.Program(command, window_places(args.places), home=not args.runner)
    program.under_wine = bool(args.runner)
    try:
        if not check(program.find_window() is not None, "the main window appears"):
            return 1
        check(program.replace_text(driver.WIDTH_BOX, "1500"), "typed the module width")
        check(program.replace_text(driver.LINK_BOX, "http://shop.example/first"), "typed the first link")
        ask_for_preview(program, args.keys)
        if not check(program.wait_opened(1), "the program asks the system to open an address"):
            return 1
        address = program.opened()[0]
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/", address)
        if not check(match is not None, "the address is on 127.0.0.1 with a token of 128 bits: " + address):
            return 1
        port, token = int(match[1]), match[2]
        page = "/" + token + "/"
        own = "127.0.0.1:%d" % port

        # The server's rules, from a client of this machine.
        answer = driver.request(port, "GET", page)
        check(answer is not None and answer[0] == 200 and b"/live.js" in answer[1], "the page with the token: 200")
        for what, method, path, headers, status in [
                ("without the token", "GET", "/", {}, 404),
                ("with another token", "GET", "/" + "0" * 32 + "/", {}, 404),
                ("the script without the token", "GET", "/live.js", {}, 404),
                ("the stream without the token", "GET", "/events", {}, 404),
                ("another host name", "GET", page, {"Host": "shop.example:%d" % port}, 403),
                ("localhost", "GET", page, {"Host": "localhost:%d" % port}, 403),
                ("another site's page", "GET", page, {"Origin": "http://shop.example"}, 403),
                ("POST", "POST", page, {}, 405),
                ("PUT", "PUT", page, {}, 405),
                ("HEAD", "HEAD", page, {}, 405)]:
            answer = driver.request(port, method, path, headers)
            check(answer is not None and answer[0] == status,
                  "%s: %s (%s)" % (what, status, answer[0] if answer else "no answer"))
        answer = driver.request(port, "GET", page + "live.js", {"Origin": "http://" + own})
        check(answer is not None and answer[0] == 200, "the script from the page's own origin: 200")

        asyncio.run(in_browser(address, program, args.keys, args.artifacts))
        check(driver.poll(lambda: not driver.listening(port), 30) is not None,
              "nothing listens at 127.0.0.1:%d once the program has ended" % port)
    finally:
        program.kill()
    if failed():
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
