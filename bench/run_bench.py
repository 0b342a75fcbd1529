#!/usr/bin/env python3
"""Whole-run benchmark of tovek against the transfer-only baseline and dd.

For every generated schedule file, each round runs, in a rotating order:
  tovek              driven by redirected input (the search word, its
                     case-swapped form as replacement, Y), so the file matches
                     as often on every run as on the first;
  baseline           transfer_baseline: one pread and one pwrite per record,
                     then fsync;
  dd bs=rec          dd if=F of=F bs=<record length> conv=notrunc,fsync;
  dd bs=1M           dd if=F of=F bs=1M conv=notrunc,fsync;
and on the dense files also
  tovek 2-byte       the same search letter replaced by two letters: the
                     editor's general search loop at its busiest, since a
                     one-byte replacement of a one-byte search text is a plain
                     byte substitution there.
Every tovek run must report the number of replacements the generator
counted. Then: medians and ratios, the growth with the record count, the peak
resident memory of tovek (getrusage through bench/peak_memory, in runs of
their own), the in-record replace microbenchmarks, and a verdict on each
target.

Usage: run_bench.py --build BUILD_DIR [--runs N] [--quick]
Exit status 1 when a target is missed.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

LENGTHS = (210, 430)
COUNTS = (1000, 8192, 32767)
DENSITIES = ("none", "one", "dense")
SEARCH_WORDS = {"none": "monday", "one": "monday", "dense": "q"}
COUNT_CODES = {1000: "1K", 8192: "8K", 32767: "32K"}

# Targets.
MAX_ONE_VS_BASELINE = 1.15
MAX_ONE_VS_DD = 1.20
MAX_DENSE_VS_BASELINE = 1.50
GROWTH_EXPECTED = 32767 / 8192
GROWTH_TOLERANCE = 0.15
MAX_RSS_KIB = 4096
MEMORY_RUNS = 9
# Two pages: room for the longer name and environment on the stack, far too
# little for anything that grows with the file (32,767 records).
RSS_SAME_KIB = 8


def file_name(length, count, density):
    # 8.3 names in upper case, as an operator would type them.
    return f"{density[0].upper()}{length}_{COUNT_CODES[count]}.SCH"


def swapped_case(word):
    return word.upper() if word.islower() else word.lower()


def timed_run(argv, cwd, stdin_path=None, stdout_path=None):
    """Runs argv to its end; returns its wall-clock seconds."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        proc = subprocess.run(argv, cwd=cwd, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
    finally:
        if stdin_path:
            stdin.close()
        if stdout_path:
            stdout.close()
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} exited {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    return elapsed


def reported_count(output_path):
    """The number on tovek's count line, or None."""
    with open(output_path, "rb") as f:
        text = f.read().decode("latin-1")
    for line in text.split("\r\n"):
        if line.endswith("strings were replaced."):
            return int(line.split()[0])
    return None


class Command:
    def __init__(self, label, argv, reply_path=None, expected=None):
        self.label = label
        self.argv = argv
        self.reply_path = reply_path  # standard input, for tovek
        self.expected = expected  # the count tovek must report
        self.seconds = []

    def median_ms(self):
        return statistics.median(self.seconds) * 1000.0


class Bench:
    def __init__(self, build, runs, scratch):
        self.build = os.path.abspath(build)
        self.runs = runs
        self.scratch = scratch
        self.tovek = os.path.join(self.build, "tovek")
        self.generator = os.path.join(self.build, "bench", "schedule_generator")
        self.baseline = os.path.join(self.build, "bench", "transfer_baseline")
        self.micro = os.path.join(self.build, "bench", "replace_in_record_bench")
        self.peak_memory = os.path.join(self.build, "bench", "peak_memory")
        self.failures = []
        self.lines = []  # the markdown summary

    def say(self, text=""):
        print(text, flush=True)

    def check(self, ok, what):
        verdict = "PASS" if ok else "FAIL"
        if not ok:
            self.failures.append(what)
        self.say(f"  [{verdict}] {what}")
        self.lines.append(f"| {what} | {verdict} |")

    def require_tools(self):
        for path in (self.tovek, self.generator, self.baseline, self.micro, self.peak_memory):
            if not os.access(path, os.X_OK):
                sys.exit(f"run_bench: {path} is missing; build with -DTOVEK_BUILD_BENCH=ON first")
        if shutil.which("dd") is None:
            sys.exit("run_bench: dd is missing (Debian package coreutils)")

    def reply_file(self, name, tag, search, replacement):
        path = os.path.join(self.scratch, f"{name}.{tag}.in")
        with open(path, "wb") as f:
            f.write(f"{name}\r{search}\r{replacement}\rY".encode())
        return path

    def prepare(self, length, count, density):
        """Generates the file; returns its name and the commands to time on it."""
        name = file_name(length, count, density)
        path = os.path.join(self.scratch, name)
        out = subprocess.run([self.generator, path, str(length), str(count), density],
                             check=True, capture_output=True, text=True)
        expected = int(out.stdout.strip())
        word = SEARCH_WORDS[density]
        commands = [
            Command("tovek", [self.tovek], self.reply_file(name, "same", word, swapped_case(word)), expected),
            Command("baseline", [self.baseline, path]),
            Command("dd bs=rec", ["dd", f"if={path}", f"of={path}", f"bs={length}", "conv=notrunc,fsync",
                                  "status=none"]),
            Command("dd bs=1M", ["dd", f"if={path}", f"of={path}", "bs=1M", "conv=notrunc,fsync", "status=none"]),
        ]
        if density == "dense":
            # Every letter matches and each replacement covers the next one too.
            two = swapped_case(word) * 2
            commands.append(Command("tovek 2-byte", [self.tovek], self.reply_file(name, "two", word, two),
                                    (count - 1) * ((length + 1) // 2)))
        return name, commands

    def run_tovek(self, command, name, output_path):
        seconds = timed_run(command.argv, self.scratch, command.reply_path, output_path)
        self.check_count(command, name, output_path)
        return seconds

    @staticmethod
    def check_count(command, name, output_path):
        got = reported_count(output_path)
        if got != command.expected:
            raise RuntimeError(f"{command.label} on {name} reported {got} replacements, expected {command.expected}")

    def measure_file(self, length, count, density):
        name, commands = self.prepare(length, count, density)
        output_path = os.path.join(self.scratch, name + ".out")
        # Round 0 is not timed: it settles the page cache and the binaries.
        for rnd in range(self.runs + 1):
            shift = rnd % len(commands)
            for command in commands[shift:] + commands[:shift]:
                if command.expected is None:
                    seconds = timed_run(command.argv, self.scratch)
                else:
                    seconds = self.run_tovek(command, name, output_path)
                if rnd > 0:
                    command.seconds.append(seconds)
        if os.path.getsize(os.path.join(self.scratch, name)) != length * count:
            raise RuntimeError(f"{name} changed size")
        return {c.label: c for c in commands}

    def peak_rss_kib(self, length, count, density, fixed_layout, pick=max):
        """The peak RSS of tovek in KiB over a few runs of its own, the largest by default."""
        name, commands = self.prepare(length, count, density)
        tovek = commands[0]
        output_path = os.path.join(self.scratch, name + ".out")
        launcher = [self.peak_memory] + (["--fixed-layout"] if fixed_layout else [])
        peaks = []
        for _ in range(MEMORY_RUNS):
            with open(tovek.reply_path, "rb") as stdin, open(output_path, "wb") as stdout:
                run = subprocess.run(launcher + tovek.argv, cwd=self.scratch, stdin=stdin, stdout=stdout,
                                     stderr=subprocess.PIPE, text=True, check=True)
            self.check_count(tovek, name, output_path)
            peaks.append(int(run.stderr.split("peak_rss_kib")[-1]))
        return pick(peaks)

    def run_micro(self, quick):
        self.say("In-record replace, one call per record (Google Benchmark, median of 5 repetitions):")
        out = subprocess.run([self.micro, "--benchmark_format=json", "--benchmark_repetitions=5",
                              "--benchmark_report_aggregates_only=true",
                              f"--benchmark_min_time={0.05 if quick else 0.3}"],
                             check=True, capture_output=True, text=True)
        report = json.loads(out.stdout)
        self.lines += ["| Microbenchmark | ns per record | ns per byte | matches per record |",
                       "| --- | --- | --- | --- |"]
        for b in report["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"].replace("BM_ReplaceInRecord/", "")
            if b.get("error_occurred"):
                self.check(False, f"microbenchmark {name}: {b.get('error_message')}")
                continue
            length = int(name.split("/")[0])
            ns = b["cpu_time"] if b["time_unit"] == "ns" else b["cpu_time"] * 1000.0
            matches = int(b.get("matches", 0))
            self.say(f"  {name:<10} {ns:9.1f} ns/record  {ns / length:6.3f} ns/byte  {matches:4d} matches")
            self.lines.append(f"| {name} | {ns:.1f} | {ns / length:.3f} | {matches} |")
        self.say()

    def run_whole(self, lengths, counts, densities):
        self.say(f"Whole runs: medians of {self.runs} runs of each command, the commands interleaved.")
        self.say(f"{'file':<14}{'records':>8}{'tovek ms':>10}{'base ms':>10}{'dd rec':>9}{'dd 1M':>8}"
                 f"{'/base':>8}{'/dd rec':>9}{'2-byte ms':>11}{'/base':>7}")
        self.lines += ["", "| File | Records | tovek ms | baseline ms | dd bs=rec ms | dd bs=1M ms | tovek/baseline "
                       "| tovek/dd bs=rec | tovek 2-byte ms | 2-byte/baseline |",
                       "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"]
        table = {}
        for length in lengths:
            for density in densities:
                for count in counts:
                    r = self.measure_file(length, count, density)
                    table[(length, density, count)] = r
                    t, b, d, m = (r[k].median_ms() for k in ("tovek", "baseline", "dd bs=rec", "dd bs=1M"))
                    two = r["tovek 2-byte"].median_ms() if "tovek 2-byte" in r else None
                    two_text = f"{two:>11.1f}{two / b:>7.3f}" if two else ""
                    self.say(f"{file_name(length, count, density):<14}{count:>8}{t:>10.1f}{b:>10.1f}{d:>9.1f}"
                             f"{m:>8.1f}{t / b:>8.3f}{t / d:>9.3f}{two_text}")
                    two_cells = f"{two:.1f} | {two / b:.3f}" if two else " | "
                    self.lines.append(f"| {length} {density} | {count} | {t:.1f} | {b:.1f} | {d:.1f} | {m:.1f} "
                                      f"| {t / b:.3f} | {t / d:.3f} | {two_cells} |")
        return table

    def report_targets(self, table, lengths, counts, densities):
        self.lines += ["", "| Target | Verdict |", "| --- | --- |"]
        self.say()
        self.say("Targets:")
        if 430 in lengths and 32767 in counts:
            if "one" in densities:
                r = table[(430, "one", 32767)]
                t, b, d = (r[k].median_ms() for k in ("tovek", "baseline", "dd bs=rec"))
                self.check(t / b <= MAX_ONE_VS_BASELINE,
                           f"430 x 32,767, one per record: tovek/baseline {t / b:.3f} <= {MAX_ONE_VS_BASELINE}")
                self.check(t / d <= MAX_ONE_VS_DD,
                           f"430 x 32,767, one per record: tovek/dd bs=430 {t / d:.3f} <= {MAX_ONE_VS_DD}")
            if "dense" in densities:
                r = table[(430, "dense", 32767)]
                b = r["baseline"].median_ms()
                for label in ("tovek", "tovek 2-byte"):
                    t = r[label].median_ms()
                    self.check(t / b <= MAX_DENSE_VS_BASELINE,
                               f"430 x 32,767, dense: {label}/baseline {t / b:.3f} <= {MAX_DENSE_VS_BASELINE}")
        if 8192 in counts and 32767 in counts:
            low, high = GROWTH_EXPECTED * (1 - GROWTH_TOLERANCE), GROWTH_EXPECTED * (1 + GROWTH_TOLERANCE)
            for length in lengths:
                for density in densities:
                    series = [table[(length, density, c)] for c in counts]
                    t = [s["tovek"].median_ms() for s in series]
                    b = [s["baseline"].median_ms() for s in series]
                    steps = ", ".join(f"{counts[i]:,} to {counts[i + 1]:,}: {t[i + 1] / t[i]:.2f}x "
                                      f"(baseline {b[i + 1] / b[i]:.2f}x)" for i in range(len(counts) - 1))
                    growth = t[-1] / t[-2]
                    self.check(low <= growth <= high,
                               f"{length} {density} growth {steps}; 32,767 vs 8,192 in [{low:.2f}, {high:.2f}]")
        small = self.peak_rss_kib(210, 1000, "one", fixed_layout=False)
        big = self.peak_rss_kib(430, 32767, "one", fixed_layout=False)
        self.check(small < MAX_RSS_KIB and big < MAX_RSS_KIB,
                   f"peak RSS of tovek, largest of {MEMORY_RUNS} runs: 210 x 1,000 {small} KiB, "
                   f"430 x 32,767 {big} KiB, both < {MAX_RSS_KIB} KiB")
        # Where shared libraries land moves the figure by some 100 KiB from run
        # to run, whatever the file; with the layout fixed it moves only with
        # what the program itself does.
        # Single runs have shown 128 KiB more for a file just written, and not
        # in the runs after it: the program's own text pages count, and how
        # many the kernel maps at a fault depends on the page cache. The
        # medians are compared.
        small = self.peak_rss_kib(210, 1000, "one", fixed_layout=True, pick=statistics.median)
        big = self.peak_rss_kib(430, 32767, "one", fixed_layout=True, pick=statistics.median)
        self.check(abs(big - small) <= RSS_SAME_KIB,
                   f"peak RSS the same for the smallest and the largest file, address layout fixed, "
                   f"median of {MEMORY_RUNS} runs: {small:g} KiB and {big:g} KiB (at most {RSS_SAME_KIB} KiB apart)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory configured with -DTOVEK_BUILD_BENCH=ON")
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each command on each file (default 21)")
    parser.add_argument("--quick", action="store_true", help="3 runs; 430-byte records; the two large counts")
    args = parser.parse_args()

    runs = 3 if args.quick else args.runs
    lengths = (430,) if args.quick else LENGTHS
    counts = (8192, 32767) if args.quick else COUNTS
    scratch = os.path.join(os.path.abspath(args.build), "bench-scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)

    bench = Bench(args.build, runs, scratch)
    bench.require_tools()
    bench.run_micro(args.quick)
    table = bench.run_whole(lengths, counts, DENSITIES)
    bench.report_targets(table, lengths, counts, DENSITIES)
    shutil.rmtree(scratch, ignore_errors=True)

    summary = os.path.join(os.path.abspath(args.build), "bench-results.md")
    with open(summary, "w") as f:
        f.write("\n".join(bench.lines) + "\n")
    bench.say()
    bench.say(f"Tables for the README: {summary}")
    if bench.failures:
        bench.say(f"{len(bench.failures)} target(s) missed.")
        return 1
    bench.say("Every target holds.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
