#!/usr/bin/env python3
"""The character scan behind the interface fonts (tools/make_ui_fonts.py): a text whose
characters it missed would draw from the full system font, a comment it took for a text
only costs a glyph.

  ui_font_characters_test.py PROJECT_SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

PROJECT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
TOOL = os.path.join(PROJECT, "tools", "make_ui_fonts.py")
sys.path.insert(0, os.path.dirname(TOOL))
import make_ui_fonts  # noqa: E402


def scanned(source):
    return {ch for literal in make_ui_fonts.string_literals(source) for ch in literal if ord(ch) > 0x7F}


class StringLiterals(unittest.TestCase):
    def test_literals_of_every_form_and_nothing_else(self):
        cases = [
            ('label("模块宽度：");', "模块宽度："),
            ('QStringLiteral("a\\"引号\\\\") + "后";', "引号后"),
            ('u8"甲" L"乙" u"丙" U"丁"', "甲乙丙丁"),
            ('R"(原"始)" + u8R"x(多)"\n行)x"', "原始多行"),
            # A quote in a character literal opens no string; an identifier ending in R
            # before a quote is no raw literal.
            ("if (c == '\"') x = \"真\"; // 注释\n", "真"),
            ('FOOBAR"字" /* "不" 算 */ "算"', "字算"),
            ("// 只有注释 \"假\"\n/* 多行\n注释 */ int x = 1;", ""),
            # An unterminated literal ends at the line's end, not the file's.
            ('"未完\nint y = 1; // 注"\n', "未完"),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(scanned(source), set(expected))


class CharsCommand(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)

    def test_the_program_sources_yield_the_window_and_message_texts(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "chars.txt")
            result = self.run_tool("chars", "--sources", os.path.join(PROJECT, "src"), "--out", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(out, encoding="utf-8") as f:
                chars = f.read()
        self.assertTrue(chars.startswith(make_ui_fonts.PRINTABLE_ASCII))
        for text in ("轮播工坊", "生成并复制代码", "确定取消", "缩略图样式", "："):
            for ch in text:
                self.assertIn(ch, chars, text)

    def test_sources_without_texts_fail_loudly(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "a.cpp"), "w", encoding="utf-8") as f:
                f.write('// 注释\nconst char* s = "ascii";\n')
            out = os.path.join(folder, "chars.txt")
            result = self.run_tool("chars", "--sources", folder, "--out", out)
            self.assertEqual(result.returncode, 1)
            self.assertIn("no characters outside ASCII", result.stderr)
            self.assertFalse(os.path.exists(out))

    def test_an_unchanged_set_leaves_the_file_alone(self):
        # The fonts are cut again only when the file changes.
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "a.cpp")
            out = os.path.join(folder, "chars.txt")
            with open(source, "w", encoding="utf-8") as f:
                f.write('auto s = "中文";\n')
            self.assertEqual(self.run_tool("chars", "--sources", folder, "--out", out).returncode, 0)
            os.utime(out, (1000000000, 1000000000))
            with open(source, "a", encoding="utf-8") as f:
                f.write('auto t = "文中"; // 新注释\n')
            self.assertEqual(self.run_tool("chars", "--sources", folder, "--out", out).returncode, 0)
            self.assertEqual(os.stat(out).st_mtime, 1000000000)
            with open(source, "a", encoding="utf-8") as f:
                f.write('auto u = "新";\n')
            self.assertEqual(self.run_tool("chars", "--sources", folder, "--out", out).returncode, 0)
            self.assertNotEqual(os.stat(out).st_mtime, 1000000000)
            with open(out, encoding="utf-8") as f:
                self.assertIn("新", f.read())


if __name__ == "__main__":
    unittest.main()
