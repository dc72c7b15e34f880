#!/usr/bin/env python3
"""Functions longer than a limit in the program's own C and C++ sources.

    scripts/long_functions.py [--limit N] [--all] [PATH...]

Counts the lines of every function body defined in .c/.cpp/.h files under
PATH (default: the repository's product folders), from the line of its
opening brace to the line of its closing one, and lists those over the limit
(default 80), longest first, with the count on the last line. Test code
(tests/, testsupport/, fuzz/, bench/) is left out unless --all is given.

It counts braces after removing comments, strings and character literals;
a brace opens a function when it follows a parameter list at namespace
level or directly inside a class body. Lambdas and blocks inside a function
count towards that function.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT = ["platform", "library", "tool", "reports", "sim"]
TEST_PARTS = {"tests", "testsupport", "fuzz", "bench", "build", "demo"}
KEYWORDS_NOT_FUNCTIONS = ("if", "for", "while", "switch", "catch", "return", "sizeof", "decltype")


def strip(text):
    """Comments, strings and character literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    with open(path, encoding="latin-1") as f:
        text = strip(f.read())
    stack = []  # kinds of the open braces: ns, class, fn, block
    head = ""   # text since the last ; { or } at the current level
    line = 1
    start = {}
    found = []
    for c in text:
        if c == "\n":
            line += 1
            head += " "
            continue
        if c == "{":
            h = " ".join(head.split())
            inside = [k for k in stack if k != "ns"]
            if re.search(r"\bnamespace\b[^()]*$", h) or re.search(r'\bextern\s*""$', h):
                kind = "ns"
            elif re.search(r"\b(class|struct|union|enum)\b[^()]*$", h) and not inside:
                kind = "class"
            elif (not inside or inside == ["class"]) and ")" in h and not h.endswith("=") and \
                    not re.match(r"^(%s)\b" % "|".join(KEYWORDS_NOT_FUNCTIONS), h):
                kind = "fn"
                name = re.search(r"([~\w:<>]+)\s*\(", h)
                start[len(stack)] = (line, name.group(1) if name else h[:60])
            else:
                kind = "block"
            stack.append(kind)
            head = ""
        elif c == "}":
            if stack:
                kind = stack.pop()
                if kind == "fn":
                    first, name = start.pop(len(stack))
                    found.append((line - first + 1, name, first))
            head = ""
        elif c == ";":
            head = ""
        else:
            head += c
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--limit", type=int, default=80)
    p.add_argument("--all", action="store_true", help="tests too")
    p.add_argument("paths", nargs="*")
    a = p.parse_args()
    paths = a.paths or [os.path.join(ROOT, d) for d in PRODUCT]
    rows = []
    for top in paths:
        walk = [(os.path.dirname(top), [], [os.path.basename(top)])] if os.path.isfile(top) else os.walk(top)
        for dirpath, dirs, files in walk:
            dirs[:] = sorted(d for d in dirs if a.all or d not in TEST_PARTS)
            for f in sorted(files):
                if f.endswith((".c", ".cpp", ".h")):
                    full = os.path.join(dirpath, f)
                    for length, name, first in functions(full):
                        if length > a.limit:
                            rows.append((length, os.path.relpath(full, ROOT), first, name))
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    for length, rel, first, name in rows:
        print(f"{length:5d}  {rel}:{first}  {name}")
    print(f"{len(rows)} functions over {a.limit} lines")


if __name__ == "__main__":
    sys.exit(main())
