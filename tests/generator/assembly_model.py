"""An independent model of module assembly: the settings record, the template set
(from a template folder or a forum page), the multi-pair replace and the nine passes.

It shares no code with the C++ implementation. Everything works on GBK bytes,
as the program does; inputs (settings JSON, template files, forum pages) are UTF-8.
"""

import json

DEFAULT_PICTURE = ("http://img10.360buyimg.com/cms/jfs/t553/167/449346742/129663/"
                   "5d83c2d9/5469b3b5Nec581e09.jpg")
DEFAULT_LEFT_ARROW = ("http://img10.360buyimg.com/cms/jfs/t649/165/631798523/3086/"
                      "d62000fe/54773cd1Nd043e04c.png")
DEFAULT_RIGHT_ARROW = ("http://img10.360buyimg.com/cms/jfs/t514/352/624938841/3080/"
                       "e0e6ce5f/54773cd1Nfbcb536a.png")

TEXT_DEFAULTS = {
    "moduleWidth": "1920",
    "moduleHeight": "400",
    "cutAbove": "0",
    "cutBelow": "10",
    "slideInterval": "4",
    "arrowDistance": "1000",
    "leftArrowImage": DEFAULT_LEFT_ARROW,
    "rightArrowImage": DEFAULT_RIGHT_ARROW,
    "defaultColour": "#000",
    "focusColour": "#FFF",
    "cardWidth": "20",
    "cardHeight": "5",
    "thumbWidth": "150",
    "borderThickness": "1",
    "borderColour": "#FFF",
}
BOOL_KEYS = ("verticalSliding", "fadeEffect", "hideArrows", "noStyle")

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def to_gbk(text):
    """UTF-8 text (a str) to GBK bytes the way code page 936 does it: the euro sign is
    the single byte 0x80 and a character the code page lacks becomes '?', one for each
    UTF-16 unit (so '??' for a character outside the BMP, such as an emoji)."""
    out = bytearray()
    for ch in text:
        if ch == "\u20ac":
            out += b"\x80"
            continue
        if ord(ch) > 0xFFFF:
            out += b"??"
            continue
        try:
            out += ch.encode("gbk")
        except UnicodeEncodeError:
            out += b"?"
    return bytes(out)


def is_lead(byte):
    return 0x81 <= byte <= 0xFE


def _fold(byte):
    return byte + 32 if 0x41 <= byte <= 0x5A else byte


def _matches_at(text, pos, old):
    if pos + len(old) > len(text):
        return False
    for k, b in enumerate(old):
        if _fold(text[pos + k]) != _fold(b):
            return False
    return True


def replace_all(text, old, new):
    """Every non-overlapping occurrence of old, left to right, Latin letters without
    regard to case, each match starting on a character boundary of the GBK text."""
    if not old:
        return text
    out = bytearray()
    i, n = 0, len(text)
    while i < n:
        if _matches_at(text, i, old):
            out += new
            i += len(old)
            continue
        step = 2 if is_lead(text[i]) and i + 1 < n else 1
        out += text[i:i + step]
        i += step
    return bytes(out)


def multi_replace(text, pairs):
    assert len(pairs) <= 5
    for old, new in pairs:
        text = replace_all(text, old, new)
    return text


def integer_value(field):
    """Lenient integer of GBK bytes: leading blanks, optional sign, leading digits, 0 when
    there are none, clamped to the 32-bit signed range. Blanks are space, tab, CR and LF,
    as the program's own conversion takes them."""
    i, n = 0, len(field)
    while i < n and field[i] in b" \t\r\n":
        i += 1
    negative = False
    if i < n and field[i] in (0x2B, 0x2D):
        negative = field[i] == 0x2D
        i += 1
    value = 0
    while i < n and 0x30 <= field[i] <= 0x39:
        value = value * 10 + field[i] - 0x30
        i += 1
    if negative:
        value = -value
    return max(INT_MIN, min(INT_MAX, value))


def write_decimal(value):
    """A whole or whole-and-a-half value (given as twice its value) in plain notation."""
    twice = int(value * 2)
    assert twice == value * 2, value
    if twice % 2 == 0:
        return str(twice // 2).encode()
    sign = "-" if twice < 0 else ""
    return f"{sign}{abs(twice) // 2}.5".encode()


def read_settings(json_text):
    """Settings JSON (a str) to a dict of GBK byte fields, booleans, the style and the groups."""
    data = json.loads(json_text)
    settings = {}
    for key, default in TEXT_DEFAULTS.items():
        settings[key] = to_gbk(data.get(key, default))
    for key in BOOL_KEYS:
        settings[key] = bool(data.get(key, False))
    settings["navigationStyle"] = data.get("navigationStyle", "ControlCard")
    groups = []
    for index, group in enumerate(data.get("groups", [{}])):
        if index == 0:
            picture = group.get("pictureAddress", DEFAULT_PICTURE)
        else:
            picture = group.get("pictureAddress", "")
        hotspots = [(spot["x"], spot["y"], spot["width"], spot["height"], to_gbk(spot.get("linkAddress", "")),
                     to_gbk(spot.get("title", ""))) for spot in group.get("hotspots", [])]
        groups.append((to_gbk(picture), to_gbk(group.get("linkAddress", "")), hotspots))
    settings["groups"] = groups
    return settings


TEMPLATE_FILES = ("card-page.html", "slide.html", "thumb-page.html", "thumb.html")


def read_template_file(raw):
    text = raw.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    return to_gbk(text)


START_MARKER = b'<table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_4">'
END_MARKER = b"</td></tr></table>"


def split_at_bar(text):
    """Splits GBK text at every '|' that is a character of its own."""
    pieces, current = [], bytearray()
    i, n = 0, len(text)
    while i < n:
        if is_lead(text[i]) and i + 1 < n:
            current += text[i:i + 2]
            i += 2
        elif text[i] == 0x7C:
            pieces.append(bytes(current))
            current = bytearray()
            i += 1
        else:
            current.append(text[i])
            i += 1
    pieces.append(bytes(current))
    return pieces


def read_forum_page(raw):
    """The four template parts that the template download cuts from a UTF-8 forum page."""
    page = to_gbk(raw.decode("utf-8"))
    start = page.find(START_MARKER)
    body = b""
    if start >= 0:
        begin = start + len(START_MARKER)
        end = page.find(END_MARKER, begin)
        if end >= 0:
            body = page[begin:end]
    body = multi_replace(body, [(b"&lt;", b"<"), (b"&gt;", b">"), (b"&quot;", b'"'),
                                (b"&nbsp;", b" "), (b"<br />", b"")])
    body = multi_replace(body, [(b"<li>", b""), (to_gbk("冒"), b":")])
    pieces = split_at_bar(body)[:4]
    while len(pieces) < 4:
        pieces.append(b"")
    return pieces


def g(text):
    return to_gbk(text)


def percent(part, whole):
    """part of whole in percent, to four decimals rounded half up, without trailing zeros."""
    units, fraction = divmod((part * 2000000 + whole) // (2 * whole), 10000)
    digits = str(fraction).rjust(4, "0").rstrip("0")
    return (f"{units}.{digits}" if digits else str(units)).encode()


def hotspot_links(hotspots, settings):
    """The links of a group's hotspots: the part inside the picture, in percent of it."""
    width = integer_value(settings["moduleWidth"])
    height = integer_value(settings["moduleHeight"])
    if width <= 0 or height <= 0:
        return b""
    out = b""
    for number, (x, y, w, h, link, title) in enumerate(hotspots, 1):
        left, top = min(max(x, 0), width), min(max(y, 0), height)
        right, bottom = min(max(x + w, 0), width), min(max(y + h, 0), height)
        if right <= left or bottom <= top or not link:
            continue
        name = (title.replace(b"&", b"&amp;").replace(b'"', b"&quot;").replace(b"<", b"&lt;") if title
                else g("热区") + str(number).encode())
        out += (b'<a href="' + link + b'" target="_blank" rel="noopener" style="left:' + percent(left, width) +
                b"%;top:" + percent(top, height) + b"%;width:" + percent(right - left, width) + b"%;height:" +
                percent(bottom - top, height) + b'%" aria-label="' + name + b'"></a>')
    return out


def assemble(settings, templates, moment):
    """settings from read_settings, templates four GBK byte texts, moment a tuple
    (year, month, day, hour, minute, second). Returns the module text as GBK bytes."""
    card_page, slide_fragment, thumb_page, thumb_fragment = templates
    thumbnail = settings["navigationStyle"] == "Thumbnail"
    page = thumb_page if thumbnail else card_page
    groups = settings["groups"]
    total = len(groups)

    width = integer_value(settings["moduleWidth"])
    height = integer_value(settings["moduleHeight"])
    cut_below = integer_value(settings["cutBelow"])
    distance = integer_value(settings["arrowDistance"])
    thumb_width = integer_value(settings["thumbWidth"])
    border = integer_value(settings["borderThickness"])
    # Exact integer arithmetic: every value here is whole or a half, and far below 2**53.
    strip = total * thumb_width + 2 * border * total + 3 * total
    thumb_offset = (width - strip) / 2
    slot = height - cut_below
    half = width / 2
    edge = (width - distance - 90) / 2
    year, month, day, hour, minute, second = moment
    module_id = f"zova{year}{month:02d}{day:02d}{hour:02d}{minute:02d}{second:02d}".encode()

    page = multi_replace(page, [(g("链接地址1"), groups[0][1]), (g("图片地址1"), groups[0][0]),
                                (g("左箭头"), settings["leftArrowImage"]),
                                (g("右箭头"), settings["rightArrowImage"]),
                                (g("热区1"), hotspot_links(groups[0][2], settings))])
    navigation, slides = b"", b""
    for picture, link, hotspots in groups[1:]:
        if thumbnail:
            navigation += multi_replace(thumb_fragment, [(g("图片地址"), picture)]) + b"\r\n"
        else:
            navigation += b"<span></span>\r\n"
        slides += multi_replace(slide_fragment, [(g("图片地址"), picture), (g("链接地址"), link),
                                                 (g("热区"), hotspot_links(hotspots, settings))])
    page = multi_replace(page, [(g("控制柄区域"), navigation), (g("轮播图区域"), slides),
                                (g("模块占位"), write_decimal(slot)),
                                (g("消除上方"), settings["cutAbove"]),
                                (g("偏移"), write_decimal(half))])
    page = multi_replace(page, [(g("轮播间隔"), settings["slideInterval"]),
                                (g("海报宽度"), settings["moduleWidth"]),
                                (g("海报高度"), settings["moduleHeight"]),
                                (g("控制宽"), settings["cardWidth"]),
                                (g("控制高"), settings["cardHeight"])])
    page = multi_replace(page, [(g("默认色"), settings["defaultColour"]),
                                (g("焦点色"), settings["focusColour"]),
                                (g("距离边缘"), write_decimal(edge)),
                                (g("缩略宽度"), settings["thumbWidth"]),
                                (g("缩总宽"), str(strip).encode())])
    page = multi_replace(page, [(g("边框色"), settings["borderColour"]),
                                (g("边框粗细"), settings["borderThickness"]),
                                (g("缩略图偏"), write_decimal(thumb_offset)),
                                (b"zovalunbo", module_id)])
    page = multi_replace(page, [(g("轮播特效"), b"fade" if settings["fadeEffect"] else b"top" if settings["verticalSliding"] else b"left")])
    page = multi_replace(page, [(g("隐藏箭头"), b"display: none;" if settings["hideArrows"] else b"")])
    page = multi_replace(page, [(g("隐藏控制"), b"display: none;" if settings["noStyle"] else b"")])
    return page
