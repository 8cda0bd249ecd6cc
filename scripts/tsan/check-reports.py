#!/usr/bin/env python3
"""Reads the ThreadSanitizer logs of a run (report.<pid> files in the folder
given) and sorts the reports:

- data races with the program's own code (a frame whose file lies under
  app/ or tests/ of this checkout) in BOTH stacks, the current access and the
  previous one: listed, and the check fails;
- data races with the program's code on one side only, the other side being
  inside Qt, GLib or system libraries (or not restored): listed, counted;
- reports with no frame of the program at all, and other kinds of reports
  (thread leaks, lock order, ...): counted, listed by their summary line.

Also sums the suppressions matched (from TSan's own "Matched" lines).
Exit status: 1 when a race with the program on both sides was found,
0 otherwise (2 when the folder holds no log at all is not an error: a clean
run writes none).
"""

import collections
import os
import re
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROJECT = tuple(os.path.join(ROOT, d) + os.sep for d in ("app", "tests"))

FRAME_LOC = re.compile(r"^\s+#\d+\s+(?P<func>.+?)\s+(?P<file>\S+?):(?P<line>\d+)(?::\d+)?\s+\((?P<module>[^)]*)\)\s*$")
FRAME_MODULE = re.compile(r"^\s+#\d+\s+(?P<func>.+?)\s+\((?P<module>[^)]*)\)\s*$")
HEADER = re.compile(r"^WARNING: ThreadSanitizer: (?P<kind>.+?) \(pid=\d+\)")
MATCHED = re.compile(r"^\s*(?P<count>\d+)\s+(?P<type>\S+):(?P<pattern>.+)$")


class Frame:
    def __init__(self, line):
        self.func = self.file = self.module = ""
        self.line = 0
        m = FRAME_LOC.match(line)
        if m:
            self.func, self.file, self.line, self.module = m["func"], m["file"], int(m["line"]), m["module"]
        else:
            m = FRAME_MODULE.match(line)
            if m:
                self.func, self.module = m["func"], m["module"]

    @property
    def project(self):
        return os.path.isabs(self.file) and os.path.realpath(self.file).startswith(PROJECT)

    def __str__(self):
        if self.file:
            return "%s %s:%d" % (self.func, os.path.relpath(self.file, ROOT) if self.project else self.file, self.line)
        return "%s (%s)" % (self.func, os.path.basename(self.module.rsplit("+0x", 1)[0]))


class Report:
    def __init__(self, kind, lines):
        self.kind = kind
        self.lines = lines
        self.stacks = []  # (title, [Frame]) in order
        title, frames = None, None
        for line in lines[1:]:
            if re.match(r"^\s+#\d+ ", line):
                if frames is not None:
                    frames.append(Frame(line))
                continue
            if frames is not None:
                self.stacks.append((title, frames))
                frames = None
            stripped = line.strip()
            if stripped.endswith(":") and not stripped.startswith("SUMMARY"):
                title, frames = stripped, []
        if frames is not None:
            self.stacks.append((title, frames))
        self.summary = next((l.strip() for l in lines if l.startswith("SUMMARY:")), kind)

    def access_stacks(self):
        """The current and the previous access of a race (or the first two stacks)."""
        accesses = [s for s in self.stacks if re.match(r"^(Previous )?(atomic )?(Read|Write)", s[0] or "", re.I)]
        return accesses[:2]

    @staticmethod
    def first_project(frames):
        return next((f for f in frames if f.project), None)

    def signature(self):
        parts = []
        for _, frames in self.access_stacks():
            f = self.first_project(frames) or (frames[0] if frames else None)
            parts.append(str(f) if f else "?")
        return " | ".join(parts) if parts else self.summary


def read_reports(folder):
    reports, matched = [], collections.Counter()
    for name in sorted(os.listdir(folder)):
        if not name.startswith("report"):
            continue
        with open(os.path.join(folder, name), errors="replace") as log:
            block, in_matched = None, False
            for line in log:
                line = line.rstrip("\n")
                if line.startswith("=================="):
                    if block:
                        reports.append(Report(block[0], block[1]))
                    block = None
                    continue
                m = HEADER.match(line)
                if m:
                    block = (m["kind"], [line])
                    continue
                if block is not None:
                    block[1].append(line)
                    continue
                if line.startswith("ThreadSanitizer: Matched"):
                    in_matched = True
                    continue
                if in_matched:
                    m = MATCHED.match(line)
                    if m:
                        matched["%s:%s" % (m["type"], m["pattern"].strip())] += int(m["count"])
                    else:
                        in_matched = False
            if block:
                reports.append(Report(block[0], block[1]))
    return reports, matched


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-tsan", "tsan")
    if not os.path.isdir(folder):
        print("tsan: no log folder %s" % folder)
        return 2
    reports, matched = read_reports(folder)

    both, one, none, other = (collections.OrderedDict() for _ in range(4))
    samples = {}
    for r in reports:
        sig = r.signature()
        if r.kind.startswith(("data race", "heap-use-after-free")):
            sides = r.access_stacks()
            with_project = sum(1 for _, frames in sides if Report.first_project(frames))
            target = both if len(sides) == 2 and with_project == 2 else one if with_project else none
        else:
            target, sig = other, "%s: %s" % (r.kind, sig)
        target[sig] = target.get(sig, 0) + 1
        samples.setdefault(sig, r)

    def show(title, table, detail=False):
        print("%s: %d report(s), %d distinct" % (title, sum(table.values()), len(table)))
        for sig, count in table.items():
            print("  %4d x %s" % (count, sig))
            if detail:
                for stack_title, frames in samples[sig].access_stacks():
                    print("         %s" % stack_title)
                    for f in frames[:8]:
                        print("           %s" % f)

    show("races with the program on both sides", both, detail=True)
    show("races with the program on one side only (other side in Qt/GLib/system or not restored)", one)
    show("races inside libraries only", none)
    show("other reports", other)
    print("suppressed: %d report(s)" % sum(matched.values()))
    for pattern, count in matched.most_common():
        print("  %4d x %s" % (count, pattern))
    if both:
        print("tsan: FAILED, %d race(s) with the program on both sides" % len(both))
        return 1
    print("tsan: no race with the program on both sides")
    return 0


if __name__ == "__main__":
    sys.exit(main())
