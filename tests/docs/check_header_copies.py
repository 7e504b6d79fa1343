#!/usr/bin/env python3
"""The hand-kept copies of include/vexa.h agree with it: libVexa's export list, vexactl's
result names, and the Python package's result names, exception classes and argument types.
Every difference is printed with the file it is in; the exit code is 1 when there is one.

usage: check_header_copies.py <tree> [name=path ...]
  names: header, exports, result_names, errors, lib (a path replaces that file of the tree)
"""
import ast
import re
import sys
from pathlib import Path

FILES = {
    "header": "include/vexa.h",
    "exports": "vexa/exports.txt",
    "result_names": "tools/vexactl/result_names.h",
    "errors": "python/vexa/errors.py",
    "lib": "python/vexa/_lib.py",
}

# The ctypes name _lib.py gives each C parameter type of the header.
CTYPES = {
    "int": "_I", "uint16_t": "_U16", "uint32_t": "_U32", "int32_t": "_I32",
    "int*": "_PI", "uint16_t*": "_PU16", "uint32_t*": "_PU32", "int32_t*": "_PI32",
    "const UnitConfig*": "_PCFG", "void*": "c_void_p",
    "uint8_t*": "POINTER(c_uint8)", "const uint8_t*": "POINTER(c_uint8)",
}


def header_facts(text):
    """(result codes {value: name}, prototypes {name: [C parameter types]}) of vexa.h."""
    text = text.replace("\\\n", " ")  # continued lines (a long #define) as one
    codes = {}
    for m in re.finditer(r"^#define\s+(VX_OK|VX_ERR_[A-Z0-9_]+)\s+(\d+)u?\b", text, re.M):
        codes[int(m.group(2))] = m.group(1)
    prototypes = {}
    for m in re.finditer(r"VEXA_API\s+uint32_t\s+(VX_\w+)\s*\(([^)]*)\)\s*;", text):
        params = [] if m.group(2).strip() == "void" else [p.strip() for p in m.group(2).split(",")]
        types = []
        for p in params:
            p = re.sub(r"\s+\w+$", "", p)  # the parameter's name
            types.append(re.sub(r"\s*\*", "*", p))
        prototypes[m.group(1)] = types
    return codes, prototypes


def assigned(tree, name):
    """The value node assigned to `name` at the top of a module."""
    for node in tree.body:
        if isinstance(node, ast.Assign):
            targets = node.targets
        elif isinstance(node, ast.AnnAssign):
            targets = [node.target]
        else:
            continue
        if any(isinstance(t, ast.Name) and t.id == name for t in targets):
            return node.value
    return None


def compare(problems, where, what, expected, found):
    for key in sorted(set(expected) | set(found), key=str):
        if key not in found:
            problems.append("%s: %s %s is missing (the header has %s)" % (where, what, key, expected[key]))
        elif key not in expected:
            problems.append("%s: %s %s is not in the header (it has %s here)" % (where, what, key, found[key]))
        elif expected[key] != found[key]:
            problems.append("%s: %s %s is %s here, the header has %s" % (where, what, key, found[key], expected[key]))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    tree = Path(argv[1])
    paths = {k: tree / v for k, v in FILES.items()}
    for arg in argv[2:]:
        key, _, path = arg.partition("=")
        if key not in paths:
            print("unknown file name %r" % key)
            return 2
        paths[key] = Path(path)

    codes, prototypes = header_facts(paths["header"].read_text())
    problems = []
    if not codes or not prototypes:
        problems.append("%s: no result codes or no exports found" % paths["header"])

    exports = [line.strip() for line in paths["exports"].read_text().splitlines() if line.strip()]
    compare(problems, paths["exports"], "export", {n: "it" for n in prototypes}, {n: "it" for n in exports})

    names = dict(re.findall(r'case\s+(\d+):\s*return\s+"(\w+)";', paths["result_names"].read_text()))
    compare(problems, paths["result_names"], "result code", codes, {int(k): v for k, v in names.items()})

    errors = ast.parse(paths["errors"].read_text())
    python_names = ast.literal_eval(assigned(errors, "NAMES"))
    compare(problems, paths["errors"], "result code", {k: v for k, v in codes.items() if k != 0}, python_names)
    classes = assigned(errors, "_CLASSES")
    class_codes = {ast.literal_eval(k): "a class" for k in classes.keys}
    compare(problems, "%s (_CLASSES)" % paths["errors"], "result code", {k: "a class" for k in codes if k != 0},
            class_codes)

    lib = ast.parse(paths["lib"].read_text())
    table = assigned(lib, "PROTOTYPES")
    found = {ast.literal_eval(k): "(" + ", ".join(ast.unparse(a) for a in v.elts) + ")"
             for k, v in zip(table.keys, table.values)}
    expected = {}
    for name, types in prototypes.items():
        unknown = [t for t in types if t not in CTYPES]
        if unknown:
            problems.append("%s: %s takes %s, which has no ctypes name in this check" % (paths["header"], name, unknown))
        expected[name] = "(" + ", ".join(CTYPES.get(t, "?") for t in types) + ")"
    compare(problems, paths["lib"], "prototype of", expected, found)

    for p in problems:
        print(p)
    if problems:
        return 1
    print("%d exports and %d result codes: every copy agrees with %s" % (len(prototypes), len(codes), paths["header"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
