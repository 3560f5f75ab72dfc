#!/usr/bin/env python3
"""The names inside the built interface fonts: every family name, in every language, is the
font's own (a leftover localised "Noto Sans CJK SC" would answer to the installed family's
name wherever fonts are looked up by name), and the copyright and license entries that the
SIL Open Font License asks to keep are there.

  ui_font_names_test.py SANS.otf MONO.otf
"""

import struct
import sys
import unittest

FONTS = {"Zova UI Sans": sys.argv.pop(1), "Zova UI Mono": sys.argv.pop(1)} if len(sys.argv) > 2 else {}

FAMILY_IDS = (1, 4, 16, 17, 21, 22)  # family, full name, typographic and WWS family names
KEPT_IDS = (0, 13, 14)  # copyright, license description, license address


def name_records(path):
    """{(nameID, platformID, languageID): text} of the font's name table."""
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from(">H", data, 4)
    for i in range(count):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if tag == b"name":
            break
    else:
        raise AssertionError(f"{path} has no name table")
    _, records, strings = struct.unpack_from(">HHH", data, offset)
    names = {}
    for i in range(records):
        platform, encoding, language, name_id, length, at = struct.unpack_from(">6H", data, offset + 6 + 12 * i)
        raw = data[offset + strings + at:offset + strings + at + length]
        text = raw.decode("utf-16-be") if platform in (0, 3) else raw.decode("mac_roman")
        names[(name_id, platform, language)] = text
    return names


@unittest.skipUnless(FONTS, "no fonts given")
class FontNames(unittest.TestCase):
    def test_family_names_are_their_own_in_every_language(self):
        for family, path in FONTS.items():
            names = name_records(path)
            families = {text for (name_id, _, _), text in names.items() if name_id in FAMILY_IDS}
            self.assertEqual(families, {family}, path)

    def test_copyright_and_license_entries_are_kept(self):
        for path in FONTS.values():
            names = name_records(path)
            kept = {name_id: text for (name_id, platform, language), text in names.items()
                    if platform == 3 and language == 0x409}
            for name_id in KEPT_IDS:
                self.assertTrue(kept.get(name_id), f"{path}: name {name_id}")
            self.assertIn("Open Font License", kept[13])


if __name__ == "__main__":
    unittest.main()
