#!/usr/bin/env python3
"""Prints how many bytes the carousel's style and script cost a shop's visitor.

Assembles modules from the bundled templates with zova-assemble (both navigation styles,
5 groups, default settings otherwise; then the same with three hotspots on every slide,
"+15hs") and prints, for each, the size of the module text
and of its <style> and <script> blocks together, raw and gzip-compressed (level 9), in the
GBK bytes that the designer pastes.

    python3 bench/module_size.py build/release/tools/zova-assemble [resources/templates]
"""
import gzip
import json
import os
import re
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    assemble = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    templates = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "resources", "templates")
    groups = [{"pictureAddress": "//img.example.com/p%d.jpg" % i, "linkAddress": "https://shop.example.com/%d" % i}
              for i in range(1, 6)]
    print("%-13s %12s %16s %16s" % ("style", "module bytes", "style+script", "gzip -9"))
    # The same with three hotspots on every slide: the module grows by their links alone.
    spotted = [dict(g, hotspots=[{"x": 200 + 500 * k, "y": 60, "width": 300, "height": 240,
                                  "linkAddress": "https://shop.example.com/%d/%d" % (i, k)} for k in range(3)])
               for i, g in enumerate(groups, 1)]
    for name, style, group_list in (("ControlCard", "ControlCard", groups), ("Thumbnail", "Thumbnail", groups),
                                    ("Cards+15hs", "ControlCard", spotted), ("Thumbs+15hs", "Thumbnail", spotted)):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"navigationStyle": style, "groups": group_list}, f)
            settings = f.name
        try:
            module = subprocess.run([assemble, "--settings", settings, "--templates", templates,
                                     "--time", "2026-12-13 19:05:01"], check=True, capture_output=True).stdout
        finally:
            os.unlink(settings)
        code = b"".join(re.findall(rb"<style>.*?</style>|<script>.*?</script>", module, re.S))
        print("%-13s %12d %16d %16d" % (name, len(module), len(code), len(gzip.compress(code, 9))))


if __name__ == "__main__":
    main()
