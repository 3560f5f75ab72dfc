#!/usr/bin/python3
"""Measures the generated carousel in headless Chromium, as a shop's visitor meets it.

Assembles a module with zova-assemble from the bundled templates (five 1920x600 slides,
autoplay every 3 s), puts it in a page like a shop's (a centred 990-pixel column, text
above and below), serves page and pictures from 127.0.0.1 and drives Chromium over its
DevTools protocol (Debian packages: chromium, python3-websockets).

    python3 bench/carousel_in_chromium.py build/dev/tools/zova-assemble [measure ...]

Measures (all by default):
  busy     a 60 ms main-thread task every 250 ms: over 10 changes, the frames painted
           during a change that show no movement, and the 95th percentile of the
           intervals between painted frames (screencast of the compositor's frames);
           then, over 10 more changes, the compositor's own frame reporter: animated
           frames not presented whole and the 95th-percentile interval (a screencast may
           deliver only every other frame where encoding it is slow)
  slowcpu  the same with the CPU slowed six times
  shift    cumulative layout shift at load (with the page's vertical scroll bar), and
           layouts a second during 10 s of autoplay
  window   a 1024-pixel window: both arrows inside the visible part of the module
  keys     ArrowRight with the focus on the slide link changes the slide
  drag     a slow 300-pixel swipe of a finger: how far the strip follows
  slowline 1.6 Mbps, 150 ms: when slide 1 is painted and which slide is painted first
           (each picture weighs 230 kB; the floor of a machine is what a bare picture
           takes: --module bench/bare_picture.html --root '#bare-picture' slowline)

Options: --effect left|top|fade, --style ControlCard|Thumbnail, --runs N (slow line runs,
default 5); --module FILE and --root SELECTOR measure another module text side by side (its
pictures named /p1.png ... /p5.png, /left.png, /right.png on the same server; busy, slowcpu,
shift and slowline work for any carousel of such pictures).
"""
import argparse
import asyncio
import base64
import http.server
import json
import os
import shutil
import socketserver
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

import websockets

WIDTH, HEIGHT, SLIDES = 1920, 600, 5
CHUNK_OVERHEAD = 12  # a PNG chunk's length, type and CRC around its data
COLOURS = [(200, 30, 30), (30, 60, 200), (230, 150, 20), (120, 30, 160), (20, 140, 60)]


# ---- pictures -------------------------------------------------------------------------

def png(width, height, rows, padding=0):
    """A PNG of the given rows (bytes of RGB pixels, filter byte included) and an optional
    private ancillary chunk of `padding` bytes, so a picture weighs what a real one does."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    if padding:
        out += chunk(b"prVt", os.urandom(padding))
    return out + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def slide_picture(i, weight=0):
    """Slide i's picture; with a weight, padded to weigh exactly that many bytes."""
    # The slide's colour brightened by (x + y) % 32: a move along either axis changes every
    # row of pixels, and the colour still tells the slide.
    base = b"".join(bytes(min(255, c + k % 32) for c in COLOURS[i % len(COLOURS)]) for k in range(WIDTH + 32))
    rows = [b"\x00" + base[3 * (y % 32):3 * (y % 32 + WIDTH)] for y in range(HEIGHT)]
    plain = png(WIDTH, HEIGHT, rows)
    if weight <= len(plain) + CHUNK_OVERHEAD:
        return plain
    return png(WIDTH, HEIGHT, rows, weight - len(plain) - CHUNK_OVERHEAD)


def read_png_row(data, y):
    """Row y of an 8-bit RGB or RGBA PNG as a list of pixel tuples (enough for screencasts)."""
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    for row in range(y + 1):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
    return [tuple(prev[x:x + 3]) for x in range(0, stride, channels)]


# ---- page and server ------------------------------------------------------------------

BUSY = """<script>
setInterval(function () { var end = performance.now() + 60; while (performance.now() < end) {} }, 250);
</script>"""


def host_page(module, busy=False, head=""):
    text = "<p style=\"margin: 0; padding: 12px 0; font: 14px sans-serif\">" + "店铺公告 " * 40 + "</p>"
    return ("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>shop</title>" + head +
            (BUSY if busy else "") + "</head><body style=\"margin: 0; background: #f4f4f4\">"
            "<div style=\"width: 990px; margin: 0 auto; background: #fff\">" + text).encode("gbk") + \
        module + ("<div style=\"height: 1600px\">" + text + "</div></div></body></html>").encode("gbk")


class Server:
    def __init__(self, files):
        files = dict(files)

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path.split("?")[0])
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=gbk" if self.path.endswith(".html") else "image/png")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Threaded(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.files = files
        self.httpd = Threaded(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()


# ---- Chromium over the DevTools protocol ------------------------------------------------

class Browser:
    async def start(self, width, height):
        self.profile = tempfile.mkdtemp(prefix="carousel-bench-")
        self.proc = await asyncio.create_subprocess_exec(
            "chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            # No --hide-scrollbars in any form (Chromium takes "=false" as on too): the page has
            # its vertical scroll bar, which 100vw counts and the page's width does not.
            "--disable-component-update", "--no-first-run",
            "--window-size=%d,%d" % (width, height), "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile, "about:blank",
            stdout=asyncio.subprocess.DEVNULL, stderr=asyncio.subprocess.PIPE)
        while True:
            line = (await self.proc.stderr.readline()).decode()
            if not line:
                raise RuntimeError("Chromium did not start")
            if "DevTools listening on " in line:
                url = line.split("DevTools listening on ")[1].strip()
                break
        self.ws = await websockets.connect(url, max_size=None)
        self.next, self.waiting, self.events = 1, {}, asyncio.Queue()
        self.reader = asyncio.ensure_future(self.read())
        target = await self.call("Target.createTarget", url="about:blank")
        attached = await self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Performance"):
            await self.call(domain + ".enable", session=True)
        await self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                        deviceScaleFactor=1, mobile=False)

    async def read(self):
        async for raw in self.ws:
            message = json.loads(raw)
            if "id" in message:
                self.waiting.pop(message["id"]).set_result(message)
            else:
                await self.events.put(message)

    async def call(self, method, session=False, **params):
        ident = self.next
        self.next += 1
        future = asyncio.get_event_loop().create_future()
        self.waiting[ident] = future
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        await self.ws.send(json.dumps(message))
        answer = await future
        if "error" in answer:
            raise RuntimeError(method + ": " + answer["error"]["message"])
        return answer.get("result", {})

    async def js(self, expression):
        result = await self.call("Runtime.evaluate", session=True, expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"])[:500])
        return result["result"].get("value")

    async def open(self, url):
        await self.call("Page.navigate", session=True, url=url)
        await self.wait_for("document.readyState === 'complete'")

    async def wait_for(self, condition, seconds=60):
        for _ in range(int(seconds * 20)):
            if await self.js("!!(" + condition + ")"):
                return True
            await asyncio.sleep(0.05)
        return False

    async def close(self):
        try:
            await self.call("Browser.close")
        except Exception:
            pass
        self.reader.cancel()
        try:
            await asyncio.wait_for(self.proc.wait(), 10)
        except asyncio.TimeoutError:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


# ---- measures -----------------------------------------------------------------------------

MODULE = "document.querySelector('[data-bound] [role=region]')"


def use_root(selector):
    global MODULE
    MODULE = "document.querySelector(%s)" % json.dumps(selector)


def percentile95(values):
    """The 95th percentile of the values (nan when there are none)."""
    return sorted(values)[int(0.95 * (len(values) - 1))] if values else float("nan")


async def frames_without_movement(browser, changes=10, interval=3):
    """Screencasts the compositor's frames and, for each change, counts the 60 Hz frames
    between the first and the last frame that moved which brought no movement."""
    top = await browser.js(MODULE + ".getBoundingClientRect().top + 300")
    await browser.call("Page.startScreencast", session=True, format="png", maxWidth=480, maxHeight=480,
                       everyNthFrame=1)
    shots, began = [], None
    while True:
        event = await browser.events.get()
        if event.get("method") != "Page.screencastFrame":
            continue
        params = event["params"]
        await browser.call("Page.screencastFrameAck", session=True, sessionId=params["sessionId"])
        shots.append((params["metadata"]["timestamp"], params["data"], params["metadata"]["deviceHeight"]))
        if began is None:
            began = params["metadata"]["timestamp"]
        if params["metadata"]["timestamp"] - began > interval * (changes + 2.5):
            break
    await browser.call("Page.stopScreencast", session=True)
    # Decoded afterwards, so that acknowledging the frames keeps pace with the browser.
    frames, last_row = [], None
    for t, data, device_height in shots:
        data = base64.b64decode(data)
        height = struct.unpack(">I", data[20:24])[0]
        row = read_png_row(data, int(top * height / device_height))
        frames.append((t, row != last_row))
        last_row = row
    # Changes: runs of moving frames separated by more than 250 ms of stillness.
    runs, current = [], []
    for t, moved in frames:
        if moved:
            if current and t - current[-1] > 0.25:
                runs.append(current)
                current = []
            current.append(t)
    if current:
        runs.append(current)
    runs = [r for r in runs if len(r) > 3][1:changes + 1]
    still, total, intervals = 0, 0, []
    for r in runs:
        expected = round((r[-1] - r[0]) * 60) + 1
        total += expected
        still += max(0, expected - len(r))
        intervals += [(b - a) * 1000 for a, b in zip(r, r[1:])]
    return len(runs), still, total, percentile95(intervals)


async def compositor_frames(browser, changes=10, interval=3):
    """The renderer compositor's own account of its frames (its frame reporter, read from a
    trace) over the next changes: of the frames that ticked a compositor animation, those not
    presented whole (dropped, partly presented, or without the update they were due), and the
    95th percentile of the intervals between the presented ones. A screencast delivers at most
    every other frame on some machines; this count does not depend on it. Carousels moved by
    script have no compositor animation and are told by the screencast alone."""
    await browser.call("Tracing.start", categories="cc,benchmark,disabled-by-default-devtools.timeline.frame",
                       transferMode="ReportEvents")
    await asyncio.sleep(interval * (changes + 0.5))
    await browser.call("Tracing.end")
    events = []
    while True:
        event = await browser.events.get()
        if event.get("method") == "Tracing.dataCollected":
            events += event["params"]["value"]
        elif event.get("method") == "Tracing.tracingComplete":
            break
    frames = sorted(((e["ts"], e["args"]["frame_reporter"]) for e in events
                     if e["name"] == "PipelineReporter" and e.get("ph") == "b" and "frame_reporter" in e.get("args", {})),
                    key=lambda frame: frame[0])
    animated = [(ts, r["state"]) for ts, r in frames if r.get("has_compositor_animation")]
    missed = sum(1 for _, state in animated if state != "STATE_PRESENTED_ALL")
    shown = [ts for ts, state in animated if state.startswith("STATE_PRESENTED")]
    # Intervals within a change: presented frames less than 250 ms apart.
    intervals = [(b - a) / 1000 for a, b in zip(shown, shown[1:]) if b - a < 250000]
    return len(animated), missed, percentile95(intervals)


async def measure(args, assemble, kind):
    busy = kind in ("busy", "slowcpu")
    slow_line = kind == "slowline"
    # On the slow line every picture weighs 230 kB in all, the size the goal is stated for.
    files = {"/p%d.png" % i: slide_picture(i - 1, 230000 if slow_line else 0) for i in range(1, SLIDES + 1)}
    files["/left.png"] = png(45, 80, [b"\x00" + b"\x28\x28\x28" * 45] * 80)
    files["/right.png"] = png(45, 80, [b"\x00" + b"\x78\x78\x78" * 45] * 80)
    server = Server(files)
    module = open(args.module, "rb").read() if args.module else assemble(server.base)
    head = ("<script>window.shift = 0; new PerformanceObserver(l => l.getEntries().forEach(e => "
            "{ if (!e.hadRecentInput) shift += e.value; })).observe({type: 'layout-shift', buffered: true});</script>")
    server.files["/page.html"] = host_page(module, busy, head)
    width = 1024 if kind == "window" else 1920
    browser = Browser()
    await browser.start(width, 1080)
    try:
        if kind == "slowcpu":
            await browser.call("Emulation.setCPUThrottlingRate", session=True, rate=6)
        if slow_line:
            # A fresh browser for every run: nothing left over from the run before.
            results = [await slow_line_run(browser, server)]
            for _ in range(args.runs - 1):
                await browser.close()
                browser = Browser()
                await browser.start(width, 1080)
                results.append(await slow_line_run(browser, server))
            return ", ".join("slide %d at %.2f s" % (slide, ms / 1000) for slide, ms in results)
        await browser.open(server.base + "/page.html")
        await browser.wait_for("Array.from(document.images).every(i => i.complete)")
        if busy:
            runs, still, total, p95 = await frames_without_movement(browser)
            animated, missed, compositor_p95 = await compositor_frames(browser)
            return ("%d changes: %d of %d frames without movement, 95th-percentile frame interval %.1f ms (screencast); "
                    "compositor: %d of %d animated frames not presented whole, 95th-percentile interval %.1f ms") % (
                runs, still, total, p95, missed, animated, compositor_p95)
        if kind == "shift":
            await asyncio.sleep(1)
            before = {m["name"]: m["value"] for m in (await browser.call("Performance.getMetrics", session=True))["metrics"]}
            await asyncio.sleep(10)
            after = {m["name"]: m["value"] for m in (await browser.call("Performance.getMetrics", session=True))["metrics"]}
            layouts = (after["LayoutCount"] - before["LayoutCount"]) / 10
            return "layout shift %.4f, %.1f layouts a second during autoplay" % (await browser.js("shift"), layouts)
        if kind == "window":
            return await browser.js("""(() => {
  const m = %s, d = document.documentElement.clientWidth, band = m.parentNode.getBoundingClientRect();
  const lo = Math.max(0, band.left), hi = Math.min(d, band.right);
  return Array.from(m.querySelectorAll('button')).map(b => { const r = b.getBoundingClientRect();
    return b.getAttribute('aria-label') + (r.left >= lo && r.right <= hi ? ' on screen' : ' off screen') +
      ' (' + Math.round(r.left) + '..' + Math.round(r.right) + ' of ' + Math.round(lo) + '..' + Math.round(hi) + ')'; }).join(', ');
})()""" % MODULE)
        if kind == "keys":
            await browser.js(MODULE + ".querySelector('a').focus()")
            before = await browser.js(MODULE + ".querySelector('[aria-current]') === " + MODULE + ".querySelector('[class$=nav]').children[0]")
            for key, code in (("ArrowRight", 39),):
                for kind_ in ("rawKeyDown", "keyUp"):
                    await browser.call("Input.dispatchKeyEvent", session=True, type=kind_, key=key, code=key,
                                       windowsVirtualKeyCode=code)
            await asyncio.sleep(0.2)
            after = await browser.js("Array.from(" + MODULE + ".querySelector('[class$=nav]').children)"
                                     ".findIndex(e => e.getAttribute('aria-current'))")
            return "ArrowRight on the first slide's link: slide 1 -> slide %d" % (after + 1) if before else "not on slide 1"
        if kind == "drag":
            y = await browser.js(MODULE + ".getBoundingClientRect().top + 300")
            await browser.call("Emulation.setTouchEmulationEnabled", session=True, enabled=True, maxTouchPoints=1)
            await browser.call("Input.dispatchTouchEvent", session=True, type="touchStart",
                               touchPoints=[{"x": 1200, "y": y}])
            for step in range(1, 31):
                await browser.call("Input.dispatchTouchEvent", session=True, type="touchMove",
                                   touchPoints=[{"x": 1200 - 10 * step, "y": y}])
                await asyncio.sleep(0.03)
            moved = await browser.js("(() => { const m = %s.getBoundingClientRect(); const s = Array.from(%s"
                                     ".querySelectorAll('a')).find(a => getComputedStyle(a).visibility === 'visible');"
                                     "return Math.round(m.left - s.getBoundingClientRect().left); })()" % (MODULE, MODULE))
            await browser.call("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])
            return "a slow 300-pixel swipe moved the strip %s pixels" % moved
    finally:
        await browser.close()
        server.close()


async def slow_line_run(browser, server):
    await browser.call("Network.emulateNetworkConditions", session=True, offline=False, latency=150,
                       downloadThroughput=1600000 / 8, uploadThroughput=1600000 / 8)
    await browser.call("Network.setCacheDisabled", session=True, cacheDisabled=True)
    # The first slide painted: the first frame whose module row shows a slide's colour.
    await browser.call("Page.navigate", session=True, url=server.base + "/page.html")
    await browser.wait_for("location.pathname === '/page.html'")
    start = await browser.js("performance.timeOrigin")
    await browser.wait_for("document.readyState !== 'loading'")
    top = await browser.js(MODULE + ".getBoundingClientRect().top + 300")
    await browser.call("Page.startScreencast", session=True, format="png", maxWidth=480, maxHeight=480,
                       everyNthFrame=1)
    first = None
    while first is None:
        event = await browser.events.get()
        if event.get("method") != "Page.screencastFrame":
            continue
        params = event["params"]
        await browser.call("Page.screencastFrameAck", session=True, sessionId=params["sessionId"])
        data = base64.b64decode(params["data"])
        row = read_png_row(data, int(top * struct.unpack(">I", data[20:24])[0] / params["metadata"]["deviceHeight"]))
        middle = row[len(row) // 2]
        for i, colour in enumerate(COLOURS):
            if all(c - 4 <= p <= min(255, c + 35) for p, c in zip(middle, colour)):
                first = (i + 1, params["metadata"]["timestamp"] * 1000 - start)
                break
        if params["metadata"]["timestamp"] * 1000 - start > 30000:
            first = (0, float("nan"))
    await browser.call("Page.stopScreencast", session=True)
    return first


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("assemble")
    parser.add_argument("measures", nargs="*",
                        default=["busy", "slowcpu", "shift", "window", "keys", "drag", "slowline"])
    parser.add_argument("--effect", default="left", choices=["left", "top", "fade"])
    parser.add_argument("--style", default="ControlCard", choices=["ControlCard", "Thumbnail"])
    parser.add_argument("--module")
    parser.add_argument("--root", default="[data-bound] [role=region]")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--templates", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                            "resources", "templates"))
    args = parser.parse_args()

    def assemble(base):
        settings = {"moduleWidth": str(WIDTH), "moduleHeight": str(HEIGHT), "slideInterval": "3",
                    "navigationStyle": args.style, "verticalSliding": args.effect == "top",
                    "fadeEffect": args.effect == "fade", "leftArrowImage": base + "/left.png",
                    "rightArrowImage": base + "/right.png",
                    "groups": [{"pictureAddress": base + "/p%d.png" % i, "linkAddress": "https://shop.example/%d" % i}
                               for i in range(1, SLIDES + 1)]}
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump(settings, f)
        try:
            return subprocess.run([args.assemble, "--settings", f.name, "--templates", args.templates,
                                   "--time", "2026-12-14 20:00:00"], check=True, capture_output=True).stdout
        finally:
            os.unlink(f.name)

    use_root(args.root)
    for kind in args.measures:
        print("%-9s %s" % (kind, asyncio.run(measure(args, assemble, kind))), flush=True)


if __name__ == "__main__":
    main()
