#!/usr/bin/env python3
"""Reads the ThreadSanitizer logs of a run (report.<pid> files in the folder
given, which lies in the build folder) and sorts the reports:

- data races (and uses after free) whose two accesses, the current one and
  the previous one, were both made by the program's code: the stack reaches
  a frame whose file lies under app/ or tests/ of this checkout without
  passing through a library that is not built with the sanitizer (Qt's
  templates inlined into the program count as the program). Listed with
  their stacks; the check fails;
- races with the program on one side only, the other access made inside
  Qt, GLib or system libraries (or its stack not restored): listed, counted;
- races made inside libraries on both sides, and other kinds of reports
  (thread leaks, lock order, ...): counted, listed by their top frames.

Also sums the suppressions matched (TSan's own "Matched" lines).
Exit status: 1 when a race with the program on both sides was found,
2 when the folder does not exist, 0 otherwise (a clean run writes no log).
"""

import collections
import os
import re
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build-tsan")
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
    def path(self):
        # Relative paths (ccache's base_dir) are relative to the build folder.
        return os.path.realpath(os.path.join(BUILD, self.file)) if self.file else ""

    @property
    def project(self):
        return self.path.startswith(PROJECT)

    @property
    def runtime(self):
        return "libsanitizer" in self.file or "libtsan" in self.module

    @property
    def instrumented(self):
        """Code built with the sanitizer: the program's own modules (headers
        inlined into them included)."""
        return os.path.basename(self.module.rsplit("+0x", 1)[0]) in program_modules()

    def __str__(self):
        if self.file:
            return "%s %s:%d" % (self.func, os.path.relpath(self.path, ROOT) if self.project else self.file, self.line)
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
        """The program's frame that made the access: the first frame of the
        program, reached from the top of the stack (past the sanitizer's
        interceptors) without going through a library that is not built with
        the sanitizer. An access made by Qt's own code (a memmove, a free
        inside libQt6Core, called from the program) is Qt's: its locking is
        invisible, so it does not count as the program's side."""
        for f in frames:
            if f.runtime:
                continue
            if not f.instrumented:
                return None
            if f.project:
                return f
        return None

    def signature(self):
        parts = []
        for _, frames in self.access_stacks():
            f = self.first_project(frames) or next((f for f in frames if not f.runtime), None)
            parts.append(str(f) if f else "?")
        return " | ".join(parts) if parts else self.summary


_modules = None


def program_modules():
    """Names of the executables and shared objects built in the build folder."""
    global _modules
    if _modules is None:
        _modules = set()
        for sub in ("tests", "run", "bin"):
            for dirpath, _, files in os.walk(os.path.join(BUILD, sub)):
                if "CMakeFiles" in dirpath:
                    continue
                for name in files:
                    path = os.path.join(dirpath, name)
                    if name.endswith(".so") or (os.access(path, os.X_OK) and "." not in name):
                        _modules.add(name)
    return _modules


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
    global BUILD
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(BUILD, "tsan")
    # The logs lie in <build folder>/tsan.
    BUILD = os.path.dirname(os.path.realpath(folder.rstrip(os.sep)))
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
