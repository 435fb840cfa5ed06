#!/usr/bin/env python3
"""Extracts the Japanese face of a Noto Sans CJK collection and keeps only what the interface needs.

Usage: extract_japanese_face.py <hb-subset> <collection.ttc> <output.otf>

The collection holds the Japanese, Korean and Chinese faces; the face whose family name is
"Noto Sans CJK JP" is taken and subset by HarfBuzz's hb-subset (in a second; fontTools' subsetter
takes a minute and a half for the same glyphs) to Latin, common symbols, kana, full-width forms and the
characters of JIS X 0213 and code page 932 (the kanji of Japanese use, names included). The result is a quarter of
the collection's size, which keeps the compiled-in data and the build small. The name table (with
the copyright and licence notices) is kept whole. The face keeps the collection's time stamp, so the
same collection always gives the same file (and the compiled-in data stays in the compiler cache).
"""

import subprocess
import sys
import tempfile

from fontTools.ttLib import TTCollection

JAPANESE_FAMILY = "Noto Sans CJK JP"

# Blocks kept whole besides the JIS X 0213 characters.
RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x024F),  # Latin-1 and Latin Extended-A/B
    (0x0300, 0x036F),  # combining marks
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x206F),  # general punctuation
    (0x20A0, 0x20CF),  # currency
    (0x2100, 0x214F),  # letterlike symbols
    (0x2150, 0x218F),  # number forms
    (0x2190, 0x23FF),  # arrows, mathematical operators, technical symbols
    (0x2460, 0x27BF),  # enclosed numbers, box drawing, shapes, symbols, dingbats
    (0x3000, 0x30FF),  # CJK punctuation, hiragana, katakana
    (0x31F0, 0x31FF),  # katakana phonetic extensions
    (0x3200, 0x33FF),  # enclosed CJK letters, compatibility squares
    (0xFF00, 0xFFEF),  # half-width and full-width forms
]


def japanese_characters():
    """Every character of JIS X 0213 planes 1 and 2 (EUC-JIS-2004) and of the Windows code page
    932, whose extensions hold kanji common in names (such as U+9AD9)."""
    characters = set()
    for first in range(0xA1, 0xFF):
        for second in range(0xA1, 0xFF):
            for plane in (b"", b"\x8f"):
                try:
                    text = (plane + bytes([first, second])).decode("euc_jis_2004")
                except UnicodeDecodeError:
                    continue
                characters.update(ord(c) for c in text)
    for first in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for second in range(0x40, 0xFD):
            try:
                characters.update(ord(c) for c in bytes([first, second]).decode("cp932"))
            except UnicodeDecodeError:
                continue
    return characters


def japanese_face_index(collection_path):
    collection = TTCollection(collection_path, lazy=True)
    for index, font in enumerate(collection.fonts):
        if font["name"].getDebugName(1) == JAPANESE_FAMILY:
            return index
    sys.exit(f"no face named {JAPANESE_FAMILY!r} in {collection_path}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    hb_subset, source, target = sys.argv[1:]

    code_points = japanese_characters()
    for first, last in RANGES:
        code_points.update(range(first, last + 1))

    with tempfile.NamedTemporaryFile("w", suffix=".txt") as unicodes:
        unicodes.write(",".join(f"{code_point:X}" for code_point in sorted(code_points)))
        unicodes.flush()
        subprocess.run([hb_subset, f"--font-file={source}", f"--face-index={japanese_face_index(source)}",
                        f"--unicodes-file={unicodes.name}", "--name-IDs=*", "--name-languages=*",
                        "--notdef-outline", "--no-hinting", "--layout-features=kern,palt,vert,vrt2",
                        f"--output-file={target}"], check=True)


if __name__ == "__main__":
    main()
