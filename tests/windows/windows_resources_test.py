#!/usr/bin/env python3
"""Reads the resources back from built Windows programs and compares them with their source.

    windows_resources_test.py --version 1.0 --product NAME --copyright TEXT --icon48 PNG
                              [--packed FILE] FILE|NAME|DESCRIPTION ...

Each FILE is a built program or library, known to users as NAME, with the file description
DESCRIPTION. The .rsrc section is read from the PE file itself (no Windows API), so what is
checked is what Windows' loader and Explorer find in the file:
- the version information: the fixed part's file and product version, the file type, and
  the string table (product name, description, version, copyright, original file name);
- programs (not libraries): the application manifest (asInvoker, per-monitor DPI awareness
  version 2 with the older dpiAware beside it, the supported Windows versions, no UTF-8 code
  page) and the icon group, each of its images present with the size the group gives, the
  48-pixel one with the pixels of the installed 48-pixel icon;
- --packed FILE (one of the FILEs): a program with the runtime archive appended, whose
  resources must still read, and which must end with the archive's trailer.
Exit status 0 when every check passed.
"""

import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import check, failed  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
VFT_APP, VFT_DLL = 1, 2
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ARCHIVE_TRAILER_MAGIC = 0x829AB7A5
ICON_SIZES = {16, 24, 32, 48, 256}

class PeFile:
    """The sections and the resource tree of a PE file (PE32+ or PE32)."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0] if count > 2 else 0
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
            virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((name, rva, max(virtual_size, raw_size), raw, raw_size))
        self.image_end = max((raw + raw_size for _, _, _, raw, raw_size in self.sections), default=0)

    def offset(self, rva):
        for _, start, size, raw, _ in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address 0x%x is in no section" % rva)

    def resources(self):
        """{(type, name): [(language, bytes)]}; names are ints or strings."""
        found = {}
        if not self.resource_rva:
            return found
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, ids = struct.unpack_from("<12xHH", self.data, base + directory)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        for kind, kind_dir in entries(0):
            for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
                for language, leaf in entries(name_dir & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    at = self.offset(rva)
                    found.setdefault((kind, name), []).append((language, self.data[at:at + size]))
        return found


def version_node(data, at):
    """One node of a VS_VERSIONINFO tree: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_size]
    child = (value_at + value_size + 3) & ~3
    children = []
    while child < end:
        node = version_node(data, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def read_version(data):
    key, value, children, _ = version_node(data, 0)
    fixed = struct.unpack_from("<13I", value) if len(value) >= 52 else None
    strings, translations = {}, []
    for child_key, _, child_children, _ in children:
        if child_key == "StringFileInfo":
            for table_key, _, table, _ in child_children:
                strings[table_key] = {name: text.decode("utf-16-le").rstrip("\0") for name, text, _, _ in table}
        elif child_key == "VarFileInfo":
            for name, var, _, _ in child_children:
                if name == "Translation":
                    translations += [struct.unpack_from("<HH", var, i) for i in range(0, len(var) - 3, 4)]
    return key, fixed, strings, translations


def png_pixels(path):
    """(width, height, rows of (r, g, b, a) in 8 bits) of a non-interlaced RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if colour != 6 or interlace or depth not in (8, 16):
        raise ValueError("%s: only non-interlaced RGBA PNGs are read here" % path)
    step = 4 * depth // 8
    stride = width * step
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if depth == 16:
            samples = [round(((line[i] << 8) | line[i + 1]) * 255 / 65535) for i in range(0, stride, 2)]
        else:
            samples = list(line)
        rows.append([tuple(samples[i:i + 4]) for i in range(0, len(samples), 4)])
    return width, height, rows


def icon_image_size(image):
    """(width, height, pixels or None) of one RT_ICON image: a 32-bit DIB or a PNG."""
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        return struct.unpack_from(">II", image, 16) + (None,)
    header, width, height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    if header != 40:
        raise ValueError("an icon image that is neither a DIB nor a PNG")
    height //= 2  # the colour bitmap and the mask, one above the other
    pixels = None
    if bits == 32:
        rows = [[tuple(image[40 + 4 * (y * width + x) + i] for i in (2, 1, 0, 3)) for x in range(width)]
                for y in range(height)]
        pixels = rows[::-1]  # stored bottom row first
    return width, height, pixels


def close_enough(a, b):
    # Fully transparent pixels may carry any colour.
    return (a[3] == 0 and b[3] == 0) or all(abs(x - y) <= 2 for x, y in zip(a, b))


def check_program(path, name, description, args, packed):
    label = os.path.basename(path)
    with open(path, "rb") as f:
        data = f.read()
    try:
        pe = PeFile(data)
        resources = pe.resources()
    except (ValueError, struct.error) as error:
        check(False, "%s: a PE file with readable resources (%s)" % (label, error))
        return
    check(any(s[0] == ".rsrc" for s in pe.sections), "%s: has a .rsrc section" % label)
    is_program = path.lower().endswith(".exe")

    versions = [d for (kind, _), items in resources.items() if kind == RT_VERSION for _, d in items]
    if check(len(versions) == 1, "%s: one version resource (%d)" % (label, len(versions))):
        key, fixed, strings, translations = read_version(versions[0])
        parts = [int(p) for p in args.version.split(".")] + [0, 0, 0, 0]
        ms, ls = (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]
        check(key == "VS_VERSION_INFO" and fixed is not None and fixed[0] == 0xFEEF04BD,
              "%s: VS_VERSION_INFO with its fixed part" % label)
        if fixed:
            check(fixed[2:4] == (ms, ls) and fixed[4:6] == (ms, ls),
                  "%s: file and product version %s in the fixed part (%d.%d.%d.%d)" %
                  ((label, args.version, fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF)))
            check(fixed[9] == (VFT_APP if is_program else VFT_DLL),
                  "%s: file type %s" % (label, "program" if is_program else "library"))
        expected = {
            "ProductName": args.product,
            "FileDescription": description,
            "FileVersion": args.version,
            "ProductVersion": args.version,
            "LegalCopyright": args.copyright,
            "OriginalFilename": name,
        }
        if check(len(strings) == 1, "%s: one string table (%s)" % (label, ", ".join(strings))):
            table_key, table = next(iter(strings.items()))
            for field, want in expected.items():
                check(table.get(field) == want, "%s: %s is %r (%r)" % (label, field, want, table.get(field)))
            check(["%04x%04x" % t for t in translations] == [table_key.lower()],
                  "%s: the translation list names the string table %s (%s)" % (label, table_key, translations))

    manifests = [d for (kind, _), items in resources.items() if kind == RT_MANIFEST for _, d in items]
    if not is_program:
        return
    if check([n for (kind, n) in resources if kind == RT_MANIFEST] == [1],
             "%s: one application manifest, resource 1" % label):
        try:
            root = ElementTree.fromstring(manifests[0])
        except ElementTree.ParseError as error:
            check(False, "%s: the manifest is XML (%s)" % (label, error))
            root = None
        if root is not None:
            def find(tag):
                return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == tag]
            levels = [e.get("level") for e in find("requestedExecutionLevel")]
            check(levels == ["asInvoker"], "%s: runs as the invoker (%s)" % (label, levels))
            awareness = [e.text.strip() for e in find("dpiAwareness")]
            check(len(awareness) == 1 and awareness[0].split(",")[0].strip() == "PerMonitorV2",
                  "%s: per-monitor DPI awareness version 2 first (%s)" % (label, awareness))
            aware = [e.text.strip() for e in find("dpiAware")]
            check(aware == ["true/pm"], "%s: dpiAware true/pm for older Windows (%s)" % (label, aware))
            supported = {e.get("Id", "").lower() for e in find("supportedOS")}
            check(supported == set(SUPPORTED_OS), "%s: supports %s (%s)" %
                  (label, ", ".join(SUPPORTED_OS.values()), sorted(supported)))
            check(find("activeCodePage") == [], "%s: asks for no UTF-8 code page" % label)

    groups = [d for (kind, _), items in resources.items() if kind == RT_GROUP_ICON for _, d in items]
    images = {n: d for (kind, n), items in resources.items() if kind == RT_ICON for _, d in items}
    if check(len(groups) == 1, "%s: one icon group (%d)" % (label, len(groups))):
        group = groups[0]
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        sizes = set()
        for i in range(count):
            width, height, _, _, _, _, size, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            width, height = width or 256, height or 256
            image = images.get(image_id)
            if not check(image is not None and len(image) == size,
                         "%s: icon image %d (%dx%d) present with its %d bytes" % (label, image_id, width, height, size)):
                continue
            real_width, real_height, pixels = icon_image_size(image)
            check((real_width, real_height) == (width, height),
                  "%s: icon image %d is %dx%d as listed (%dx%d)" % (label, image_id, width, height, real_width,
                                                                   real_height))
            sizes.add(width)
            if width == 48 and pixels is not None:
                png_width, png_height, source = png_pixels(args.icon48)
                same = (png_width, png_height) == (48, 48) and all(
                    close_enough(pixels[y][x], source[y][x]) for y in range(48) for x in range(48))
                check(same, "%s: the 48-pixel image has the pixels of the installed icon" % label)
        check(sizes == ICON_SIZES, "%s: icon sizes %s (%s)" % (label, sorted(ICON_SIZES), sorted(sizes)))

    if packed:
        trailer = struct.unpack_from("<II", data, len(data) - 8) if len(data) >= 8 else (0, 0)
        check(trailer[1] == ARCHIVE_TRAILER_MAGIC and len(data) - 8 - trailer[0] >= pe.image_end,
              "%s: the runtime archive (%d bytes) follows the image (%d bytes)" % (label, trailer[0], pe.image_end))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--icon48", required=True, help="the installed 48-pixel icon (PNG)")
    parser.add_argument("--packed", action="append", default=[])
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    for entry in args.files:
        path, name, description = entry.split("|", 2)
        check_program(path, name, description, args, path in args.packed)
    missing = set(args.packed) - {entry.split("|", 1)[0] for entry in args.files}
    check(not missing, "every packed program is among those read (%s)" % sorted(missing))
    return 1 if failed() else 0


if __name__ == "__main__":
    sys.exit(main())
