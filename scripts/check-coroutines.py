#!/usr/bin/env python3
"""Finds co_await expressions that GCC 12 compiles wrongly.

GCC 12 destroys some temporaries made inside a co_await expression twice:
one made by a conditional operator (`co_await f(user ? user->id : QString())`),
an aggregate built in braces (`co_await f(Options{name, size})`) and a lambda
with captures (`co_await f([name] { ... })`). The doubly destroyed value drops
one reference too many, and its memory is freed under whoever still holds it:
a crash much later, somewhere else. GCC 12 also mishandles co_await inside a
condition and `co_return co_await`. Each of these is written as a named local
first, then the co_await.

    scripts/check-coroutines.py [ROOT]

Prints each offending statement as FILE:LINE and exits 1 when there is one.
"""
import pathlib
import re
import sys

SOURCE_FOLDERS = ("src", "localbase", "tests", "bench", "fuzz")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
AWAIT = re.compile(r"\bco_await\b")
CONTROL = re.compile(r"\b(?:if|while|switch)\s*\($")
OPENING = {")": "(", "]": "[", "}": "{"}


def blank(match):
    # Keeps line numbers: a comment or literal becomes spaces and its newlines.
    return "".join(c if c == "\n" else " " for c in match.group(0))


def expression_end(code, start):
    """Where the expression starting at `start` ends: at the statement's
    semicolon or at the bracket that closes around it."""
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c == ";" and depth == 0:
            return i
    return len(code)


def statement_start(code, end):
    """Where the statement holding position `end` starts, and whether
    `end` sits inside the parentheses of an if, a while or a switch."""
    depth = 0
    for i in range(end - 1, -1, -1):
        c = code[i]
        if c in ")]}" and not (c == "}" and depth == 0):
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c == "(" and CONTROL.search(code[max(0, i - 16):i + 1]):
                    return i, True
                if c == "{":
                    return i + 1, False
            else:
                depth -= 1
        elif c in ";}" and depth == 0:
            return i + 1, False
    return 0, False


def problems(text):
    code = STRING.sub(blank, COMMENT.sub(blank, text))
    for match in AWAIT.finditer(code):
        end = expression_end(code, match.end())
        start, in_condition = statement_start(code, match.start())
        before = code[start:match.start()]
        awaited = code[match.end():end]
        reason = None
        if in_condition:
            reason = "co_await inside a condition"
        elif re.search(r"\bco_return\s*$", before):
            reason = "co_return co_await"
        elif "?" in before or "?" in awaited:
            reason = "conditional operator in a co_await statement"
        elif "{" in awaited:
            reason = "braces (an aggregate or a lambda) in a co_await expression"
        if reason:
            line = code.count("\n", 0, match.start()) + 1
            yield line, reason, " ".join((before + code[match.start():end]).split())


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = 0
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            for line, reason, statement in problems(path.read_text(encoding="utf-8", errors="replace")):
                print(f"{path.relative_to(root)}:{line}: {reason}: {statement}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
