"""Runs zova-assemble on random settings and template sets and compares its output,
byte for byte, with the independent model in assembly_model.py.

usage: assembly_differential.py ZOVA_ASSEMBLE [CASES] [SEED] [REFERENCE]
With REFERENCE (another zova-assemble, such as the Linux build's when ZOVA_ASSEMBLE is the
Windows one) each output must also equal that tool's, byte for byte. ZOVA_EMULATOR in the
environment ("wine", words separated by ";" or "|") runs ZOVA_ASSEMBLE.
Exit status 0 when every case agrees; otherwise the differing cases are described
(and kept in a folder named on standard error) and the status is 1.
"""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import assembly_model as model  # noqa: E402

PLACEHOLDERS = ["链接地址1", "图片地址1", "左箭头", "右箭头", "图片地址", "链接地址", "控制柄区域",
                "轮播图区域", "模块占位", "消除上方", "偏移", "轮播间隔", "海报宽度", "海报高度", "控制宽",
                "控制高", "默认色", "焦点色", "距离边缘", "缩略宽度", "缩总宽", "边框色", "边框粗细",
                "缩略图偏", "zovalunbo", "ZovaLunbo", "ZOVALUNBO", "轮播特效", "隐藏箭头", "隐藏控制",
                "热区1", "热区"]

# Characters whose second GBK byte is ASCII: 亅 (81 7C '|'), 獄 (AA 7A 'z'), and others
# ending in a letter, so that a byte-wise search could match inside them.
TRAIL_ASCII = ["亅", "獄", "乑", "乛", "丂", "侤", "冋", "刞", "匸", "厵", "埼"]
PLAIN_CHINESE = ["红", "色", "图", "片", "地", "址", "宽", "度", "冒", "模", "块", "的", "€", "①"]


def shifted_placeholders():
    """Placeholder bytes that sit one byte off the character boundaries: a lead byte in
    front and a trail byte behind, kept when the result is valid GBK."""
    found = []
    for word in PLACEHOLDERS:
        raw = model.to_gbk(word)
        if raw[0] < 0x81:
            continue
        for lead in (0xB0, 0xC1, 0xD6):
            for trail in (0xA1, 0xB2):
                try:
                    found.append((bytes([lead]) + raw + bytes([trail])).decode("gbk"))
                except UnicodeDecodeError:
                    pass
    return found


SHIFTED = shifted_placeholders()
# "zovalunbo" right after a character whose trail byte is 'z' or 'Z'.
SHIFTED += ["獄ovalunbo", "獄OVALUNBO", "乑ovalunbo"]


def piece(rng):
    kind = rng.randrange(12)
    if kind == 0:
        return rng.choice(PLACEHOLDERS)
    if kind == 1:
        return rng.choice(SHIFTED)
    if kind == 2:
        return rng.choice(TRAIL_ASCII)
    if kind == 3:
        return rng.choice(PLAIN_CHINESE)
    if kind == 4:
        return rng.choice([" ", "  ", "\t", "\r\n", "\n"])
    if kind == 5:
        return rng.choice(["px", "%", "秒", "em", "#FFF", "#000", "http://a/b.jpg", "😀", "é", "|"])
    if kind == 6:
        return rng.choice(["-", "+", "0", "007"])
    if kind == 7:
        return str(rng.choice([0, 1, 5, 10, 99, 150, 1000, 1920, 1921, 2147483647, 2147483648,
                               99999999999, rng.randrange(-5000, 5000)]))
    if kind == 8:
        return rng.choice(["<", ">", '"', ":", "&lt;", "&amp;", "<li>", "<br />", "&nbsp;"])
    return "".join(rng.choice("abcxyzABCXYZ0123456789._/=") for _ in range(rng.randrange(1, 6)))


def random_text(rng, longest=6):
    return "".join(piece(rng) for _ in range(rng.randrange(0, longest + 1)))


def random_number_text(rng):
    """A field whose integer value matters: mostly numbers, with blanks, signs and units."""
    if rng.random() < 0.2:
        return random_text(rng, 3)
    prefix = rng.choice(["", "", "", " ", "  ", "+", "-", " -", "\t"])
    digits = str(rng.choice([0, 1, 3, 20, 90, 150, 400, 990, 1000, 1920, 1921, 2000,
                             2147483647, 2147483648, 4294967296, rng.randrange(0, 3000)]))
    suffix = rng.choice(["", "", "", "px", " ", ".5", "px间隙", "abc", "1"])
    return prefix + digits + suffix


NUMBER_KEYS = {"moduleWidth", "moduleHeight", "cutBelow", "arrowDistance", "thumbWidth",
               "borderThickness"}


def random_hotspots(rng, data):
    """Hotspots inside the picture the file gives (a file with others is refused)."""
    width = model.integer_value(model.to_gbk(data.get("moduleWidth", model.TEXT_DEFAULTS["moduleWidth"])))
    height = model.integer_value(model.to_gbk(data.get("moduleHeight", model.TEXT_DEFAULTS["moduleHeight"])))
    if width <= 0 or height <= 0:
        return []

    def side(size):
        start = rng.choice([0, 0, size - 1, rng.randrange(size)])
        extent = rng.choice([1, size - start, rng.randrange(1, size - start + 1)])
        return start, extent

    spots = []
    for _ in range(rng.randrange(0, 5)):
        (x, w), (y, h) = side(width), side(height)
        spot = {"x": x, "y": y, "width": w, "height": h}
        if rng.random() < 0.9:
            spot["linkAddress"] = random_text(rng, 4)
        if rng.random() < 0.6:
            spot["title"] = random_text(rng, 4)
        spots.append(spot)
    return spots


def random_settings(rng):
    data = {}
    for key in model.TEXT_DEFAULTS:
        if rng.random() < 0.15:
            continue  # the window's default
        if rng.random() < 0.1:
            data[key] = ""
        elif key in NUMBER_KEYS and rng.random() < 0.8:
            data[key] = random_number_text(rng)
        else:
            data[key] = random_text(rng)
    for key in model.BOOL_KEYS:
        if rng.random() < 0.85:
            data[key] = rng.random() < 0.5
    if rng.random() < 0.9:
        data["navigationStyle"] = rng.choice(["ControlCard", "Thumbnail"])
    if rng.random() < 0.95:
        groups = []
        for _ in range(rng.randrange(1, 13)):
            group = {}
            if rng.random() < 0.85:
                group["pictureAddress"] = random_text(rng, 4)
            if rng.random() < 0.8:
                group["linkAddress"] = random_text(rng, 4)
            if rng.random() < 0.3:
                group["hotspots"] = random_hotspots(rng, data)
            groups.append(group)
        data["groups"] = groups
    return data


def random_template(rng, for_forum):
    # Forum pages may carry "冒" (it comes back as a colon) and 亅, whose second byte is '|'.
    parts = []
    for _ in range(rng.randrange(0, 14)):
        p = piece(rng)
        if for_forum and p == "|":
            p = ""  # would only move the boundaries between the four parts
        parts.append(p)
    # Often the places of hotspots and added slides, so that hotspot links reach the module.
    for _ in range(2):
        if rng.random() < 0.5:
            parts.insert(rng.randrange(len(parts) + 1), rng.choice(["热区1", "热区", "轮播图区域"]))
    return "".join(parts)


def escape_for_forum(rng, text):
    out = []
    for ch in text:
        if ch == "<":
            out.append(rng.choice(["&lt;", "&LT;", "&lt;"]))
        elif ch == ">":
            out.append(rng.choice(["&gt;", "&Gt;"]))
        elif ch == '"':
            out.append(rng.choice(["&quot;", "&QUOT;"]))
        elif ch == " ":
            out.append(rng.choice([" ", "&nbsp;"]))
        elif ch == ":":
            out.append("冒")
        elif ch == "\n":
            out.append(rng.choice(["<br />\n", "<BR />\n"]) + rng.choice(["", "<li>", "<LI>"]))
        else:
            out.append(ch)
        if rng.random() < 0.03:
            out.append("<li>")
    return "".join(out)


def forum_page(rng, templates):
    count = rng.choice([4, 4, 4, 4, 5, 3, 1])
    pieces = list(templates) + [random_template(rng, True)]
    body = "|".join(escape_for_forum(rng, t) for t in pieces[:count])
    head = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"></head><body>\n'
            '<table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_3">x</td></tr></table>\n')
    start = model.START_MARKER.decode()
    end = model.END_MARKER.decode()
    if rng.random() < 0.03:
        start = start.upper()  # the start marker is searched case-sensitively
    later_end = end
    if rng.random() < 0.05:
        end = ""  # the body runs on to the next end marker
        if rng.random() < 0.5:
            later_end = ""  # no end marker at all: no parts
    bom = "\ufeff" if rng.random() < 0.1 else ""
    second = model.START_MARKER.decode() + "second|post" if rng.random() < 0.1 else ""
    return (bom + head + start + body + end + "\n<p>|after|</p>" + second + later_end
            + "</body></html>\n")


def random_moment(rng):
    year = rng.randrange(1990, 2100) if rng.random() < 0.9 else rng.choice([1, 999, 1000, 9999])
    return (year, rng.randrange(1, 13), rng.randrange(1, 29),
            rng.randrange(0, 24), rng.randrange(0, 60), rng.randrange(0, 60))


def run_case(tool, rng, folder, index):
    settings_data = random_settings(rng)
    use_forum = rng.random() < 0.3
    templates = [random_template(rng, use_forum) for _ in range(4)]
    moment = random_moment(rng)
    case = os.path.join(folder, f"case{index:04d}")
    os.makedirs(case)
    settings_path = os.path.join(case, "settings.json")
    settings_json = json.dumps(settings_data, ensure_ascii=False, indent=1)
    with open(settings_path, "w", encoding="utf-8", newline="") as f:
        f.write(settings_json)
    args = [tool, "--settings", settings_path,
            "--time", "%04d-%02d-%02d %02d:%02d:%02d" % moment]
    if use_forum:
        page = forum_page(rng, templates).encode("utf-8")
        with open(os.path.join(case, "forum.html"), "wb") as f:
            f.write(page)
        args += ["--forum-page", os.path.join(case, "forum.html")]
        parts = model.read_forum_page(page)
    else:
        parts = []
        for name, text in zip(model.TEMPLATE_FILES, templates):
            raw = (("\ufeff" if rng.random() < 0.1 else "") + text).encode("utf-8")
            with open(os.path.join(case, name), "wb") as f:
                f.write(raw)
            parts.append(model.read_template_file(raw))
        args += ["--templates", case]
    expected = model.assemble(model.read_settings(settings_json), parts, moment)
    result = subprocess.run(EMULATOR + args, capture_output=True)
    if result.returncode != 0 and not result.stderr and EMULATOR:
        # zova-assemble says why whenever it fails; a bare status with nothing said came from
        # the emulator (seen once under wine, in some thousands of starts). The case is run again
        # and the first run is reported.
        print(f"case {index}: under {EMULATOR[-1]} the tool ended with status {result.returncode} "
              f"and said nothing; run again")
        result = subprocess.run(EMULATOR + args, capture_output=True)
    if result.returncode != 0:
        return f"exit status {result.returncode}: {result.stderr.decode(errors='replace')}"
    if REFERENCE:
        reference = subprocess.run([REFERENCE] + args[1:], capture_output=True)
        if reference.returncode != 0 or reference.stdout != result.stdout:
            with open(os.path.join(case, "reference.bin"), "wb") as f:
                f.write(reference.stdout)
            with open(os.path.join(case, "got.bin"), "wb") as f:
                f.write(result.stdout)
            return (f"output differs from the reference tool's (its exit status {reference.returncode})"
                    f"\n  args: {args[1:]}")
    if result.stdout != expected:
        with open(os.path.join(case, "expected.bin"), "wb") as f:
            f.write(expected)
        with open(os.path.join(case, "got.bin"), "wb") as f:
            f.write(result.stdout)
        at = next((i for i, (a, b) in enumerate(zip(result.stdout, expected)) if a != b),
                  min(len(result.stdout), len(expected)))
        return (f"output differs at byte {at}\n  got:  {result.stdout[max(0, at - 30):at + 30]!r}\n"
                f"  want: {expected[max(0, at - 30):at + 30]!r}\n  args: {args[1:]}")
    shutil.rmtree(case)
    return None


EMULATOR = [w for w in os.environ.get("ZOVA_EMULATOR", "").replace("|", ";").split(";") if w]
REFERENCE = None


def main():
    global REFERENCE
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20141127
    REFERENCE = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="assembly-differential-")
    failures = 0
    for index in range(cases):
        problem = run_case(tool, rng, folder, index)
        if problem:
            failures += 1
            print(f"case {index}: {problem}")
    if failures:
        print(f"{failures} of {cases} cases differ; inputs kept in {folder}", file=sys.stderr)
        return 1
    shutil.rmtree(folder)
    print(f"{cases} cases agree (seed {seed})" + (f", also with {REFERENCE}" if REFERENCE else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
