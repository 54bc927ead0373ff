#!/usr/bin/env python3
"""Makes quorvile.html: the page, its script, the menu and the module in one file.

The menu comes from the desktop program's own table (kMenuTable in
app/menu.cpp), so the page shows the same entries in the same order with the
same texts; a command the page does not know stops the build. The module must
import nothing: the page instantiates it with an empty import object.

    make_page.py --module quorvile.wasm --menu app/menu.cpp --page page.html
                 --script page.js --output quorvile.html
    make_page.py --imports quorvile.wasm    (prints the module's imports)
"""
import argparse
import base64
import json
import re
import sys

# What each command of the menu table does in the page.
COMMANDS = {
    "Save": "save",
    "ChangeBackground": "background",
    "ChangeDrawing": "drawing",
    "ShowPath": "path",
    "Quit": "quit",
}

ENTRY = re.compile(
    r'\{\s*(?P<kind>k\w+)\s*'
    r'(?:,\s*"(?P<text>(?:[^"\\]|\\.)*)")?\s*'
    r'(?:,\s*(?P<id>-?\d+))?\s*'
    r'(?:,\s*(?P<command>\w+))?\s*'
    r'(?:,\s*(?P<arg>-?\d+))?\s*\}')


def fail(message):
    sys.exit(f"make_page.py: {message}")


def menu_table(source):
    """The entries of kMenuTable as the page's nested menu: a list of titles."""
    table = re.search(r'kMenuTable\[\]\s*=\s*\{(.*?)\n\};', source, re.S)
    if not table:
        fail("no kMenuTable in the menu source")
    body = re.sub(r'//[^\n]*', '', table.group(1))
    titles = []
    stack = []
    for m in ENTRY.finditer(body):
        kind, text = m["kind"], m["text"]
        if kind == "kTitle":
            titles.append({"text": text, "items": []})
            stack = [titles[-1]["items"]]
            continue
        if not stack:
            fail(f"{kind} before the first title")
        if kind == "kItem":
            command = COMMANDS.get(m["command"])
            if command is None:
                fail(f'the page has no command for "{text}" ({m["command"]})')
            item = {"text": text, "id": int(m["id"]), "command": command}
            if command == "path":
                item["path"] = int(m["arg"])
            stack[-1].append(item)
        elif kind == "kSeparator":
            stack[-1].append({"separator": True})
        elif kind == "kBeginSubmenu":
            submenu = {"text": text, "items": []}
            stack[-1].append(submenu)
            stack.append(submenu["items"])
        elif kind == "kEndSubmenu":
            if len(stack) < 2:
                fail("kEndSubmenu without its kBeginSubmenu")
            stack.pop()
        else:
            fail(f"unknown entry kind {kind}")
    if not titles or len(stack) != 1:
        fail("the menu table has no title or an open submenu")
    return titles


def leb128(data, i):
    value = shift = 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def wasm_imports_and_exports(module):
    """The module's imports ("module.name") and export names."""
    if module[:8] != b"\0asm\1\0\0\0":
        fail("not a WebAssembly module")
    imports, exports = [], []
    i = 8
    while i < len(module):
        section = module[i]
        size, i = leb128(module, i + 1)
        body, i = module[i:i + size], i + size
        if section not in (2, 7):
            continue
        count, j = leb128(body, 0)
        for _ in range(count):
            names = []
            for _ in range(1 if section == 7 else 2):
                length, j = leb128(body, j)
                names.append(body[j:j + length].decode())
                j += length
            kind = body[j]
            j += 1
            if section == 7:
                _, j = leb128(body, j)
                exports.append(names[0])
                continue
            imports.append(".".join(names))
            if kind in (0, 2, 3):  # function, memory limits, global: skip the rest
                if kind == 0:
                    _, j = leb128(body, j)
                elif kind == 2:
                    flags, j = leb128(body, j + 0)
                    _, j = leb128(body, j)
                    if flags & 1:
                        _, j = leb128(body, j)
                else:
                    j += 2
            else:  # table: element type and limits
                flags, j = leb128(body, j + 1)
                _, j = leb128(body, j)
                if flags & 1:
                    _, j = leb128(body, j)
    return imports, exports


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=False)
    parser.add_argument("--menu")
    parser.add_argument("--page")
    parser.add_argument("--script")
    parser.add_argument("--output")
    parser.add_argument("--imports", metavar="MODULE")
    args = parser.parse_args()

    if args.imports:
        with open(args.imports, "rb") as f:
            imports, _ = wasm_imports_and_exports(f.read())
        print("\n".join(imports))
        return

    with open(args.module, "rb") as f:
        module = f.read()
    imports, exports = wasm_imports_and_exports(module)
    if imports:
        fail(f"the module imports {', '.join(imports)}; it must import nothing")
    with open(args.menu, encoding="utf-8") as f:
        menu = menu_table(f.read())
    with open(args.script, encoding="utf-8") as f:
        script = f.read()
    with open(args.page, encoding="utf-8") as f:
        page = f.read()

    for name in re.findall(r"core\.(quorvile_\w+)", script):
        if name not in exports:
            fail(f"the script calls {name}, which the module does not export")
    # JSON with "<" escaped cannot end the script element.
    menu_json = json.dumps(menu, ensure_ascii=True).replace("<", "\\u003c")
    script = script.replace("@MENU_TABLE@", menu_json)
    script = script.replace("@MODULE@", base64.b64encode(module).decode())
    if "@PAGE_SCRIPT@" not in page or "</script" in script:
        fail("the page has no place for its script, or the script ends early")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page.replace("@PAGE_SCRIPT@", script))


if __name__ == "__main__":
    main()
