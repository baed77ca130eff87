#!/usr/bin/env python3
"""Edits the language file langs/English.ini without fighting its encoding.

The file is UTF-16LE with a byte-order mark and CRLF line ends, which git keeps
as binary. This tool reads and writes it in that form and keeps its layout:
sections in order, entries in order, comment lines where they stand.

  tools/lang-add.py SECTION KEY VALUE       add one key (or change it with --force)
  tools/lang-add.py --batch FRAGMENT.ini    add every key of a UTF-8 ini fragment
  tools/lang-add.py --show                  print the file as UTF-8
  tools/lang-add.py --check                 report duplicate keys and unreadable values
  tools/lang-add.py --resolve               after a conflicted merge: merge the three
                                            versions git holds key by key, then
                                            `git add langs/English.ini`

Rules of the language reader that a value must respect: it ends at the first
';' (quotes do not protect it in language files), it is trimmed at both ends,
and it is one line: write line breaks as \\n or [br], tabs in menus as [tab].
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_FILE = os.path.join(ROOT, "langs", "English.ini")
REL_PATH = "langs/English.ini"
KEY_RE = re.compile(r"^\$?[A-Za-z0-9_.\-]+$")  # "$KEY": skin values (section SKIN)


class IniDoc:
    """Ordered sections of ordered lines; an entry line is (key, value), any
    other line is kept as its text."""

    def __init__(self):
        self.preamble = []      # lines before the first section
        self.sections = []      # [name, [line, ...]]

    @staticmethod
    def parse(text):
        doc = IniDoc()
        current = None
        for raw in text.replace("\r", "").split("\n"):
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1].strip()
                current = doc.find_section(name)
                if current is None:
                    current = [name, []]
                    doc.sections.append(current)
                continue
            target = current[1] if current is not None else doc.preamble
            if not line:
                continue
            if line.startswith(";") or "=" not in line:
                target.append(line)
                continue
            key, value = line.split("=", 1)
            key = key.strip()
            value = value.split(";", 1)[0].strip()
            target.append((key, value))
        return doc

    def find_section(self, name):
        for sec in self.sections:
            if sec[0].lower() == name.lower():
                return sec
        return None

    def get(self, section, key):
        sec = self.find_section(section)
        if sec is None:
            return None
        for line in sec[1]:
            if isinstance(line, tuple) and line[0].lower() == key.lower():
                return line[1]
        return None

    def set(self, section, key, value):
        sec = self.find_section(section)
        if sec is None:
            sec = [section, []]
            self.sections.append(sec)
        for i, line in enumerate(sec[1]):
            if isinstance(line, tuple) and line[0].lower() == key.lower():
                sec[1][i] = (key, value)
                return
        sec[1].append((key, value))

    def remove(self, section, key):
        sec = self.find_section(section)
        if sec is None:
            return
        sec[1] = [l for l in sec[1] if not (isinstance(l, tuple) and l[0].lower() == key.lower())]

    def entries(self):
        for name, lines in self.sections:
            for line in lines:
                if isinstance(line, tuple):
                    yield name, line[0], line[1]

    def render(self):
        out = []
        for line in self.preamble:
            out.append(line)
        if self.preamble:
            out.append("")
        for name, lines in self.sections:
            out.append("[%s]" % name)
            for line in lines:
                out.append("%s = %s" % line if isinstance(line, tuple) else line)
            out.append("")
        return "\r\n".join(out) + ("\r\n" if out else "")


def read_bytes_as_text(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("utf-8")


def load(path):
    if not os.path.exists(path):
        return IniDoc()
    with open(path, "rb") as f:
        return IniDoc.parse(read_bytes_as_text(f.read()))


def save(doc, path):
    data = b"\xff\xfe" + doc.render().encode("utf-16-le")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def value_problem(value):
    if ";" in value:
        return "holds ';' (a language value ends at its first ';')"
    if "\n" in value or "\r" in value:
        return "holds a line break (write \\n or [br])"
    if value != value.strip():
        return "begins or ends with white space (the reader trims it)"
    return None


def add(doc, section, key, value, force):
    if not KEY_RE.match(key):
        sys.exit("lang-add: bad key %r" % key)
    if not section or "]" in section:
        sys.exit("lang-add: bad section %r" % section)
    problem = value_problem(value)
    if problem:
        sys.exit("lang-add: value of %s/%s %s" % (section, key, problem))
    old = doc.get(section, key)
    if old is not None and old != value and not force:
        sys.exit("lang-add: %s/%s already holds %r (use --force to change it)" % (section, key, old))
    doc.set(section, key, value)


def git_stage(stage, rel):
    r = subprocess.run(["git", "-C", ROOT, "show", ":%d:%s" % (stage, rel)],
                       capture_output=True)
    if r.returncode != 0:
        return None
    return IniDoc.parse(read_bytes_as_text(r.stdout))


def resolve(path, rel):
    base, ours, theirs = git_stage(1, rel), git_stage(2, rel), git_stage(3, rel)
    if ours is None or theirs is None:
        sys.exit("lang-add: %s is not in a conflicted merge" % rel)
    base = base or IniDoc()
    conflicts = 0
    # every key theirs added or changed comes over; a key both sides changed
    # differently stays ours and is reported
    for section, key, value in theirs.entries():
        b, o = base.get(section, key), ours.get(section, key)
        if b == value:
            continue
        if o is not None and o != b and o != value:
            print("lang-add: conflict %s/%s: ours %r, theirs %r (kept ours)" % (section, key, o, value))
            conflicts += 1
            continue
        ours.set(section, key, value)
    # keys theirs removed go, unless ours changed them
    for section, key, value in base.entries():
        if theirs.get(section, key) is None and ours.get(section, key) == value:
            ours.remove(section, key)
    save(ours, path)
    print("lang-add: merged %s%s" % (rel, "" if not conflicts else " with %d conflict(s)" % conflicts))
    return 1 if conflicts else 0


def check(doc):
    bad = 0
    for name, lines in doc.sections:
        seen = set()
        for line in lines:
            if not isinstance(line, tuple):
                continue
            k = line[0].lower()
            if k in seen:
                print("duplicate key %s/%s" % (name, line[0]))
                bad += 1
            seen.add(k)
        for line in lines:
            if isinstance(line, str) and not line.startswith(";"):
                print("line without '=' in %s: %s" % (name, line))
                bad += 1
    names = [s[0].lower() for s in doc.sections]
    for n in set(names):
        if names.count(n) > 1:
            print("duplicate section %s" % n)
            bad += 1
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--file", default=DEFAULT_FILE)
    ap.add_argument("--force", action="store_true", help="change a key that already has another value")
    ap.add_argument("--batch", metavar="FRAGMENT", help="UTF-8 ini text whose keys are added")
    ap.add_argument("--show", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--resolve", action="store_true")
    ap.add_argument("args", nargs="*", help="SECTION KEY VALUE")
    a = ap.parse_args()

    if a.resolve:
        rel = os.path.relpath(os.path.abspath(a.file), ROOT).replace(os.sep, "/")
        return resolve(a.file, rel)
    doc = load(a.file)
    if a.show:
        sys.stdout.write(doc.render().replace("\r\n", "\n"))
        return 0
    if a.check:
        return check(doc)
    if a.batch:
        with open(a.batch, "rb") as f:
            frag = IniDoc.parse(read_bytes_as_text(f.read()))
        for section, key, value in frag.entries():
            add(doc, section, key, value, a.force)
    elif len(a.args) == 3:
        add(doc, a.args[0], a.args[1], a.args[2], a.force)
    else:
        ap.error("give SECTION KEY VALUE, --batch, --show, --check or --resolve")
    save(doc, a.file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
