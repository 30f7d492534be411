#!/usr/bin/env python3
"""The house rules of src/, read from the includes and a few names, so that what HACKING says of
the layout cannot drift unseen:

- the game's rules (src/data, src/display, src/shell, src/play) take no backend, no SDL or page
  header and nothing of the tools or of the tape runner above them;
- nothing outside the backends reads a clock, sleeps or ends the program with exit();
- every header src/ includes is one of src/'s own: no arrow leads from src/ into tools/;
- the folders of src/ include one another without a circle, and so do the files of src/shell.

Prints each broken rule with the file and line, then "N passed, N failed" (one a rule).
Usage: python3 tests/layout_test.py [TOP]
"""
import os
import re
import sys

top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
src = os.path.join(top, "src")

RULE_FOLDERS = ("data", "display", "shell", "play")
# Headers of the platform that only backends, their runner and the programs take: the seam, the
# backends' folder and the pacing of the real clock.
BACKEND_HEADER = re.compile(r"^platform/(backend\.h|backends/.*|time/pacer\.h)$")
FOREIGN_SYSTEM = re.compile(r"^(SDL|emscripten|X11/)")
ABOVE_RULES = ("check/", "art/", "editor/", "replay/")
CLOCK = re.compile(
    r"#\s*include\s*<(chrono|ctime|time\.h|sys/time\.h|thread)>"
    r"|\b(SDL_GetTicks\w*|SDL_GetPerformanceCounter|SDL_Delay|emscripten_get_now|"
    r"emscripten_sleep|clock_gettime|gettimeofday|nanosleep|usleep|sleep_for|sleep_until)\b"
    r"|\bstd::(time|clock)\s*\(")
EXIT = re.compile(r"\b(exit|_exit|_Exit|quick_exit|emscripten_force_exit)\s*\(")
# The backends' own files (the window's with SDL and its X guard, the page's, the headless ones)
# and the seam's, whose stand-in before any backend ends the program.
BACKEND_FILE = re.compile(r"^platform/(backend\.cpp|backends/.*\.cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def without_comments_and_strings(text):
    """The code alone: comments, string and character literals made blanks, lines kept."""
    out, i, n = [], 0, len(text)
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
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


files = {}
for root, _, names in os.walk(src):
    for name in sorted(names):
        if name.endswith((".cpp", ".h")):
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                files[os.path.relpath(path, src).replace(os.sep, "/")] = f.read()

includes = {}  # file -> [(line, kind, header)]
for rel, text in files.items():
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            found.append((number, m.group(1), m.group(2)))
    includes[rel] = found

rules = []


def rule(name, broken):
    rules.append((name, broken))


# The game's rules.
broken = []
for rel, found in includes.items():
    if rel.split("/")[0] not in RULE_FOLDERS:
        continue
    for number, kind, header in found:
        if kind == '"' and (BACKEND_HEADER.match(header) or header.startswith(ABOVE_RULES)):
            broken.append(f"src/{rel}:{number}: includes {header}")
        if kind == "<" and FOREIGN_SYSTEM.match(header):
            broken.append(f"src/{rel}:{number}: includes <{header}>")
rule("the game's rules take no backend, SDL, page or tool header", broken)

# Clocks and exit().
clock_broken, exit_broken = [], []
for rel, text in files.items():
    if BACKEND_FILE.match(rel):
        continue
    code = without_comments_and_strings(text)
    for number, line in enumerate(code.splitlines(), 1):
        if CLOCK.search(line):
            clock_broken.append(f"src/{rel}:{number}: {line.strip()}")
        if EXIT.search(line):
            exit_broken.append(f"src/{rel}:{number}: {line.strip()}")
rule("nothing but the backends reads a clock or sleeps", clock_broken)
rule("nothing but the backends calls exit()", exit_broken)

# Every quoted include is one of src/'s own files.
broken = []
for rel, found in includes.items():
    here = os.path.dirname(rel)
    for number, kind, header in found:
        if kind != '"':
            continue
        if os.path.isfile(os.path.join(src, header)) or os.path.isfile(
                os.path.join(src, here, header)):
            continue
        where = "tools/" if os.path.isfile(os.path.join(top, "tools", header)) else "nowhere"
        broken.append(f"src/{rel}:{number}: includes {header}, found in {where}")
rule("src/ includes only its own headers (nothing of tools/)", broken)


def circles(edges):
    """Every strongly connected set of more than one node, each as a sorted list."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def module(rel):
    return os.path.splitext(rel)[0]


def folder(rel):
    return rel.split("/")[0] if "/" in rel else module(rel)


folder_edges, shell_edges = {}, {}
for rel, found in includes.items():
    for _, kind, header in found:
        if kind != '"' or not os.path.isfile(os.path.join(src, header)):
            continue
        a, b = folder(rel), folder(header)
        if a != b:
            folder_edges.setdefault(a, set()).add(b)
        if a == b == "shell" and module(rel) != module(header):
            shell_edges.setdefault(module(rel), set()).add(module(header))
rule("src/'s folders include one another without a circle",
     [" <-> ".join(group) for group in circles(folder_edges)])
rule("src/shell's files include one another without a circle",
     [" <-> ".join(group) for group in circles(shell_edges)])

passed = failed = 0
for name, broken in rules:
    if broken:
        failed += 1
        print(f"FAIL: {name}")
        for line in broken:
            print(f"  {line}")
    else:
        passed += 1
        print(f"PASS: {name}")
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
