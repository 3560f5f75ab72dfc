"""Drives the real program and a real Chromium for the live preview in the system's browser
(the tests in tests/shell and the benchmark in bench/).

The program is started with a stand-in for the system's opener of web addresses: an
`xdg-open` first on PATH that writes each address it is given to a file and opens nothing
(Qt on Linux, and wine's own opener for a Windows program, call `xdg-open`). Keys and clicks
go to the main window through the X server (xdotool, at the window's design positions);
Chromium is Debian's, headless, over its DevTools protocol (python3-websockets).
"""
import asyncio
import ctypes
import http.client
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

import websockets

import script_checks  # noqa: E402
from script_checks import run, xdotool  # noqa: E402,F401

TITLE = "轮播工坊zovazedador"
WAIT_S = 90  # for the program's start under a cold wine; polled, never slept through
PAINTED = "zova-preview-module-painted:"

# The controls the drivers click on (tests/support/window_places.cpp says where they are).
WIDTH_BOX = "编辑框_海报宽度"
HEIGHT_BOX = "编辑框_高度"
LINK_BOX = "编辑框_链接1"
PREVIEW_BUTTON = "按钮_预览效果"


def poll(find, seconds=WAIT_S):
    """Polls `find` until it returns something true, up to `seconds`; None after that."""
    return script_checks.poll(find, seconds)


class Program:
    """The program started with the stand-in opener; `opened()` lists the addresses asked for."""

    def __init__(self, command, places, home=True):
        self.places = places  # script_checks.window_places()
        self.folder = tempfile.mkdtemp(prefix="zova-live-")
        command = [os.path.abspath(part) if os.path.exists(part) else part for part in command]
        if home:
            # A copy under a name of its own: no other running copy of the program takes part
            # (the program gives way to another of its name).
            copy = os.path.join(self.folder, "zovazedador-live%d" % os.getpid())
            shutil.copy2(command[-1], copy)
            command[-1] = copy
        self.record = os.path.join(self.folder, "opened.txt")
        opener = os.path.join(self.folder, "bin", "xdg-open")
        os.makedirs(os.path.dirname(opener))
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.record)
        os.chmod(opener, 0o755)
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(opener) + os.pathsep + env.get("PATH", "")
        # A desktop of its own would take the request elsewhere.
        for name in ("DEFAULT_BROWSER", "BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"):
            env.pop(name, None)
        if home:
            # Settings and recovery files of a home of its own; a runtime folder of its own.
            env["HOME"] = os.path.join(self.folder, "home")
            env["XDG_RUNTIME_DIR"] = os.path.join(self.folder, "runtime")
            os.makedirs(env["HOME"])
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.process = subprocess.Popen(command, cwd=os.path.dirname(command[-1]), env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    def opened(self):
        try:
            with open(self.record, encoding="utf-8") as f:
                return [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def find_window(self):
        def visible():
            found = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid))
            return [int(w) for w in found.split()] if found else []
        windows = poll(visible)
        if windows:
            self.window = windows[0]
        return self.window

    def click(self, control):
        """Clicks at the centre of the named control."""
        x, y = self.places[control]
        return xdotool("mousemove", "--window", str(self.window), str(x), str(y), "click", "1") is not None

    def replace_text(self, control, text):
        # Keys through the X server's test extension to the focused window, as a keyboard
        # sends them.
        return (self.click(control) and xdotool("windowfocus", "--sync", str(self.window)) is not None
                and xdotool("key", "ctrl+a", "BackSpace") is not None
                and xdotool("type", "--delay", "10", text) is not None)

    def wait_opened(self, count):
        return poll(lambda: len(self.opened()) >= count)

    def close(self, keys=False):
        """Closes the main window (Alt+F4 where a window manager takes it, else the X way)."""
        if keys:
            xdotool("windowfocus", "--sync", str(self.window))
            xdotool("key", "alt+F4")
        else:
            xdotool("windowclose", str(self.window))
        try:
            return self.process.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class KeyPresser:
    """Presses a key through the X server's test extension (libXtst) without a process start
    in between, for timing."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def press(self, name):
        """Presses and releases the key; returns the wall-clock time (ms) it was sent at."""
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        sent = time.time() * 1000
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)
        return sent


def request(port, method, path, headers=None):
    """One request to 127.0.0.1:port; (status, body) or None when nothing answers."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.putrequest(method, path, skip_host="Host" in (headers or {}))
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        connection.endheaders(b"x" if method in ("POST", "PUT") else None)
        response = connection.getresponse()
        return response.status, response.read()
    except (ConnectionError, OSError):
        return None
    finally:
        connection.close()


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            return True
    except OSError:
        return False


class Chromium:
    """Headless Chromium over the DevTools protocol; `open` makes a tab (a session)."""

    async def start(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="zova-live-chromium-")
        self.proc = await asyncio.create_subprocess_exec(
            "chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--no-first-run", "--window-size=%d,%d" % (width, height),
            "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank",
            stdout=asyncio.subprocess.DEVNULL, stderr=asyncio.subprocess.PIPE)
        while True:
            line = (await self.proc.stderr.readline()).decode()
            if not line:
                raise RuntimeError("Chromium did not start")
            if "DevTools listening on " in line:
                url = line.split("DevTools listening on ")[1].strip()
                break
        # Chromium's log must not fill its pipe.
        self.drain = asyncio.ensure_future(self._drain())
        self.ws = await websockets.connect(url, max_size=None)
        self.next, self.waiting, self.listeners = 1, {}, []
        self.reader = asyncio.ensure_future(self._read())

    async def _drain(self):
        while await self.proc.stderr.read(65536):
            pass

    async def _read(self):
        async for raw in self.ws:
            message = json.loads(raw)
            if "id" in message:
                future = self.waiting.pop(message["id"], None)
                if future and not future.done():
                    future.set_result(message)
            else:
                for listener in self.listeners:
                    listener(message)

    async def call(self, method, session=None, **params):
        ident = self.next
        self.next += 1
        future = asyncio.get_event_loop().create_future()
        self.waiting[ident] = future
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        await self.ws.send(json.dumps(message))
        answer = await future
        if "error" in answer:
            raise RuntimeError(method + ": " + answer["error"]["message"])
        return answer.get("result", {})

    async def open(self, url):
        target = await self.call("Target.createTarget", url="about:blank")
        session = (await self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True))["sessionId"]
        for domain in ("Page", "Runtime"):
            await self.call(domain + ".enable", session=session)
        await self.call("Page.navigate", session=session, url=url)
        return session

    async def js(self, session, expression):
        result = await self.call("Runtime.evaluate", session=session, expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"])[:500])
        return result["result"].get("value")

    async def wait_for(self, session, condition, seconds=WAIT_S):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if await self.js(session, "!!(" + condition + ")"):
                    return True
            except RuntimeError:
                pass  # the page is still loading
            await asyncio.sleep(0.05)
        return False

    async def close(self):
        try:
            await asyncio.wait_for(self.call("Browser.close"), 10)
        except Exception:
            pass
        self.reader.cancel()
        try:
            await asyncio.wait_for(self.proc.wait(), 10)
        except asyncio.TimeoutError:
            self.proc.kill()
        self.drain.cancel()
        shutil.rmtree(self.profile, ignore_errors=True)
