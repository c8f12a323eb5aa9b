#!/usr/bin/env python3
"""Sorts each target's sources into unity batches whose file-scope names differ.

Usage: unity_groups.py <sources file> <groups file> <batch size>
       unity_groups.py --names <source>...

The sources file has a line "<target>\\t<folder>\\t<source>" for each C++ source
of each unity target (absolute paths, in the target's order); the groups file
gets "<target>\\t<source>\\t<group>" for each. cmake/TQUnity.cmake runs it at
configure time. A batch is one translation unit, so what a source declares at
file scope (in an anonymous namespace, `static`, a namespace-scope `const`
variable, a type defined in the .cpp file, a macro it does not #undef) is seen
by the sources after it. Two sources that declare the same such name are
therefore never put in one batch: first fit, in the target's order, at most
<batch size> sources a batch. A source that two targets of one folder share
gets a batch of its own (a source's batch is a property of the folder).

The names are found by a small scanner of the C++ text, not a compiler: it
errs on the side of finding too many (any name at file scope, whatever its
namespace), which costs only a smaller batch. "--names" prints what it finds
in the given sources.
"""
import collections
import re
import sys

_TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?s:.*?)\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?\d(?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>::|->|\.\.\.|<<=|>>=|<=>|<<|&&|\|\||[-+*/%&|^!=<>]=|\+\+|--|\#\#|[][(){};,:<>=~!?.+\-*/%&|^\#])
    """, re.X | re.S)

_CLASS_KEYS = {"class", "struct", "union"}
_SKIP_LEADING = {"static", "inline", "constexpr", "constinit", "const", "volatile", "thread_local", "extern",
                 "mutable", "typename", "unsigned", "signed", "consteval"}


def _preprocess(text):
    """The text without its preprocessor lines, and the macros it defines and does not #undef."""
    text = text.replace("\\\r\n", " ").replace("\\\n", " ")
    defined, undefined, kept = [], set(), []
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*(\w+)\s*(\w*)", line)
        if m:
            if m.group(1) == "define" and m.group(2):
                defined.append(m.group(2))
            elif m.group(1) == "undef" and m.group(2):
                undefined.add(m.group(2))
            kept.append("")
        else:
            kept.append(line)
    return "\n".join(kept), [d for d in defined if d not in undefined]


def _tokens(text):
    pos, out = 0, []
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            pos += 1  # a stray character (an unterminated literal, say): skip it
            continue
        pos = m.end()
        kind = m.lastgroup
        if kind in ("ws", "comment"):
            continue
        if kind in ("raw", "string", "char", "number"):
            out.append("\"")  # a literal: its text does not matter
        elif kind == "delim":
            out.append("\"")
        else:
            out.append(m.group(kind))
    return out


def _skip_template(stmt):
    """The statement without a leading template<...> and attributes."""
    i = 0
    while i < len(stmt):
        if stmt[i] == "template" and i + 1 < len(stmt) and stmt[i + 1] == "<":
            depth, i = 0, i + 1
            while i < len(stmt):
                depth += {"<": 1, ">": -1}.get(stmt[i], 0)
                if stmt[i] == ">>":
                    depth -= 2
                i += 1
                if depth <= 0:
                    break
        elif stmt[i] in ("__attribute__", "__declspec", "alignas") and i + 1 < len(stmt) and stmt[i + 1] == "(":
            depth, i = 0, i + 1
            while i < len(stmt):
                depth += {"(": 1, ")": -1}.get(stmt[i], 0)
                i += 1
                if depth <= 0:
                    break
        elif stmt[i] == "[" and i + 1 < len(stmt) and stmt[i + 1] == "[":
            while i < len(stmt) and not (stmt[i] == "]" and i + 1 < len(stmt) and stmt[i + 1] == "]"):
                i += 1
            i += 2
        else:
            break
    return stmt[i:]


def _outer(stmt):
    """The tokens of a statement outside its parentheses and braces."""
    out, depth = [], 0
    for tok in stmt:
        if tok in ("(", "{", "["):
            depth += 1
        elif tok in (")", "}", "]"):
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(tok)
    return out


def _declared(stmt):
    """The name a file-scope statement declares (None if none)."""
    stmt = _skip_template(stmt)
    if not stmt:
        return None
    head = stmt[0]
    if head in ("using",):
        if len(stmt) > 2 and stmt[1] != "namespace" and stmt[2] == "=":
            # Declaring an alias of the same type again is allowed: the type
            # is part of the name.
            return stmt[1] + "=" + "".join(stmt[3:])
        if len(stmt) > 2 and stmt[1] != "namespace" and stmt[-2] == "::":
            # A using-declaration, using a::b::Name: repeating it is allowed.
            return stmt[-1] + "=using " + "".join(stmt[1:])
        return None
    if head in ("static_assert", "namespace", "friend", "asm", "__asm__"):
        return None
    if head == "typedef":
        idents = [t for t in stmt if re.match(r"[A-Za-z_]\w*$", t)]
        return idents[-1] if idents else None
    i = 0
    while i < len(stmt) and stmt[i] in _SKIP_LEADING:
        i += 1
    if i < len(stmt) and (stmt[i] in _CLASS_KEYS or stmt[i] == "enum"):
        j = i + 1
        if stmt[i] == "enum" and j < len(stmt) and stmt[j] in _CLASS_KEYS:
            j += 1
        while j < len(stmt) and stmt[j] in ("alignas", "[", "("):
            j += 1
        if j < len(stmt) and re.match(r"[A-Za-z_]\w*$", stmt[j]):
            if j + 1 < len(stmt) and stmt[j + 1] == "::":
                return None  # a member's definition, Outer::Inner
            if "(" not in stmt[:j]:
                return stmt[j]
        return None  # an unnamed class or enum
    angle = 0
    prev = None
    for k, tok in enumerate(stmt):
        if tok == "<" and prev is not None and re.match(r"[A-Za-z_]\w*$", prev):
            angle += 1
        elif tok == ">" and angle:
            angle -= 1
        elif tok == ">>" and angle:
            angle = max(0, angle - 2)
        elif angle == 0 and tok in ("(", "=", ";", "{", "[", ":"):
            if prev is None:
                return None
            if k >= 2 and stmt[k - 2] == "operator":
                return "operator" + prev
            if prev == "operator":
                return None
            if k >= 2 and stmt[k - 2] == "::":
                return None  # a qualified name: a member or another namespace's
            if k == 1 and re.fullmatch(r"[A-Z][A-Z0-9_]*", prev):
                return None  # a macro's use at file scope: TEST(...), ...
            if re.match(r"[A-Za-z_]\w*$", prev):
                return prev
            return None
        prev = tok
    return None


def names(path):
    """The file-scope names a source declares that would be seen by the next one in its batch."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text, macros = _preprocess(f.read())
    found = set("#" + m for m in macros)
    # The stack of open braces: "anon", "ns", "extern", "enum-local", "enum", "other".
    stack = []
    stmt = []
    paren = 0
    # A statement is "after a body" when a class body or an initializer closed
    # inside it: it goes on to its ';'.
    for tok in _tokens(text):
        top = stack[-1] if stack else "ns"
        if tok == "(":
            paren += 1
            stmt.append(tok)
            continue
        if tok == ")":
            paren = max(0, paren - 1)
            stmt.append(tok)
            continue
        if tok == "{":
            if paren or top not in ("anon", "ns", "extern", "enum-local", "enum"):
                stack.append("other")
                stmt.append(tok)
                continue
            core = _skip_template(stmt)
            if core in (["namespace"], ["inline", "namespace"]):
                stack.append("anon")
            elif core[:1] == ["namespace"] or core[:2] == ["inline", "namespace"]:
                stack.append("ns")
            elif core[:1] == ["extern"] and core[1:] == ["\""]:
                stack.append("extern")
            else:
                local = top == "anon" or top == "enum-local"
                if top in ("anon", "ns", "extern"):
                    lead = [t for t in core if t not in _SKIP_LEADING]
                    is_type = bool(lead) and (lead[0] in _CLASS_KEYS or lead[0] == "enum") and "(" not in core
                    name = _declared(stmt)
                    if name and (local or is_type or (core[:1] == ["static"])):
                        found.add(name)
                    elif name and "=" not in name:
                        found.add("+" + name)  # a function with external linkage
                    unscoped_enum = (bool(lead) and lead[0] == "enum" and (len(lead) < 2 or lead[1] not in _CLASS_KEYS))
                    if unscoped_enum:
                        stack.append("enum-local")
                        stmt.append(tok)
                        continue
                stack.append("other")
                stmt.append(tok)
                continue
            stmt = []
            continue
        if tok == "}":
            popped = stack.pop() if stack else "ns"
            if popped in ("anon", "ns", "extern"):
                stmt = []
            elif stack and stack[-1] == "other" or paren:
                stmt.append(tok)
            else:
                # A body at file scope closed: a class or an initializer goes on
                # to its ';', a function's body ends its statement.
                core = [t for t in _outer(_skip_template(stmt)) if t not in _SKIP_LEADING]
                if core and (core[0] in _CLASS_KEYS or core[0] == "enum" or "=" in core):
                    stmt.append(tok)
                else:
                    stmt = []
            continue
        if top in ("enum-local",) and not paren:
            # An unscoped enum's enumerators belong to the scope around it.
            if re.match(r"[A-Za-z_]\w*$", tok) and (not stmt or stmt[-1] in ("{", ",")):
                found.add(tok)
            stmt.append(tok)
            continue
        if top == "other":
            continue
        if tok == ";" and not paren:
            if stmt and stmt[-1] == "}":
                stmt.append(tok)
            local = top == "anon"
            core = [t for t in _skip_template(stmt) if t not in ("inline",)]
            internal = bool(core) and (core[0] == "static" or (core[0] in ("const", "constexpr") and "(" not in core))
            if stmt[:2] == ["using", "namespace"]:
                used = "".join(stmt[2:])
                if used != "std" and not used.startswith("std::"):
                    found.add("using namespace " + used)
                stmt = []
                continue
            name = _declared(stmt) if stmt else None
            if name and (local or internal):
                found.add(name)
            elif name and top in ("ns", "extern") and "=" not in name:
                found.add("+" + name)  # declared with external linkage
            stmt = []
            continue
        stmt.append(tok)
    return found


def _form(key):
    """(name, form) of a key: form "" for a file-scope name, "=<type>" for an alias, "+" for a name
    with external linkage."""
    if key.startswith("+"):
        return key[1:], "+"
    name, alias, form = key.partition("=")
    return name, alias + form


def _take(taken, mine):
    """Adds a source's names to its batch's: name -> its forms."""
    for key in mine:
        name, form = _form(key)
        taken.setdefault(name, set()).add(form)


def _clash(taken, mine):
    """Whether a source declares a name its batch has: two names with external linkage do not
    clash (the plain build links them), nor the same alias of the same type; all else does."""
    for key in mine:
        name, form = _form(key)
        forms = taken.get(name)
        if not forms:
            continue
        if form == "+" and forms == {"+"}:
            continue
        if form.startswith("=") and forms == {form}:
            continue
        return True
    return False


def plan(sources_file, groups_file, batch):
    by_target = collections.OrderedDict()
    folder_of = {}
    users = collections.Counter()
    for line in open(sources_file, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 3:
            continue
        target, folder, source = parts
        by_target.setdefault(target, []).append(source)
        folder_of[target] = folder
        users[(folder, source)] += 1
    cache = {}
    out = []
    for target, sources in by_target.items():
        groups = []  # (names, count, using-directives)
        for source in sources:
            if users[(folder_of[target], source)] > 1:
                out.append((target, source, "solo_" + re.sub(r"\W", "_", source.rsplit("/", 1)[-1])))
                continue
            if source not in cache:
                try:
                    cache[source] = names(source)
                except OSError:
                    cache[source] = None
            mine = cache[source]
            if mine is None:
                continue  # unreadable (made at build time?): compiled on its own
            # A file-scope using-directive makes a namespace's names seen
            # unqualified in the files after it: only files with the same
            # directives share a batch.
            usings = frozenset(k for k in mine if k.startswith("using namespace "))
            mine = mine - usings
            for index, (taken, count, theirs) in enumerate(groups):
                if count < batch and theirs == usings and not _clash(taken, mine):
                    _take(taken, mine)
                    groups[index] = (taken, count + 1, theirs)
                    break
            else:
                index = len(groups)
                taken = {}
                _take(taken, mine)
                groups.append((taken, 1, usings))
            out.append((target, source, str(index)))
    with open(groups_file, "w", encoding="utf-8") as f:
        for target, source, group in out:
            f.write(f"{target}\t{source}\t{group}\n")


def main(argv):
    if len(argv) >= 2 and argv[1] == "--names":
        for path in argv[2:]:
            print(f"{path}: {' '.join(sorted(names(path)))}")
        return 0
    if len(argv) != 4:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    plan(argv[1], argv[2], max(1, int(argv[3])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
