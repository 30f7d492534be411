#!/usr/bin/env python3
"""The house rules of src/, read from the includes and a few names, so that what HACKING says of
the layout cannot drift unseen. The folders say what a file is:

- the game's rules (src/data, src/display, src/shell, src/play) take no backend (the seam
  platform/backend.h, anything of platform/backends/, the pacer of the real clock), no SDL or
  page header, nothing of the tools and nothing of what sits on top of them at src/'s top
  (the tape runner, the state dump, the programs);
- src/platform takes nothing of the game or of src/'s top, and its services (every folder of
  it but backends/) take no backend: only the seam;
- nothing outside platform/backends/ (and the seam's stand-in before any backend) reads a
  clock, sleeps or ends the program with exit();
- every header src/ includes is one of src/'s own: no arrow leads from src/ into tools/;
- the folders of src/ include one another without a circle, and so do the files of src/shell.

Each rule is then seen to fail on a violation planted in a small tree of its own, and to pass
on that tree without it, so that a rule that no longer catches anything is a failure too.

Prints each broken rule with the file and line, then "N passed, N failed" (one a rule, one a
planted violation).
Usage: python3 tests/layout_test.py [TOP]
"""
import os
import re
import sys
import tempfile

RULE_FOLDERS = ("data", "display", "shell", "play")
BACKENDS = "platform/backends/"
# Headers outside platform/backends/ that only backends, their runner and the programs take:
# the seam and the pacing of the real clock.
BACKEND_ONLY = ("platform/backend.h", "platform/time/pacer.h")
# The seam's own file, whose stand-in before any backend ends the program.
SEAM = "platform/backend.cpp"
FOREIGN_SYSTEM = re.compile(r"^(SDL|emscripten|X11/)")
CLOCK = re.compile(
    r"#\s*include\s*<(chrono|ctime|time\.h|sys/time\.h|thread)>"
    r"|\b(SDL_GetTicks\w*|SDL_GetPerformanceCounter|SDL_Delay|emscripten_get_now|"
    r"emscripten_sleep|clock_gettime|gettimeofday|nanosleep|usleep|sleep_for|sleep_until)\b"
    r"|\bstd::(time|clock)\s*\(")
EXIT = re.compile(r"\b(exit|_exit|_Exit|quick_exit|emscripten_force_exit)\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

GAME_RULES = "the game's rules take no backend, SDL, page or tool header, nor src/'s top"
PLATFORM_ALONE = "src/platform takes nothing of the game or of src/'s top"
SERVICES = "src/platform's services take no backend but the seam"
CLOCK_RULE = "nothing but the backends reads a clock or sleeps"
EXIT_RULE = "nothing but the backends calls exit()"
OWN_HEADERS = "src/ includes only its own headers (nothing of tools/)"
FOLDER_CIRCLE = "src/'s folders include one another without a circle"
SHELL_CIRCLE = "src/shell's files include one another without a circle"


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



def read_tree(src):
    files = {}
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    files[os.path.relpath(path, src).replace(os.sep, "/")] = f.read()
    return files


def check(top):
    """Every rule over TOP's src/: a list of (rule, [broken lines])."""
    src = os.path.join(top, "src")
    files = read_tree(src)

    def resolve(rel, header):
        """The file of src/ a quoted include names (the includer's folder first), or None."""
        for candidate in (os.path.join(os.path.dirname(rel), header), header):
            candidate = os.path.normpath(candidate).replace(os.sep, "/")
            if candidate in files:
                return candidate
        return None

    includes = {}  # file -> [(line, kind, header, the file of src/ it names or None)]
    for rel, text in files.items():
        found = []
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if m:
                kind, header = m.group(1), m.group(2)
                found.append((number, kind, header, resolve(rel, header) if kind == '"' else None))
        includes[rel] = found

    def top_level(rel):
        return "/" not in rel

    def backend(rel):
        return rel.startswith(BACKENDS) or rel in BACKEND_ONLY

    rules = []
    game, platform, services = [], [], []
    for rel, found in includes.items():
        where = rel.split("/")[0]
        for number, kind, header, target in found:
            at = f"src/{rel}:{number}: includes {header}"
            if kind == "<":
                if where in RULE_FOLDERS and FOREIGN_SYSTEM.match(header):
                    game.append(f"src/{rel}:{number}: includes <{header}>")
                continue
            if where in RULE_FOLDERS and (target is None or top_level(target) or backend(target)):
                # An include of no file of src/ counts here when it names one of tools/ (the
                # rule of src/'s own headers below names every such include).
                if target is not None or os.path.isfile(os.path.join(top, "tools", header)):
                    game.append(at)
            if where == "platform" and target is not None and not target.startswith("platform/"):
                platform.append(at)
            if (where == "platform" and not rel.startswith(BACKENDS) and target is not None
                    and target.startswith(BACKENDS)):
                services.append(at)
    rules.append((GAME_RULES, game))
    rules.append((PLATFORM_ALONE, platform))
    rules.append((SERVICES, services))

    clock_broken, exit_broken = [], []
    for rel, text in files.items():
        if rel.startswith(BACKENDS) or rel == SEAM:
            continue
        code = without_comments_and_strings(text)
        for number, line in enumerate(code.splitlines(), 1):
            if CLOCK.search(line):
                clock_broken.append(f"src/{rel}:{number}: {line.strip()}")
            if EXIT.search(line):
                exit_broken.append(f"src/{rel}:{number}: {line.strip()}")
    rules.append((CLOCK_RULE, clock_broken))
    rules.append((EXIT_RULE, exit_broken))

    broken = []
    for rel, found in includes.items():
        for number, kind, header, target in found:
            if kind == '"' and target is None:
                in_tools = os.path.isfile(os.path.join(top, "tools", header))
                where = "tools/" if in_tools else "nowhere"
                broken.append(f"src/{rel}:{number}: includes {header}, found in {where}")
    rules.append((OWN_HEADERS, broken))

    def module(rel):
        return os.path.splitext(rel)[0]

    def folder(rel):
        return rel.split("/")[0] if "/" in rel else module(rel)

    folder_edges, shell_edges = {}, {}
    for rel, found in includes.items():
        for _, _, _, target in found:
            if target is None:
                continue
            a, b = folder(rel), folder(target)
            if a != b:
                folder_edges.setdefault(a, set()).add(b)
            if a == b == "shell" and module(rel) != module(target):
                shell_edges.setdefault(module(rel), set()).add(module(target))
    rules.append((FOLDER_CIRCLE, [" <-> ".join(group) for group in circles(folder_edges)]))
    rules.append((SHELL_CIRCLE, [" <-> ".join(group) for group in circles(shell_edges)]))
    return rules


# A small tree that keeps every rule, with what the rules allow: a backend reading a clock and
# its own headers, the seam's exit(), the programs on top, exit( and a clock in comments and
# strings, the game taking the services.
CLEAN_TREE = {
    "src/platform/backend.h": "#pragma once\n",
    "src/platform/backend.cpp": '#include "platform/backend.h"\n#include <cstdlib>\n'
                                "void End(int code) { std::exit(code); }\n",
    "src/platform/time/clock.h": '#pragma once\n#include "platform/backend.h"\n',
    "src/platform/time/pacer.h": "#pragma once\n#include <cstdint>\n",
    "src/platform/screen/screen.h": "#pragma once\n",
    "src/platform/backends/headless_backend.h": '#pragma once\n#include "platform/backend.h"\n',
    "src/platform/backends/window/sdl_backend.cpp":
        '#include <SDL.h>\n#include <chrono>\n#include "platform/time/pacer.h"\n'
        '#include "platform/backends/headless_backend.h"\n'
        "void Wait() { SDL_Delay(1); }\n",
    "src/data/game_state.h": '#pragma once\n#include "platform/screen/screen.h"\n',
    "src/display/cells.cpp": '#include "data/game_state.h"\n'
                             "// exit(1) here, or a sleep_for(), is only words\n"
                             'const char* said = "exit(1) usleep(1)";\n',
    "src/shell/startup.h": "#pragma once\n",
    "src/shell/level_sequence.cpp": '#include "shell/startup.h"\n#include "display/cells.h"\n',
    "src/display/cells.h": "#pragma once\n",
    "src/play/frame_loop.cpp": '#include "platform/time/clock.h"\n#include "shell/startup.h"\n',
    "src/tape_run.h": '#pragma once\n#include "platform/backends/headless_backend.h"\n'
                      '#include "shell/startup.h"\n',
    "src/main.cpp": '#include "tape_run.h"\nint main() { return 0; }\n',
    "tools/check/solve.h": "#pragma once\n",
}

# (what is planted, file, its text (added to the clean tree's file of that name, or a new
# file), the rules it breaks: an arrow from the platform back into the game closes a circle
# too)
PLANTED = [
    ("a play file includes the tape runner", "src/play/frame_loop.cpp",
     '#include "tape_run.h"\n', [GAME_RULES]),
    ("a shell file includes a backend", "src/shell/startup.h",
     '#include "platform/backends/headless_backend.h"\n', [GAME_RULES]),
    ("a display file includes the seam", "src/display/cells.cpp",
     '#include "platform/backend.h"\n', [GAME_RULES]),
    ("a data file includes the pacer", "src/data/game_state.h",
     '#include "platform/time/pacer.h"\n', [GAME_RULES]),
    ("a play file includes SDL", "src/play/frame_loop.cpp", "#include <SDL.h>\n", [GAME_RULES]),
    ("a service includes the game", "src/platform/screen/screen.h",
     '#include "data/game_state.h"\n', [PLATFORM_ALONE, FOLDER_CIRCLE]),
    ("a backend includes the tape runner", "src/platform/backends/headless_backend.h",
     '#include "tape_run.h"\n', [PLATFORM_ALONE, FOLDER_CIRCLE]),
    ("a service includes a backend", "src/platform/time/clock.h",
     '#include "platform/backends/headless_backend.h"\n', [SERVICES]),
    ("a service reads the clock", "src/platform/screen/screen.cpp",
     "#include <chrono>\n", [CLOCK_RULE]),
    ("a game file sleeps", "src/play/frame_loop.cpp", "void Nap() { usleep(10); }\n",
     [CLOCK_RULE]),
    ("a game file calls exit()", "src/shell/level_sequence.cpp",
     "void Quit() { exit(2); }\n", [EXIT_RULE]),
    ("a src/ file includes a tool's header", "src/tape_run.h",
     '#include "check/solve.h"\n', [OWN_HEADERS]),
    ("two folders include each other", "src/data/game_state.h",
     '#include "display/cells.h"\n', [FOLDER_CIRCLE]),
    ("two files of src/shell include each other", "src/shell/startup.h",
     '#include "shell/level_sequence.h"\n', [SHELL_CIRCLE]),
]
PLANTED_FILES = {"src/shell/level_sequence.h": '#pragma once\n#include "shell/startup.h"\n'}


def plant(folder, tree):
    for rel, text in tree.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def failing(rules):
    return sorted(name for name, broken in rules if broken)


def self_test():
    """Each rule on the clean tree and on each planted violation: a list of (name, [faults])."""
    results = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = os.path.join(scratch, "clean")
        plant(clean, {**CLEAN_TREE, **PLANTED_FILES})
        broken = [f"{name}: {line}" for name, lines in check(clean) for line in lines]
        results.append(("the checker passes a small tree that keeps every rule", broken))
        caught = set()
        for number, (what, rel, text, expected) in enumerate(PLANTED):
            tree = {**CLEAN_TREE, **PLANTED_FILES}
            tree[rel] = tree.get(rel, "") + text
            folder = os.path.join(scratch, str(number))
            plant(folder, tree)
            found = failing(check(folder))
            faults = []
            if found != sorted(expected):
                faults.append(f"expected {expected} to fail, got {found}")
            if not faults:
                caught.update(expected)
            results.append((f"the checker catches: {what}", faults))
        never = [name for name, _ in check(clean) if name not in caught]
        results.append(("every rule is seen to fail on a planted violation",
                        [f"never failed: {name}" for name in never]))
    return results


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    passed = failed = 0
    for name, broken in check(top) + self_test():
        if broken:
            failed += 1
            print(f"FAIL: {name}")
            for line in broken:
                print(f"  {line}")
        else:
            passed += 1
            print(f"PASS: {name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
