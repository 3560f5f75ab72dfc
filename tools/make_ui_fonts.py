#!/usr/bin/env python3
"""Small interface fonts for the program's own texts.

The window's texts would otherwise come from the system's full CJK font collection, whose
shared outline table is paged in piece by piece for every character drawn. This tool cuts
two faces of that collection down to printable ASCII and the non-ASCII characters of the
string literals in the program's sources, and names them so that they never stand in for
the installed families.

  make_ui_fonts.py chars  --sources DIR --out CHARS
      Collects the characters into CHARS (UTF-8, one line); the file is rewritten only
      when the set changes, so the fonts are not cut again after every source edit.
  make_ui_fonts.py fonts  --chars CHARS --sans FILE --sans-face N --sans-out OTF
                          --mono FILE --mono-face N --mono-out OTF
      Cuts face N of each font file (a collection or a single font) down to CHARS.

Exit status 1 with a message on standard error when the sources yield no characters or a
face is not the one expected.
"""

import argparse
import os
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".in")
PRINTABLE_ASCII = "".join(chr(c) for c in range(0x20, 0x7F))

# (family of the face in the collection, family of its cut-down copy, PostScript name)
FACES = {
    "sans": ("Noto Sans CJK SC", "Zova UI Sans", "ZovaUISans-Regular"),
    "mono": ("Noto Sans Mono CJK SC", "Zova UI Mono", "ZovaUIMono-Regular"),
}


class ToolError(Exception):
    pass


def string_literals(text):
    """Yields the contents of the C++ string literals in text, comments skipped.

    Handles ordinary and raw literals with any encoding prefix and character literals
    (skipped, so that '"' does not open a string). The contents are returned with escapes
    left as written: only the characters outside ASCII matter here.
    """
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end + 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and not _in_identifier(text, i):
            i, body = _raw_literal(text, i + 1)
            yield body
        elif c in "uUL8" and not _in_identifier(text, i):
            # An encoding prefix (u8, u, U, L) before a literal, or just an identifier.
            j = i
            while j < n and text[j] in "uUL8":
                j += 1
            if j < n and text[j] == "R" and j + 1 < n and text[j + 1] == '"':
                end, body = _raw_literal(text, j + 1)
                yield body
                i = end
            else:
                i = _skip_identifier(text, i)
        elif c.isalnum() or c == "_":
            i = _skip_identifier(text, i)
        elif c == '"':
            end, body = _quoted(text, i, '"')
            yield body
            i = end
        elif c == "'":
            i = _quoted(text, i, "'")[0]
        else:
            i += 1


def _in_identifier(text, i):
    return i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")


def _skip_identifier(text, i):
    n = len(text)
    while i < n and (text[i].isalnum() or text[i] == "_"):
        i += 1
    return i


def _quoted(text, start, quote):
    i, n = start + 1, len(text)
    while i < n and text[i] != quote and text[i] != "\n":
        i += 2 if text[i] == "\\" else 1
    return i + 1, text[start + 1:i]


def _raw_literal(text, quote_at):
    """Raw literal whose opening quote is at quote_at: R"delim( ... )delim"."""
    paren = text.find("(", quote_at)
    if paren < 0:
        return len(text), ""
    closing = ")" + text[quote_at + 1:paren] + '"'
    end = text.find(closing, paren + 1)
    if end < 0:
        return len(text), text[paren + 1:]
    return end + len(closing), text[paren + 1:end]


def collect_characters(sources):
    found = set()
    for folder, _, files in os.walk(sources):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for literal in string_literals(f.read()):
                    found.update(ch for ch in literal if ord(ch) > 0x7F)
    return found


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def command_chars(args):
    found = collect_characters(args.sources)
    if not found:
        raise ToolError(f"no characters outside ASCII in the string literals under {args.sources}; "
                        "the scan is broken or the sources moved")
    write_if_changed(args.out, PRINTABLE_ASCII + "".join(sorted(found)) + "\n")


def rename(font, family, postscript):
    """Gives the face a family of its own in every language, keeping the copyright,
    trademark and license records."""
    name = font["name"]
    version = font["head"].fontRevision
    replaced = {1: family, 4: family, 6: postscript, 3: f"{version:.3f};{postscript}"}
    # Typographic family and subfamily, and every localised family (the collection names
    # the Chinese faces in Chinese too), would still answer to the installed family.
    name.names = [r for r in name.names if r.nameID not in (16, 17, 18, 21, 22)]
    name.names = [r for r in name.names if r.nameID not in replaced or r.langID in (0, 0x409)]
    for record in list(name.names):
        if record.nameID in replaced:
            name.setName(replaced[record.nameID], record.nameID, record.platformID, record.platEncID,
                         record.langID)


def cut_face(path, index, expected_family, family, postscript, characters, out):
    from fontTools import subset
    from fontTools.ttLib import TTFont

    font = TTFont(path, fontNumber=index, lazy=False)
    actual = font["name"].getDebugName(1)
    if actual != expected_family:
        raise ToolError(f"face {index} of {path} is {actual!r}, expected {expected_family!r}")
    options = subset.Options()
    # Every layout feature and script: the subset shapes exactly like the full face.
    options.layout_features = ["*"]
    options.layout_scripts = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted({ord(c) for c in characters}))
    subsetter.subset(font)
    rename(font, family, postscript)
    missing = [c for c in characters if ord(c) not in font.getBestCmap()]
    if missing:
        print(f"make_ui_fonts: {family} lacks {''.join(missing)!r}; the full font shows them",
              file=sys.stderr)
    font.save(out)


def command_fonts(args):
    with open(args.chars, encoding="utf-8") as f:
        characters = f.read().rstrip("\n")
    if len(characters) <= len(PRINTABLE_ASCII):
        raise ToolError(f"{args.chars} holds no characters outside ASCII")
    for key in FACES:
        expected, family, postscript = FACES[key]
        cut_face(getattr(args, key), getattr(args, key + "_face"), expected, family, postscript, characters,
                 getattr(args, key + "_out"))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    chars = commands.add_parser("chars")
    chars.add_argument("--sources", required=True)
    chars.add_argument("--out", required=True)
    fonts = commands.add_parser("fonts")
    fonts.add_argument("--chars", required=True)
    for key in FACES:
        fonts.add_argument(f"--{key}", required=True)
        fonts.add_argument(f"--{key}-face", type=int, required=True)
        fonts.add_argument(f"--{key}-out", required=True)
    args = parser.parse_args(argv)
    try:
        (command_chars if args.command == "chars" else command_fonts)(args)
    except ToolError as e:
        print(f"make_ui_fonts: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
