#!/usr/bin/env python3
"""Fails when one type name is defined at namespace scope in two headers under src/.

Two definitions of one name with different layouts in one program break the one-definition rule silently: the
linker keeps one inline function or vtable and the other half of the program reads the wrong layout. A type that
only one file needs belongs in that file's unnamed namespace or gets a name of its own.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADER_SUFFIXES = {".h", ".hpp"}

COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                             re.S)
TYPE_HEAD = re.compile(r'\b(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)')
ALIAS = re.compile(r'\busing\s+([A-Za-z_]\w*)\s*=')
NAMESPACE_OPEN = re.compile(r'(?:\bnamespace(?:\s+[\w:]+)?|\bextern\s+"C")\s*$')


def strip_comments_and_texts(source: str) -> str:
    # Keep newlines so that positions map back to line numbers; a string becomes "" and a comment a space.
    def blank(m: re.Match) -> str:
        text = m.group(0)
        if text.startswith("//") or text.startswith("/*"):
            return " " + "\n" * text.count("\n")
        return '""' + "\n" * text.count("\n")
    without = COMMENT_OR_TEXT.sub(blank, source)
    # Preprocessor lines hold no definitions but may hold stray braces and keywords.
    return re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', "", without, flags=re.M)


def strip_template_heads(code: str) -> str:
    # "template <class T>" names a parameter, not a type; blank the angle brackets, keeping newlines.
    out = []
    i = 0
    for m in re.finditer(r'\btemplate\s*<', code):
        if m.start() < i:
            continue
        out.append(code[i:m.start()])
        depth = 0
        j = m.end() - 1
        while j < len(code):
            if code[j] == "<":
                depth += 1
            elif code[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        out.append("\n" * code.count("\n", m.start(), j + 1))
        i = j + 1
    out.append(code[i:])
    return "".join(out)


def namespace_scope_types(code: str):
    """Yields (qualified name, offset) for each type defined where only namespaces enclose it."""
    stack = []  # per open brace: the namespace name it opens, or None for any other brace
    start = 0  # where the current statement at this level began
    i = 0
    while i < len(code):
        c = code[i]
        if c == "{":
            head = code[start:i]
            at_namespace_scope = all(s is not None for s in stack)
            opened = None
            if at_namespace_scope:
                ns = NAMESPACE_OPEN.search(head)
                if ns:
                    words = ns.group(0).split()
                    opened = words[1] if len(words) > 1 and words[0] == "namespace" else ""
                else:
                    yield from definitions_in(head, stack, start, brace=True)
            stack.append(opened)
            start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            start = i + 1
        elif c == ";":
            if all(s is not None for s in stack):
                yield from definitions_in(code[start:i], stack, start, brace=False)
            start = i + 1
        i += 1


def definitions_in(head: str, stack, offset: int, brace: bool):
    scope = "::".join(s for s in stack if s)
    prefix = scope + "::" if scope else ""
    if brace:
        # "struct X {", "struct X : Base {", "enum class X : uint8_t {"; a function returning "struct X" has a "(".
        m = TYPE_HEAD.search(head)
        if m and "(" not in head[:m.start()] and "=" not in head[:m.start()]:
            yield prefix + m.group(1), offset + m.start(1)
    else:
        m = ALIAS.search(head)
        if m and "(" not in head[:m.start()]:
            yield prefix + m.group(1), offset + m.start(1)


def main() -> int:
    seen = {}
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in HEADER_SUFFIXES or not path.is_file():
            continue
        code = strip_template_heads(strip_comments_and_texts(path.read_text(encoding="utf-8", errors="replace")))
        for name, offset in namespace_scope_types(code):
            line = code.count("\n", 0, offset) + 1
            seen.setdefault(name, []).append(f"{path.relative_to(ROOT)}:{line}")
    twice = {name: places for name, places in seen.items() if len({p.rsplit(":", 1)[0] for p in places}) > 1}
    for name, places in sorted(twice.items()):
        print(f"type {name} is defined in more than one header: {', '.join(places)}", file=sys.stderr)
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main())
