#!/usr/bin/env python3
"""Whole-run benchmark of tovek against the disk's own speed and other editors.

For every generated schedule file, each round runs, in a rotating order (the
files of one record length and density in the same rounds, so that the growth
with the record count is measured under the same conditions):
  tovek              driven by redirected input (the search word, its
                     case-swapped form as replacement, Y), so the file matches
                     as often on every run as on the first;
  dd bs=1M           dd if=F of=F bs=1M conv=notrunc,fsync: the same bytes
                     read and written in place and synced, at the disk's pace;
  perl -pi           perl -pi -e 's/WORD/SWAPPED/gi' on a copy of its own,
                     made afresh before each run and not timed;
  sed -i             sed -i 's/WORD/SWAPPED/gI', likewise;
  per-record loop    bench/transfer_baseline: one pread and one pwrite per
                     record, then fsync, the calls of the walk before it moved
                     whole blocks, kept for comparison;
and on the dense files also
  tovek 2-byte       the same search letter replaced by two letters: the
                     editor's general search loop at its busiest, since a
                     one-byte replacement of a one-byte search text is a plain
                     byte substitution there.
perl and sed neither keep records nor sync; they rewrite the whole file
through a work file. On the dense files they take seconds, so they are timed
in fewer rounds there. Every tovek run must report the number of replacements
the generator counted. Then: medians and ratios, the growth with the record
count, the peak resident memory of tovek (getrusage through
bench/peak_memory, in runs of its own), the in-record replace
microbenchmarks, and a verdict on each target.

Before those tables, the limits: on the largest file (32,767 records of 430
bytes) and on two file systems, a tmpfs (/dev/shm, or one the benchmark
mounts) and the disk the build tree is on, every command interleaved:
  tovek              the dialogue on the file with one match a record, on
                     the file with none, on the dense file and on a file of
                     'a's searched for "aa" (7 million matches); and on the
                     first, for comparison, the program with the C++ runtime
                     linked in;
  tovek -n           the command line's dry run, against rg -c -F -i (the
                     fastest grep) and cat F >/dev/null (reading alone);
  tovek              the command line's real edit of the file with no match,
                     against its dry run (and the dry run again, to show
                     the noise of two runs that make the same calls), and of
                     a file where 1 record in 1,000 matches, against dd;
  dd bs=1M           as above.
Then the start of the program (--version), with the shared C++ runtime and
with the runtime linked in, each against a C++ program that does nothing
linked the same way, and the shared one against a C program that does
nothing, for information; timed by bench/spawn_timer.

--block-sweep times instead, on the largest file, bench/transfer_baseline at
a range of block sizes against dd bs=1M: what each size of block costs.

Usage: run_bench.py --build BUILD_DIR [--runs N] [--quick] [--limits-only] [--block-sweep] [--scratch DIR]
Exit status 1 when a target is missed.
"""

import argparse
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LENGTHS = (210, 430)
COUNTS = (1000, 8192, 32767)
DENSITIES = ("none", "one", "dense")
SEARCH_WORDS = {"none": "monday", "one": "monday", "dense": "q"}
COUNT_CODES = {1000: "1K", 8192: "8K", 32767: "32K"}
# Commands that take seconds a run (perl and sed on the dense files) are timed
# in this share of the rounds, at least 3.
SLOW_SECONDS = 0.5
SLOW_SHARE = 4

# Targets, as ratios of medians measured in the same run.
MAX_ONE_VS_DD = 1.5
MAX_DENSE_VS_DD = 3.0
MAX_VS_PERL = 1.0  # below, not at
GROWTH_TOLERANCE = 0.15  # of dd's own growth from 8,192 to 32,767 records
MAX_RSS_KIB = 4096
MEMORY_RUNS = 15
# Two pages: room for the longer name and environment on the stack, far too
# little for anything that grows with the file (32,767 records).
RSS_SAME_KIB = 8
# The limits, as ratios measured round by round in the same run (the median
# of each round's ratio, so a busy spell of the shared machine that slows
# both commands of a round does not count).
LIMIT_LENGTH, LIMIT_COUNT = 430, 32767
MAX_DIALOGUE_VS_DD = 1.10
MAX_RUNS_VS_DD = 2.5
MAX_DRY_VS_RG = 1.0
MAX_DRY_VS_CAT = 1.2
MAX_EDIT_VS_DRY = 1.0
MIN_SIGN_TEST_P = 0.05
# The same orders in every run of the benchmark.
LIMITS_SEED = 21
# Rounds of the limits for each run of a command elsewhere. The limits
# compare commands of a few milliseconds, and on a shared host the ratio of
# two of them within one round spreads widely: of 400 pairs of cat and
# tovek -n on ext4, the middle four fifths lay between 0.88 and 1.40. The
# median of 21 such ratios then moves by about 0.07 either way from one run
# of the benchmark to the next, as much as the margin of a limit; the median
# of 63 by about 0.04. Each round costs a fraction of a second.
LIMIT_ROUNDS_PER_RUN = 3
MAX_SPARSE_VS_DD = 0.75  # on the disk only: a tmpfs write is a copy in memory
# Of each linkage of the C++ runtime, against a do-nothing C++ program linked
# the same way: the program adds nothing to its runtime's own start.
MAX_START_VS_NOTHING = 1.1
# The rollback journal: a second write of the changed records and four syncs.
MAX_JOURNAL_EVERY_VS_DD_DISK = 2.2
MAX_JOURNAL_EVERY_VS_DD_TMPFS = 2.5
MAX_JOURNAL_SPARSE_VS_DD_DISK = 0.8
JOURNAL_ROUNDS = 15
JOURNAL_SEED = 29
START_RUNS = 400
# Block sizes of the sweep, in bytes; each is rounded down to whole records.
SWEEP_BYTES = (4096, 16384, 32768, 65536, 131072, 262144, 524288, 1048576, 4194304)


def file_name(length, count, density):
    # 8.3 names in upper case, as an operator would type them.
    return f"{density[0].upper()}{length}_{COUNT_CODES[count]}.SCH"


def swapped_case(word):
    return word.upper() if word.islower() else word.lower()


def timed_run(argv, cwd, stdin_path=None, stdout_path=None):
    """Runs argv to its end; returns its wall-clock seconds."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    # perl and sed see the bytes as bytes, never as characters of a locale.
    env = dict(os.environ, LC_ALL="C")
    try:
        start = time.perf_counter()
        proc = subprocess.run(argv, cwd=cwd, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env)
        elapsed = time.perf_counter() - start
    finally:
        if stdin_path:
            stdin.close()
        if stdout_path:
            stdout.close()
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} exited {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    return elapsed


def sign_test_p(slower, rounds):
    """The chance that at least `slower` of `rounds` fair coin tosses come up heads."""
    return sum(math.comb(rounds, k) for k in range(slower, rounds + 1)) / 2 ** rounds


def paired_ratio(first, second):
    """The median over the rounds of first's time over second's in the same round."""
    return statistics.median(a / b for a, b in zip(first.seconds, second.seconds))


def reported_count(output_path):
    """The number on tovek's count line, or None."""
    with open(output_path, "rb") as f:
        text = f.read().decode("latin-1")
    for line in text.split("\r\n"):
        if line.endswith("strings were replaced."):
            return int(line.split()[0])
    return None


def command_line_count(output_path):
    """The number on the command line's line for its one file, or None."""
    with open(output_path, "rb") as f:
        found = re.search(rb": (\d+) strings (?:were|would be) replaced\.", f.read())
    return int(found.group(1)) if found else None


def file_system(path):
    """The type, source and mount point of the file system that holds path."""
    out = subprocess.run(["findmnt", "-n", "-o", "FSTYPE,SOURCE,TARGET", "-T", path], check=True,
                         capture_output=True, text=True).stdout.split()
    return out[0], out[1], out[2]


class Command:
    def __init__(self, label, argv, reply_path=None, expected=None, copy=None, count=reported_count):
        self.label = label
        self.argv = argv
        self.reply_path = reply_path  # standard input, for tovek
        self.expected = expected  # the count tovek must report
        self.count = count  # reads that count from tovek's output
        self.copy = copy  # (source, target): a fresh copy to work on, made before each run
        self.seconds = []
        self.rounds = None  # timed rounds; None for all

    def median_ms(self):
        return statistics.median(self.seconds) * 1000.0


class Bench:
    def __init__(self, build, runs, scratch):
        self.build = os.path.abspath(build)
        self.runs = runs
        self.limit_rounds = LIMIT_ROUNDS_PER_RUN * runs
        self.scratch = scratch
        self.tovek = os.path.join(self.build, "tovek")
        self.generator = os.path.join(self.build, "bench", "schedule_generator")
        self.baseline = os.path.join(self.build, "bench", "transfer_baseline")
        self.micro = os.path.join(self.build, "bench", "replace_in_record_bench")
        self.peak_memory = os.path.join(self.build, "bench", "peak_memory")
        self.spawn_timer = os.path.join(self.build, "bench", "spawn_timer")
        self.do_nothing = os.path.join(self.build, "bench", "do_nothing")
        self.static_tovek = os.path.join(self.build, "bench", "tovek_static_runtime")
        self.shared_tovek = os.path.join(self.build, "bench", "tovek_shared_runtime")
        self.nothing_shared = os.path.join(self.build, "bench", "do_nothing_cxx_shared")
        self.nothing_static = os.path.join(self.build, "bench", "do_nothing_cxx_static")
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
        for path in (self.tovek, self.generator, self.baseline, self.micro, self.peak_memory, self.spawn_timer,
                     self.do_nothing, self.static_tovek, self.shared_tovek, self.nothing_shared,
                     self.nothing_static):
            if not os.access(path, os.X_OK):
                sys.exit(f"run_bench: {path} is missing; build with -DTOVEK_BUILD_BENCH=ON first")
        for tool, package in (("dd", "coreutils"), ("perl", "perl-base"), ("sed", "sed"), ("rg", "ripgrep"),
                              ("findmnt", "util-linux")):
            if shutil.which(tool) is None:
                sys.exit(f"run_bench: {tool} is missing (Debian package {package})")

    def reply_file(self, name, tag, search, replacement):
        path = os.path.join(self.scratch, f"{name}.{tag}.in")
        with open(path, "wb") as f:
            f.write(f"{name}\r{search}\r{replacement}\rY".encode())
        return path

    def generate(self, length, count, density):
        """Generates the file; returns its name, path and the count tovek must report."""
        name = file_name(length, count, density)
        path = os.path.join(self.scratch, name)
        out = subprocess.run([self.generator, path, str(length), str(count), density],
                             check=True, capture_output=True, text=True)
        return name, path, int(out.stdout.strip())

    def prepare(self, length, count, density):
        """Generates the file; returns its name and the commands to time on it."""
        name, path, expected = self.generate(length, count, density)
        word = SEARCH_WORDS[density]
        swapped = swapped_case(word)
        pristine = path + ".orig"
        shutil.copyfile(path, pristine)
        perl_copy, sed_copy = path + ".perl", path + ".sed"
        commands = [
            Command("tovek", [self.tovek], self.reply_file(name, "same", word, swapped), expected),
            Command("dd bs=1M", ["dd", f"if={path}", f"of={path}", "bs=1M", "conv=notrunc,fsync", "status=none"]),
            Command("perl -pi", ["perl", "-pi", "-e", f"s/{word}/{swapped}/gi", perl_copy],
                    copy=(pristine, perl_copy)),
            Command("sed -i", ["sed", "-i", f"s/{word}/{swapped}/gI", sed_copy], copy=(pristine, sed_copy)),
            Command("per-record", [self.baseline, path]),
        ]
        if density == "dense":
            # Every letter matches and each replacement covers the next one too.
            two = swapped * 2
            commands.append(Command("tovek 2-byte", [self.tovek], self.reply_file(name, "two", word, two),
                                    (count - 1) * ((length + 1) // 2)))
        return name, commands

    def run_tovek(self, command, name, output_path):
        seconds = timed_run(command.argv, self.scratch, command.reply_path, output_path)
        self.check_count(command, name, output_path)
        return seconds

    @staticmethod
    def check_count(command, name, output_path):
        got = command.count(output_path)
        if got != command.expected:
            raise RuntimeError(f"{command.label} on {name} reported {got} replacements, expected {command.expected}")

    def run_command(self, command, name, output_path):
        if command.copy:
            shutil.copyfile(*command.copy)
        if command.expected is None:
            return timed_run(command.argv, self.scratch)
        return self.run_tovek(command, name, output_path)

    def measure_series(self, length, counts, density):
        """Times every command on the files of one record length and density,
        all in the same rounds, so that the growth from one count to the next
        is measured under the same conditions for every command."""
        files = []
        for count in counts:
            name, commands = self.prepare(length, count, density)
            files.append((count, name, commands, os.path.join(self.scratch, name + ".out")))
        runs = [(name, command, output) for _, name, commands, output in files for command in commands]
        # Round 0 is not timed: it settles the page cache and the binaries, and
        # shows which commands take seconds.
        for rnd in range(self.runs + 1):
            shift = rnd % len(runs)
            for name, command, output_path in runs[shift:] + runs[:shift]:
                if command.rounds is not None and rnd > command.rounds:
                    continue
                seconds = self.run_command(command, name, output_path)
                if rnd == 0 and seconds > SLOW_SECONDS:
                    command.rounds = max(3, self.runs // SLOW_SHARE)
                if rnd > 0:
                    command.seconds.append(seconds)
        results = {}
        for count, name, commands, _ in files:
            if os.path.getsize(os.path.join(self.scratch, name)) != length * count:
                raise RuntimeError(f"{name} changed size")
            for command in commands:
                if command.copy:
                    os.remove(command.copy[1])
            results[count] = {c.label: c for c in commands}
        return results

    def peak_rss_kib(self, fixed_layout):
        """The peak RSS of tovek in KiB on the smallest and the largest file, one
        list of runs for each, the runs of the two interleaved."""
        runs = []
        for length, count in ((210, 1000), (430, 32767)):
            name, commands = self.prepare(length, count, "one")
            runs.append((name, commands[0], os.path.join(self.scratch, name + ".out"), []))
        launcher = [self.peak_memory] + (["--fixed-layout"] if fixed_layout else [])
        for rnd in range(MEMORY_RUNS):
            for name, tovek, output_path, peaks in runs if rnd % 2 == 0 else reversed(runs):
                with open(tovek.reply_path, "rb") as stdin, open(output_path, "wb") as stdout:
                    run = subprocess.run(launcher + tovek.argv, cwd=self.scratch, stdin=stdin, stdout=stdout,
                                         stderr=subprocess.PIPE, text=True, check=True)
                self.check_count(tovek, name, output_path)
                peaks.append(int(run.stderr.split("peak_rss_kib")[-1]))
        return runs[0][3], runs[1][3]

    def run_micro(self, quick):
        """The search alone: one record a call, and a block of the walk's size a call, by either lanes."""
        self.say("The search alone (Google Benchmark, median of 5 repetitions): one record a call, and a block of "
                 "the walk's size a call (vector lanes, and the portable ones every processor runs):")
        out = subprocess.run([self.micro, "--benchmark_format=json", "--benchmark_repetitions=5",
                              "--benchmark_report_aggregates_only=true",
                              f"--benchmark_min_time={0.05 if quick else 0.3}"],
                             check=True, capture_output=True, text=True)
        report = json.loads(out.stdout)
        self.lines += ["| Microbenchmark | ns per record | GB/s | matches per record |", "| --- | --- | --- | --- |"]
        for b in report["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"].replace("BM_ReplaceIn", "")
            if b.get("error_occurred"):
                self.check(False, f"microbenchmark {name}: {b.get('error_message')}")
                continue
            ns = 1e9 / b["items_per_second"]
            gbs = b["bytes_per_second"] / 1e9
            matches = int(b.get("matches", 0))
            self.say(f"  {name:<28} {ns:9.1f} ns/record  {gbs:6.2f} GB/s  {matches:4d} matches a record")
            self.lines.append(f"| {name} | {ns:.1f} | {gbs:.2f} | {matches} |")
        self.say()

    def run_whole(self, lengths, counts, densities):
        self.say(f"Whole runs: medians of {self.runs} runs of each command ({max(3, self.runs // SLOW_SHARE)} of "
                 f"one that takes over {SLOW_SECONDS} s), the commands interleaved. Ratios are tovek's time "
                 f"over the other's.")
        self.say(f"{'file':<14}{'records':>8}{'tovek':>8}{'dd 1M':>8}{'perl':>8}{'sed':>8}{'per-rec':>8}"
                 f"{'/dd':>7}{'/perl':>7}{'/sed':>7}{'/p-rec':>7}{'2-byte':>8}{'/dd':>7}   (ms)")
        self.lines += ["", "| File | Records | tovek ms | dd bs=1M ms | perl -pi ms | sed -i ms | per-record ms "
                       "| tovek/dd | tovek/perl | tovek/sed | tovek/per-record | tovek 2-byte ms | 2-byte/dd |",
                       "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"]
        table = {}
        for length in lengths:
            for density in densities:
                series = self.measure_series(length, counts, density)
                for count in counts:
                    r = series[count]
                    table[(length, density, count)] = r
                    t, d, p, s, b = (r[k].median_ms() for k in ("tovek", "dd bs=1M", "perl -pi", "sed -i",
                                                               "per-record"))
                    two = r["tovek 2-byte"].median_ms() if "tovek 2-byte" in r else None
                    two_text = f"{two:>8.1f}{two / d:>7.3f}" if two else ""
                    self.say(f"{file_name(length, count, density):<14}{count:>8}{t:>8.1f}{d:>8.1f}{p:>8.1f}"
                             f"{s:>8.1f}{b:>8.1f}{t / d:>7.3f}{t / p:>7.3f}{t / s:>7.3f}{t / b:>7.3f}{two_text}")
                    two_cells = f"{two:.1f} | {two / d:.3f}" if two else " | "
                    self.lines.append(f"| {length} {density} | {count} | {t:.1f} | {d:.1f} | {p:.1f} | {s:.1f} "
                                      f"| {b:.1f} | {t / d:.3f} | {t / p:.3f} | {t / s:.3f} | {t / b:.3f} "
                                      f"| {two_cells} |")
        return table

    def report_targets(self, table, lengths, counts, densities):
        self.lines += ["", "| Target | Verdict |", "| --- | --- |"]
        self.say()
        self.say("Targets:")
        if 430 in lengths and 32767 in counts:
            if "one" in densities:
                r = table[(430, "one", 32767)]
                t, d, p = (r[k].median_ms() for k in ("tovek", "dd bs=1M", "perl -pi"))
                self.check(t / d <= MAX_ONE_VS_DD,
                           f"430 x 32,767, one per record: tovek/dd bs=1M {t / d:.3f} <= {MAX_ONE_VS_DD}")
                self.check(t / p < MAX_VS_PERL,
                           f"430 x 32,767, one per record: tovek/perl -pi {t / p:.3f} < {MAX_VS_PERL}")
            if "dense" in densities:
                r = table[(430, "dense", 32767)]
                d, p = r["dd bs=1M"].median_ms(), r["perl -pi"].median_ms()
                for label in ("tovek", "tovek 2-byte"):
                    t = r[label].median_ms()
                    self.check(t / d <= MAX_DENSE_VS_DD,
                               f"430 x 32,767, dense: {label}/dd bs=1M {t / d:.3f} <= {MAX_DENSE_VS_DD}")
                t = r["tovek"].median_ms()
                self.check(t / p < MAX_VS_PERL, f"430 x 32,767, dense: tovek/perl -pi {t / p:.3f} < {MAX_VS_PERL}")
        if 8192 in counts and 32767 in counts:
            low, high = 1 - GROWTH_TOLERANCE, 1 + GROWTH_TOLERANCE
            for length in lengths:
                for density in densities:
                    small, big = table[(length, density, 8192)], table[(length, density, 32767)]
                    grow = {k: big[k].median_ms() / small[k].median_ms() for k in ("tovek", "dd bs=1M")}
                    # tovek's growth over dd's is the ratio of tovek/dd on the
                    # large file to tovek/dd on the small one. Each ratio is
                    # taken within a round, where the two ran close together,
                    # so a slow spell of the shared disk, which slows both,
                    # does not count as growth of either.
                    relative = paired_ratio(big["tovek"], big["dd bs=1M"]) / paired_ratio(
                        small["tovek"], small["dd bs=1M"])
                    self.check(low <= relative <= high,
                               f"{length} {density}, 8,192 to 32,767 records: tovek grows {grow['tovek']:.2f}x, "
                               f"dd bs=1M {grow['dd bs=1M']:.2f}x (medians); tovek's over dd's, round by round, "
                               f"{relative:.3f} in [{low:.2f}, {high:.2f}]")
        self.report_memory()

    def report_memory(self):
        small, big = (max(peaks) for peaks in self.peak_rss_kib(fixed_layout=False))
        self.check(small < MAX_RSS_KIB and big < MAX_RSS_KIB,
                   f"peak RSS of tovek, largest of {MEMORY_RUNS} runs: 210 x 1,000 {small} KiB, "
                   f"430 x 32,767 {big} KiB, both < {MAX_RSS_KIB} KiB")
        # Where shared libraries land moves the figure by some 100 KiB from run
        # to run, whatever the file; with the layout fixed it moves only with
        # what the program itself does, and with the pages of its own text
        # that the kernel maps around a fault, which depend on the page cache:
        # runs on either file come out 128 KiB apart, one or the other at
        # random. Those can only add to what the program needs, so the
        # smallest figure of each file is compared, over runs of the two
        # interleaved.
        small_runs, big_runs = self.peak_rss_kib(fixed_layout=True)
        small, big = min(small_runs), min(big_runs)
        self.check(abs(big - small) <= RSS_SAME_KIB,
                   f"peak RSS the same for the smallest and the largest file, address layout fixed, "
                   f"smallest of {MEMORY_RUNS} runs: {small} KiB and {big} KiB (at most {RSS_SAME_KIB} KiB apart)")

    def limit_commands(self, directory):
        """Generates the largest file of each kind in directory; returns the commands of the limits on them."""
        paths, expected = {}, {}
        for density in ("one", "none", "dense", "runs", "sparse"):
            name = f"{density.upper()}.SCH"
            paths[density] = os.path.join(directory, name)
            out = subprocess.run([self.generator, paths[density], str(LIMIT_LENGTH), str(LIMIT_COUNT), density],
                                 check=True, capture_output=True, text=True)
            expected[density] = int(out.stdout.strip())

        def reply(density, search, replacement):
            path = os.path.join(directory, f"{density}.in")
            with open(path, "wb") as f:
                f.write(f"{os.path.basename(paths[density])}\r{search}\r{replacement}\rY".encode())
            return path

        def command_line(label, density, *options):
            return Command(label, [self.tovek, *options, "monday", "MONDAY", paths[density]],
                           expected=expected[density], count=command_line_count)

        return [
            Command("dd bs=1M", ["dd", f"if={paths['one']}", f"of={paths['one']}", "bs=1M", "conv=notrunc,fsync",
                                 "status=none"]),
            Command("dialogue one", [self.tovek], reply("one", "monday", "MONDAY"), expected["one"]),
            # For comparison, no target: what the C++ runtime's loading costs.
            Command("one, static rt", [self.static_tovek], reply("one", "monday", "MONDAY"), expected["one"]),
            Command("dialogue none", [self.tovek], reply("none", "monday", "MONDAY"), expected["none"]),
            Command("dialogue dense", [self.tovek], reply("dense", "q", "Q"), expected["dense"]),
            Command("dialogue aa", [self.tovek], reply("runs", "aa", "AA"), expected["runs"]),
            command_line("-n one", "one", "-n"),
            # For comparison, no target: the dry run without the shared
            # runtime's loading.
            Command("-n one, static rt", [self.static_tovek, "-n", "monday", "MONDAY", paths["one"]],
                    expected=expected["one"], count=command_line_count),
            Command("rg -c -F -i", ["rg", "-c", "-F", "-i", "monday", paths["one"]]),
            Command("cat", ["cat", paths["one"]]),
            command_line("edit none", "none"),
            command_line("-n none", "none", "-n"),
            command_line("-n none again", "none", "-n"),
            command_line("edit sparse", "sparse"),
        ]

    def measure_limits(self, directory):
        """Every command of the limits in each round, in an order shuffled anew each round.

        Not rotated: in a rotation each command always follows the same other
        one, and the first run of a program after another program's, or a
        run after another's write-back, is slower by a few percent, which
        would favour one side of a comparison in every round."""
        commands = self.limit_commands(directory)
        output_path = os.path.join(directory, "run.out")
        order = random.Random(LIMITS_SEED)
        for rnd in range(self.limit_rounds + 1):
            for command in order.sample(commands, len(commands)):
                # What is not checked goes to /dev/null: cat's 14 MB written to a
                # file would be timed as well, and its write-back would slow the
                # command after it.
                seconds = timed_run(command.argv, directory, command.reply_path,
                                    output_path if command.expected is not None else None)
                if command.expected is not None:
                    self.check_count(command, os.path.basename(directory), output_path)
                if rnd > 0:
                    command.seconds.append(seconds)
        for path in os.listdir(directory):
            if path.endswith(".SCH") and os.path.getsize(os.path.join(directory, path)) != LIMIT_LENGTH * LIMIT_COUNT:
                raise RuntimeError(f"{path} changed size")
        return {c.label: c for c in commands}

    def report_limits(self, where, results, on_disk):
        """The table of one file system's limits and a verdict on each target."""
        self.say(f"  {'command':<16}{'median':>9}{'least':>9}   (ms)")
        for label, command in results.items():
            self.say(f"  {label:<16}{command.median_ms():>9.2f}{min(command.seconds) * 1000:>9.2f}")
        self.lines += ["", f"Limits on {where}", "", "| Command | median ms | least ms |", "| --- | --- | --- |"]
        self.lines += [f"| {label} | {c.median_ms():.2f} | {min(c.seconds) * 1000:.2f} |"
                       for label, c in results.items()]
        self.lines += ["", "| Target | Verdict |", "| --- | --- |"]

        def ratio(first, second, limit, what):
            r = paired_ratio(results[first], results[second])
            least = min(results[first].seconds) / min(results[second].seconds)
            self.check(r <= limit, f"{where}: {what}: {first} / {second} {r:.3f} (least times {least:.3f}) <= {limit}")

        for density in ("one", "none", "dense"):
            ratio(f"dialogue {density}", "dd bs=1M", MAX_DIALOGUE_VS_DD, "dialogue, largest file")
        ratio("dialogue aa", "dd bs=1M", MAX_RUNS_VS_DD, "dialogue, 'aa' over a file of 'a's")
        self.say(f"  (the dialogue on the file with one a record, with the C++ runtime linked in: "
                 f"{paired_ratio(results['one, static rt'], results['dd bs=1M']):.3f} of dd bs=1M)")
        ratio("-n one", "rg -c -F -i", MAX_DRY_VS_RG, "dry run, one a record")
        ratio("-n one", "cat", MAX_DRY_VS_CAT, "dry run, one a record")
        self.say(f"  (the dry run with the C++ runtime linked in: "
                 f"{paired_ratio(results['-n one, static rt'], results['cat']):.3f} of cat)")
        self.no_dearer("edit none", "-n none", "-n none again", results, where)
        if on_disk:
            ratio("edit sparse", "dd bs=1M", MAX_SPARSE_VS_DD, "command line, 1 record in 1,000 matches")

    def no_dearer(self, first, second, control, results, where):
        """Whether `first`, which makes the very calls `second` makes, costs no more than it.

        Two such runs differ by the machine's noise alone, so a median ratio of
        exactly 1.0 or less would be a coin's toss: `first` must not be slower
        in significantly more rounds than chance gives (a one-sided sign test
        at 5 %). The same ratio of `second` run twice shows the noise."""
        a, b = results[first].seconds, results[second].seconds
        slower = sum(x > y for x, y in zip(a, b))
        chance = sign_test_p(slower, len(a))
        r = paired_ratio(results[first], results[second])
        noise = paired_ratio(results[control], results[second])
        ok = r <= MAX_EDIT_VS_DRY or chance >= MIN_SIGN_TEST_P
        self.check(ok, f"{where}: command line, no match: {first} / {second} {r:.3f}, slower in {slower} of {len(a)} "
                       f"rounds (chance {chance:.3f}, at least {MIN_SIGN_TEST_P} to pass if above {MAX_EDIT_VS_DRY}); "
                       f"the dry run twice: {noise:.3f}")

    def run_limits(self):
        """The limits on a tmpfs and on the build tree's disk, each in a run of its own."""
        self.say(f"Limits: {LIMIT_COUNT:,} records of {LIMIT_LENGTH} bytes, {self.limit_rounds} rounds of every command, "
                 f"interleaved; verdicts on the median of each round's ratio. Load average before: "
                 f"{' '.join(f'{x:.1f}' for x in os.getloadavg())}")
        for where, directory, on_disk in self.limit_places():
            try:
                self.say(f"On {where}:")
                self.report_limits(where, self.measure_limits(directory), on_disk)
            finally:
                shutil.rmtree(directory, ignore_errors=True)
                self.unmount_tmpfs(directory)
        self.say(f"Load average after: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
        self.say()

    def limit_places(self):
        """(description, directory, is the disk) for a tmpfs and for the disk the build tree is on."""
        places = []
        shm = "/dev/shm"
        if os.path.isdir(shm) and file_system(shm)[0] == "tmpfs":
            tmpfs = os.path.join(shm, f"tovek-bench-{os.getpid()}")
            os.makedirs(tmpfs)
        else:
            tmpfs = self.mount_tmpfs()
        if tmpfs:
            kind, source, target = file_system(tmpfs)
            places.append((f"{kind} ({tmpfs}, {source} on {target})", tmpfs, False))
        else:
            self.check(False, "a tmpfs to measure on: /dev/shm is none and one cannot be mounted here")
        disk = os.path.join(self.scratch, "limits")
        os.makedirs(disk)
        kind, source, target = file_system(disk)
        places.append((f"{kind} ({disk}, {source} on {target})", disk, True))
        return places

    def mount_tmpfs(self):
        """A tmpfs of the benchmark's own, mounted in the scratch folder, or None."""
        path = os.path.join(self.scratch, "tmpfs")
        os.makedirs(path)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128m", "tovek-bench", path],
                                 capture_output=True)
        return path if mounted.returncode == 0 else None

    def unmount_tmpfs(self, directory):
        if directory == os.path.join(self.scratch, "tmpfs"):
            subprocess.run(["umount", directory], capture_output=True)

    def run_journal(self):
        """The journaled command-line edit against dd on the same file, on a tmpfs and on the disk."""
        self.say(f"Rollback journal: {LIMIT_COUNT:,} records of {LIMIT_LENGTH} bytes, {JOURNAL_ROUNDS} rounds, "
                 f"interleaved; verdicts on the median of each round's ratio to dd bs=1M on the same file.")
        for where, directory, on_disk in self.limit_places():
            try:
                self.say(f"On {where}:")
                self.report_journal(where, self.measure_journal(directory), on_disk)
            finally:
                shutil.rmtree(directory, ignore_errors=True)
                self.unmount_tmpfs(directory)
        self.say()

    def measure_journal(self, directory):
        """Each round: dd and the edit of every record on one file, the same for a file with one record in
        1,000 changed, and a file without a match with and without the journal. Every edit changes what it
        matches: the replacement swaps the letter case of the last one."""
        paths, expected = {}, {}
        for density in ("one", "sparse", "none"):
            paths[density] = os.path.join(directory, f"J{density.upper()}.SCH")
            out = subprocess.run([self.generator, paths[density], str(LIMIT_LENGTH), str(LIMIT_COUNT), density],
                                 check=True, capture_output=True, text=True)
            expected[density] = int(out.stdout.strip())
        last = {"one": "monday", "sparse": "monday"}

        def edit(density, *options):
            last[density] = swapped_case(last[density])
            return [self.tovek, *options, "monday", last[density], paths[density]]

        runs = {
            "dd every": lambda: ["dd", f"if={paths['one']}", f"of={paths['one']}", "bs=1M", "conv=notrunc,fsync",
                                 "status=none"],
            "edit every": lambda: edit("one"),
            "dd sparse": lambda: ["dd", f"if={paths['sparse']}", f"of={paths['sparse']}", "bs=1M",
                                  "conv=notrunc,fsync", "status=none"],
            "edit sparse": lambda: edit("sparse"),
            "no match": lambda: [self.tovek, "monday", "MONDAY", paths["none"]],
            "no match, --no-journal": lambda: [self.tovek, "--no-journal", "monday", "MONDAY", paths["none"]],
        }
        counts = {"edit every": expected["one"], "edit sparse": expected["sparse"], "no match": 0,
                  "no match, --no-journal": 0}
        seconds = {label: [] for label in runs}
        output_path = os.path.join(directory, "journal.out")
        order = random.Random(JOURNAL_SEED)
        for rnd in range(JOURNAL_ROUNDS + 1):
            for label in order.sample(list(runs), len(runs)):
                took = timed_run(runs[label](), directory, None, output_path if label in counts else None)
                if label in counts and command_line_count(output_path) != counts[label]:
                    raise RuntimeError(f"{label}: not {counts[label]} replacements")
                left = [name for name in os.listdir(directory) if name.endswith(".tovek-journal")]
                if left:
                    raise RuntimeError(f"{label} left a journal: {left}")
                if rnd > 0:
                    seconds[label].append(took)
        return {label: Command(label, [], None) for label in runs}, seconds

    def report_journal(self, where, measured, on_disk):
        """The medians, and a verdict on each line of the journal's cost."""
        commands, seconds = measured
        for label, command in commands.items():
            command.seconds = seconds[label]
            self.say(f"  {label:<24}{command.median_ms():>9.2f} ms")
        self.lines += ["", f"Rollback journal on {where}", "", "| Command | median ms |", "| --- | --- |"]
        self.lines += [f"| {label} | {c.median_ms():.2f} |" for label, c in commands.items()]
        every = paired_ratio(commands["edit every"], commands["dd every"])
        sparse = paired_ratio(commands["edit sparse"], commands["dd sparse"])
        limit = MAX_JOURNAL_EVERY_VS_DD_DISK if on_disk else MAX_JOURNAL_EVERY_VS_DD_TMPFS
        self.check(every <= limit, f"{where}: journaled edit, every record changed: edit / dd bs=1M {every:.3f} "
                                   f"<= {limit}")
        if on_disk:
            self.check(sparse <= MAX_JOURNAL_SPARSE_VS_DD_DISK,
                       f"{where}: journaled edit, one record in 1,000 changed: edit / dd bs=1M {sparse:.3f} <= "
                       f"{MAX_JOURNAL_SPARSE_VS_DD_DISK}")
        else:
            self.say(f"  (one record in 1,000 changed: edit / dd bs=1M {sparse:.3f}; no target on a tmpfs)")
        self.no_dearer("no match", "no match, --no-journal", "no match, --no-journal", dict(commands), where)

    def run_start(self):
        """tovek --version with each linkage of the C++ runtime against a do-nothing C++ program linked the same
        way, and against a do-nothing C program."""
        commands = (("do-nothing C program", [self.do_nothing]),
                    ("do-nothing C++ program, shared runtime", [self.nothing_shared]),
                    ("tovek --version, shared runtime", [self.shared_tovek, "--version"]),
                    ("do-nothing C++ program, static runtime", [self.nothing_static]),
                    ("tovek --version, static runtime", [self.static_tovek, "--version"]))
        argv = [self.spawn_timer, str(START_RUNS)]
        for index, (_, command) in enumerate(commands):
            argv += (["--"] if index else []) + command
        out = subprocess.run(argv, check=True, capture_output=True, text=True)
        times = [[int(x) for x in line.split()] for line in out.stdout.splitlines()]
        self.say(f"Start-up: {START_RUNS} runs of each, interleaved, timed from spawn to end (microseconds):")
        self.lines += ["", "| Start-up | median us | least us |", "| --- | --- | --- |"]
        for (label, _), each in zip(commands, times):
            self.say(f"  {label:<45}{statistics.median(each):>8.0f}{min(each):>8}")
            self.lines.append(f"| {label} | {statistics.median(each):.0f} | {min(each)} |")
        c_program, nothing_shared, shared, nothing_static, static = times
        # The least time of each, since a start of a millisecond is swamped by
        # the other work of a busy machine, which only ever adds to it.
        for runtime, program, nothing in (("shared", shared, nothing_shared), ("static", static, nothing_static)):
            self.check(min(program) / min(nothing) <= MAX_START_VS_NOTHING,
                       f"start-up, {runtime} C++ runtime: tovek --version / do-nothing C++ program "
                       f"{min(program) / min(nothing):.2f} (least times; medians "
                       f"{statistics.median(program) / statistics.median(nothing):.2f}) <= {MAX_START_VS_NOTHING}")
        self.say(f"  for information: tovek --version with the shared runtime / do-nothing C program "
                 f"{min(shared) / min(c_program):.2f} (least times; medians "
                 f"{statistics.median(shared) / statistics.median(c_program):.2f}); with the static runtime "
                 f"{min(static) / min(c_program):.2f}")
        self.say()

    def sweep_blocks(self):
        """The per-record loop at each block size against dd bs=1M on the largest file."""
        length, count = 430, 32767
        _, path, _ = self.generate(length, count, "one")
        sizes = [1] + sorted({max(1, b // length) for b in SWEEP_BYTES})
        commands = [Command("dd bs=1M", ["dd", f"if={path}", f"of={path}", "bs=1M", "conv=notrunc,fsync",
                                         "status=none"])]
        commands += [Command(str(n), [self.baseline, path, str(n)]) for n in sizes]
        for rnd in range(self.runs + 1):
            shift = rnd % len(commands)
            for command in commands[shift:] + commands[:shift]:
                seconds = timed_run(command.argv, self.scratch)
                if rnd > 0:
                    command.seconds.append(seconds)
        dd = commands[0].median_ms()
        self.say(f"Blocks of whole records on {count:,} records of {length} bytes, one pread and one pwrite per "
                 f"block, then fsync; medians of {self.runs} runs, interleaved with dd bs=1M ({dd:.1f} ms):")
        self.say(f"{'records':>8}{'bytes':>10}{'ms':>8}{'/dd':>7}")
        for command in commands[1:]:
            n = int(command.label)
            t = command.median_ms()
            self.say(f"{n:>8}{n * length:>10}{t:>8.1f}{t / dd:>7.3f}")


MANY_FILES = 5000
MANY_RECORDS = 100
MANY_WITH_MATCHES = 1000
MAX_MANY_DRY_VS_RG = 1.0
MAX_MANY_EDIT_VS_XARGS = 1.0
MAX_MANY_EDIT_VS_ONE_WORKER = 0.5
MAX_MANY_EDIT_VS_SED = 0.5


def make_many_files(folder):
    """5,000 files of 100 records of 430 bytes, one in five with nine matches; returns their names."""
    os.makedirs(folder, exist_ok=True)
    filler = b"Lorem ipsum dolor sit amet schedule ROOM 12 " * 10
    names = []
    for at in range(MANY_FILES):
        records = [b"HEADER".ljust(430)]
        for record in range(1, MANY_RECORDS):
            text = filler[(record * 7) % 40:][:430]
            if at % (MANY_FILES // MANY_WITH_MATCHES) == 0 and record % 10 == 0:
                text = text[:100] + b"Lindqvist" + text[109:]
            records.append(text.ljust(430))
        name = f"F{at:04d}.SCH"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"".join(records))
        names.append(name)
    return names


def peak_kib(bench, argv, cwd):
    """The peak resident memory of one run of argv, by the bench's own launcher, in KiB."""
    run = subprocess.run([bench.peak_memory] + argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.split("peak_rss_kib")[-1])


def run_many_files(bench):
    """A batch of many files with every processor: the dry run against rg, the edit against xargs -P and -j1,
    on the scratch folder's file system and on tmpfs, with the peak resident memory of -j1 and the default."""
    places = [bench.scratch] + (["/dev/shm"] if os.path.isdir("/dev/shm") else [])
    processors = len(os.sched_getaffinity(0))
    for place in places:
        root = tempfile.mkdtemp(prefix="tovek-many-", dir=place)
        try:
            pristine = os.path.join(root, "pristine")
            names = make_many_files(pristine)
            listing = os.path.join(root, "names0")
            with open(listing, "wb") as f:
                f.write(b"".join(name.encode() + b"\0" for name in names))
            work = os.path.join(root, "work")
            tovek = [bench.tovek, "-q", f"--files0-from={listing}"]
            dry = {"rg -c -F -i": ["rg", "-c", "-F", "-i", "lindqvist", "."],
                   "tovek -n -j1": tovek + ["-n", "-j1", "Lindqvist", "Smith"],
                   "tovek -n": tovek + ["-n", "Lindqvist", "Smith"]}
            edit = {"tovek -j1": tovek + ["-j1", "Lindqvist", "Smith"],
                    "tovek": tovek + ["Lindqvist", "Smith"],
                    "tovek --no-journal": tovek + ["--no-journal", "Lindqvist", "Smith"],
                    f"xargs -P{processors} -n 100 tovek": ["sh", "-c", f"xargs -0 -P{processors} -n 100 "
                                                          f"{bench.tovek} -q Lindqvist Smith < {listing}"],
                    # The same edit, the letter case ignored and the
                    # replacement padded to the search text's length.
                    "sed -i": ["sh", "-c", f"xargs -0 sed -i 's/[Ll][Ii][Nn][Dd][Qq][Vv][Ii][Ss][Tt]/Smith    /g' "
                                           f"< {listing}"]}
            seconds = {label: [] for label in list(dry) + list(edit)}
            for rnd in range(bench.runs + 1):
                for label, argv in dry.items():
                    took = timed_run(argv, pristine)
                    if rnd > 0:
                        seconds[label].append(took)
                for label, argv in edit.items():
                    shutil.rmtree(work, ignore_errors=True)
                    shutil.copytree(pristine, work)
                    # The copy's own writing back is not the edit's.
                    os.sync()
                    took = timed_run(argv, work)
                    if rnd > 0:
                        seconds[label].append(took)
            # The peak of tovek alone, -j1 and the default, once each.
            peaks = {label: str(peak_kib(bench, argv, pristine)) for label, argv in dry.items() if label != "rg -c -F -i"}
            for label in ("tovek -j1", "tovek"):
                shutil.rmtree(work, ignore_errors=True)
                shutil.copytree(pristine, work)
                peaks[label] = str(peak_kib(bench, edit[label], work))
            kind = file_system(place)[0]
            bench.say(f"{MANY_FILES:,} files of {MANY_RECORDS} records of 430 bytes on {kind} ({place}), "
                      f"medians of {bench.runs} runs:")
            bench.lines += ["", f"| {MANY_FILES:,} files on {kind} | median ms | peak RSS KiB |", "| --- | --- | --- |"]
            for label in seconds:
                ms = statistics.median(seconds[label]) * 1000.0
                peak = peaks.get(label, "")
                bench.say(f"  {label:<36}{ms:>9.1f} ms{peak:>9} KiB")
                bench.lines.append(f"| {label} | {ms:.1f} | {peak} |")

            def ratio(first, second):
                return statistics.median(a / b for a, b in zip(seconds[first], seconds[second]))
            bench.check(ratio("tovek -n", "rg -c -F -i") <= MAX_MANY_DRY_VS_RG,
                        f"{kind}: dry run of {MANY_FILES:,} files / rg -c -F -i "
                        f"{ratio('tovek -n', 'rg -c -F -i'):.2f} <= {MAX_MANY_DRY_VS_RG}")
            xargs = f"xargs -P{processors} -n 100 tovek"
            bench.check(ratio("tovek", xargs) <= MAX_MANY_EDIT_VS_XARGS,
                        f"{kind}: edit / {xargs} {ratio('tovek', xargs):.2f} <= {MAX_MANY_EDIT_VS_XARGS}")
            bench.check(ratio("tovek", "tovek -j1") <= MAX_MANY_EDIT_VS_ONE_WORKER,
                        f"{kind}: edit / tovek -j1 {ratio('tovek', 'tovek -j1'):.2f} <= {MAX_MANY_EDIT_VS_ONE_WORKER}")
            bench.check(ratio("tovek", "sed -i") <= MAX_MANY_EDIT_VS_SED,
                        f"{kind}: journaled edit / sed -i {ratio('tovek', 'sed -i'):.2f} <= {MAX_MANY_EDIT_VS_SED}")
            share = 1.0 - ratio("tovek --no-journal", "tovek")
            bench.say(f"  the journal's share of the edit: {share:.0%} (tovek --no-journal / tovek "
                      f"{ratio('tovek --no-journal', 'tovek'):.2f})")
            bench.say()
        finally:
            shutil.rmtree(root, ignore_errors=True)


def run_one_large_file(bench):
    """The largest file alone, edited and searched with the default workers and with one: a single file is
    never slower for the workers' being there (a one-sided sign test, as for the journal's no-match line)."""
    for place in [bench.scratch] + (["/dev/shm"] if os.path.isdir("/dev/shm") else []):
        root = tempfile.mkdtemp(prefix="tovek-one-", dir=place)
        try:
            path = os.path.join(root, "ONE.SCH")
            subprocess.run([bench.generator, path, str(LIMIT_LENGTH), str(LIMIT_COUNT), "one"], check=True,
                           capture_output=True)
            last = ["monday"]

            def edit(*options):
                last[0] = swapped_case(last[0])
                return [bench.tovek, "-q", *options, "monday", last[0], path]

            runs = {"edit": lambda: edit(), "edit -j1": lambda: edit("-j1"),
                    "dry run": lambda: [bench.tovek, "-q", "-n", "monday", "x", path],
                    "dry run -j1": lambda: [bench.tovek, "-q", "-n", "-j1", "monday", "x", path]}
            seconds = {label: [] for label in runs}
            # An order drawn anew each round: in a fixed one, a command that
            # always follows an edit's syncs pays for them.
            order = random.Random(JOURNAL_SEED)
            for rnd in range(bench.runs + 1):
                for label in order.sample(list(runs), len(runs)):
                    took = timed_run(runs[label](), root)
                    if rnd > 0:
                        seconds[label].append(took)
            kind = file_system(place)[0]
            bench.say(f"One file of {LIMIT_COUNT:,} records on {kind} ({place}), medians of {bench.runs} runs:")
            for label, each in seconds.items():
                bench.say(f"  {label:<36}{statistics.median(each) * 1000.0:>9.2f} ms")
            for first, second in (("edit", "edit -j1"), ("dry run", "dry run -j1")):
                a, b = seconds[first], seconds[second]
                slower = sum(x > y for x, y in zip(a, b))
                chance = sign_test_p(slower, len(a))
                r = statistics.median(x / y for x, y in zip(a, b))
                bench.check(r <= 1.0 or chance >= MIN_SIGN_TEST_P,
                            f"{kind}: one file, {first} / {second} {r:.3f}, slower in {slower} of {len(a)} rounds "
                            f"(chance {chance:.3f}, at least {MIN_SIGN_TEST_P} to pass if above 1.0)")
            bench.say()
        finally:
            shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory configured with -DTOVEK_BUILD_BENCH=ON")
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each command on each file (default 21)")
    parser.add_argument("--quick", action="store_true",
                        help="9 runs (3 of a command that takes over 0.5 s); 430-byte records; the two large counts")
    parser.add_argument("--block-sweep", action="store_true", help="only the cost of each block size")
    parser.add_argument("--journal-only", action="store_true", help="only the rollback journal's cost")
    parser.add_argument("--many-only", action="store_true",
                        help="only the batch of many files: the workers, the journal's share, sed -i")
    parser.add_argument("--limits-only", action="store_true",
                        help="only the search alone, the limits on both file systems, the start-up and the memory")
    parser.add_argument("--scratch", help="where the files are made (default BUILD_DIR/bench-scratch), for "
                                          "example on another file system; emptied and removed afterwards")
    args = parser.parse_args()

    # Fewer than 9 runs leave the growth at the mercy of one slow fsync.
    runs = 9 if args.quick else args.runs
    lengths = (430,) if args.quick else LENGTHS
    counts = (8192, 32767) if args.quick else COUNTS
    scratch = os.path.abspath(args.scratch or os.path.join(args.build, "bench-scratch"))
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)

    bench = Bench(args.build, runs, scratch)
    bench.require_tools()
    if args.block_sweep:
        bench.sweep_blocks()
        shutil.rmtree(scratch, ignore_errors=True)
        return 0
    if args.journal_only:
        bench.run_journal()
        shutil.rmtree(scratch, ignore_errors=True)
        return 1 if bench.failures else 0
    if args.many_only:
        run_many_files(bench)
        run_one_large_file(bench)
        shutil.rmtree(scratch, ignore_errors=True)
        return 1 if bench.failures else 0
    bench.run_micro(args.quick)
    bench.run_limits()
    bench.run_journal()
    bench.run_start()
    run_many_files(bench)
    run_one_large_file(bench)
    if args.limits_only:
        bench.report_memory()
    else:
        table = bench.run_whole(lengths, counts, DENSITIES)
        bench.report_targets(table, lengths, counts, DENSITIES)
    shutil.rmtree(scratch, ignore_errors=True)

    summary = os.path.join(os.path.abspath(args.build), "bench-results.md")
    with open(summary, "w") as f:
        f.write("\n".join(bench.lines) + "\n")
    bench.say()
    bench.say(f"Tables for bench/README.md: {summary}")
    if bench.failures:
        bench.say(f"{len(bench.failures)} target(s) missed.")
        return 1
    bench.say("Every target holds.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
