#!/usr/bin/env python3
"""Rewrites the data arrays of juceaide's BinaryData sources as string literals.

Usage: binary_data_as_strings.py <BinaryData folder>

juceaide writes each resource as a list of decimal numbers, which GCC reads a token at a time: the
two Japanese faces (3.6 MB each) took a minute each to compile on a loaded machine. As string
literals of hexadecimal escapes they compile in about a second, to the same bytes: the last of the
zeros juceaide appends to each array becomes the literal's own terminating zero.
"""

import pathlib
import re
import sys

ARRAY = re.compile(r"=\s*\{([0-9,\s]*)\};")
PIECE = 4096  # bytes per line of the literal


def escaped(data):
    """The bytes as hexadecimal escapes, each byte one (so no escape runs into the next)."""
    return "\\x" + data.hex("x").replace("x", "\\x") if data else ""


def as_string(match):
    data = bytes(map(int, match.group(1).replace("\n", "").replace(" ", "").strip(",").split(",")))
    if data.endswith(b"\0"):
        data = data[:-1]
    lines = ['"' + escaped(data[start:start + PIECE]) + '"' for start in range(0, len(data), PIECE)] or ['""']
    return "=\n" + "\n".join(lines) + ";"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for source in sorted(pathlib.Path(sys.argv[1]).glob("BinaryData*.cpp")):
        text = source.read_text(encoding="utf-8")
        rewritten = ARRAY.sub(as_string, text)
        if rewritten != text:
            source.write_text(rewritten, encoding="utf-8")


if __name__ == "__main__":
    main()
