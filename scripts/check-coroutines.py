#!/usr/bin/env python3
"""Finds co_await expressions that GCC 12 compiles wrongly.

GCC 12 destroys a temporary made by a conditional operator inside a co_await
expression twice: `co_await f(user ? user->id : QString())` drops one
reference too many on the id's text, and the memory is freed under whoever
still holds it (a crash much later, somewhere else). It also mishandles
co_await inside conditions and `co_return co_await`. Such statements are
written as a local first, then the co_await.

    scripts/check-coroutines.py [ROOT]

Prints each offending statement as FILE:LINE and exits 1 when there is one.
"""
import pathlib
import re
import sys

SOURCE_FOLDERS = ("src", "localbase", "tests", "bench", "fuzz")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
# One statement: from the end of the previous one (or a block's start) to its
# semicolon, or to the brace that opens the block of an if or a while.
STATEMENT = re.compile(r"[^;{}]*\bco_await\b[^;{}]*[;{]")
CONDITIONAL = re.compile(r"\?(?![?:])")
CONTROL = re.compile(r"\b(?:if|while|switch)\s*\(")


def awaits_in_condition(statement):
    for control in CONTROL.finditer(statement):
        depth = 0
        for end in range(control.end() - 1, len(statement)):
            depth += {"(": 1, ")": -1}.get(statement[end], 0)
            if depth == 0:
                break
        if re.search(r"\bco_await\b", statement[control.end():end]):
            return True
    return False


def blank(match):
    # Keeps line numbers: a comment or literal becomes spaces and its newlines.
    return "".join(c if c == "\n" else " " for c in match.group(0))


def problems(text):
    code = STRING.sub(blank, COMMENT.sub(blank, text))
    for match in STATEMENT.finditer(code):
        statement = match.group(0)
        reason = None
        if CONDITIONAL.search(statement):
            reason = "conditional operator in a co_await statement"
        elif awaits_in_condition(statement):
            reason = "co_await inside a condition"
        elif re.search(r"\bco_return\s+co_await\b", statement):
            reason = "co_return co_await"
        if reason:
            start = match.start() + len(statement) - len(statement.lstrip())
            yield code.count("\n", 0, start) + 1, reason, " ".join(statement.split())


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
