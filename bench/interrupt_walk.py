#!/usr/bin/env python3
"""A signal in the middle of the walk: what it leaves of the file, and how soon
it ends the run.

This script starts tovek on a fresh copy of a generated schedule file (32,767
records of 430 bytes), sends it a signal at a random moment, and sorts every
record from the second on into one of three kinds:
  original   byte for byte as before the run;
  replaced   byte for byte as a complete run leaves it;
  torn       neither: part of the record edited, part not
(a record that a complete run leaves as it was counts as neither original nor
replaced, only as torn when it changed).
Record 1 must always be as before. The walk is only part of a run (the start
and the final sync take much of a fast run's time), so the moments are drawn
in two steps: a few calibration runs draw them over the whole time a clean
run takes and find the span of delays that caught the walk; the counted runs
then draw them uniformly over that span. Signals that still land before the
walk begins or after it ends are counted apart.

--signal KILL (the default): a SIGKILL cannot be caught, and the kernel may
end a write that it cuts between two pages; the script counts the runs that
left a torn record.
--signal TERM, HUP or QUIT: a stop the program takes between whole records.
The script checks that no record is torn, that the replaced records come
first, and that the run ended with 128 + the signal, and gives the time from
the signal to the end of the process (which includes the sync of the records
written, as every ending does).

Usage: interrupt_walk.py --build BUILD_DIR --dir DIR [--dir DIR ...]
                         [--signal KILL|TERM|HUP|QUIT] [--runs N]
                         [--density one|dense] [--seed S]
Each DIR is a directory on the file system to try (for example an ext4 and a
tmpfs mount). Exit status 1 when a record 1 changed, the file changed length,
a run that was not signalled did not end with "Done.", or a stop left a torn
record, an edited record after an unedited one, or another exit status.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import statistics
import sys
import time

RECORD_LENGTH = 430
RECORD_COUNT = 32767
SEARCH_WORDS = {"one": b"monday", "dense": b"q"}
CALIBRATION_RUNS = 40


def generate(build, path, density):
    generator = os.path.join(build, "bench", "schedule_generator")
    subprocess.run([generator, path, str(RECORD_LENGTH), str(RECORD_COUNT), density], check=True,
                   capture_output=True)
    with open(path, "rb") as f:
        return f.read()


def edited(original, word):
    """The file as a complete run leaves it: the word, in any case, as upper case."""
    pattern = re.compile(re.escape(word), re.IGNORECASE)
    records = [original[:RECORD_LENGTH]]
    for start in range(RECORD_LENGTH, len(original), RECORD_LENGTH):
        records.append(pattern.sub(word.upper(), original[start:start + RECORD_LENGTH]))
    return b"".join(records)


class Trial:
    def __init__(self, tovek, directory, original, replaced, word):
        self.tovek = tovek
        self.directory = directory
        self.original = original
        self.replaced = replaced
        self.word = word
        self.path = os.path.join(directory, "K.SCH")
        self.reply = os.path.join(directory, "K.in")
        with open(self.reply, "wb") as f:
            f.write(b"K.SCH\r" + word + b"\r" + word.upper() + b"\rY")

    def fresh_copy(self):
        with open(self.path, "wb") as f:
            f.write(self.original)
            os.fsync(f.fileno())

    def start(self):
        stdin = open(self.reply, "rb")
        proc = subprocess.Popen([self.tovek], cwd=self.directory, stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        stdin.close()
        return proc

    def clean_run_seconds(self):
        self.fresh_copy()
        start = time.perf_counter()
        proc = self.start()
        out, _ = proc.communicate()
        seconds = time.perf_counter() - start
        if proc.returncode != 0 or b"Done." not in out:
            sys.exit(f"interrupt_walk: a clean run in {self.directory} failed ({proc.returncode})")
        return seconds

    def signalled_run(self, delay, signum):
        """Returns tovek's exit status, its output, the file as the signal left
        it, and the seconds from the signal to the end of the process."""
        self.fresh_copy()
        proc = self.start()
        time.sleep(delay)
        sent = time.perf_counter()
        proc.send_signal(signum)
        out = proc.stdout.read()
        proc.wait()
        latency = time.perf_counter() - sent
        with open(self.path, "rb") as f:
            after = f.read()
        return proc.returncode, out, after, latency


def sort_records(original, replaced, after):
    """The kind of each record from the second on, in file order. A record
    that a run leaves as it was (its text already in upper case) is "either"."""
    kinds = []
    for start in range(RECORD_LENGTH, len(original), RECORD_LENGTH):
        now = after[start:start + RECORD_LENGTH]
        if original[start:start + RECORD_LENGTH] == replaced[start:start + RECORD_LENGTH]:
            kinds.append("either" if now == original[start:start + RECORD_LENGTH] else "torn")
        elif now == replaced[start:start + RECORD_LENGTH]:
            kinds.append("replaced")
        elif now == original[start:start + RECORD_LENGTH]:
            kinds.append("original")
        else:
            kinds.append("torn")
    return kinds


def replaced_first(kinds):
    """True when no replaced record comes after an original one."""
    return "replaced" not in kinds[kinds.index("original"):] if "original" in kinds else True


def in_the_walk(kinds):
    """True when the file shows the walk caught part-way."""
    return "torn" in kinds or ("original" in kinds and "replaced" in kinds)


def walk_span(trial, clean, rng, signum):
    """The span of delays after the start that catch the walk."""
    caught = []
    for _ in range(CALIBRATION_RUNS):
        delay = rng.uniform(0.0, clean)
        status, _, after, _ = trial.signalled_run(delay, signum)
        if status != 0 and len(after) == len(trial.original) and in_the_walk(
                sort_records(trial.original, trial.replaced, after)):
            caught.append(delay)
    if len(caught) < 2:
        return 0.0, clean
    return min(caught), max(caught)


def try_directory(tovek, directory, original, replaced, word, signum, runs, rng):
    trial = Trial(tovek, directory, original, replaced, word)
    clean = sorted(trial.clean_run_seconds() for _ in range(5))[2]
    fs = subprocess.run(["df", "--output=fstype", directory], capture_output=True, text=True).stdout.split()[-1]
    name = signal.Signals(signum).name
    low, high = walk_span(trial, clean, rng, signum)
    print(f"{directory} ({fs}): a clean run takes {clean * 1000:.1f} ms; {CALIBRATION_RUNS} calibration runs "
          f"caught the walk {low * 1000:.1f} to {high * 1000:.1f} ms after the start; {runs} {name}s drawn over "
          f"that span", flush=True)
    problems = []
    mid_walk = torn_runs = torn_records = finished = 0
    latencies = []
    for _ in range(runs):
        status, out, after, latency = trial.signalled_run(rng.uniform(low, high), signum)
        if len(after) != len(original):
            problems.append(f"length {len(after)} after the signal")
            continue
        if after[:RECORD_LENGTH] != original[:RECORD_LENGTH]:
            problems.append("record 1 changed")
        if status == 0:
            finished += 1
            if b"Done." not in out or after != replaced:
                problems.append("a run that ended by itself did not finish the edit")
            continue
        kinds = sort_records(original, replaced, after)
        if in_the_walk(kinds):
            mid_walk += 1
        if "torn" in kinds:
            torn_runs += 1
            torn_records += kinds.count("torn")
        if signum == signal.SIGKILL:
            continue
        latencies.append(latency)
        # A signal at the very start, before the program has set its
        # handlers, ends the process the default way, with the file untouched.
        early = status == -signum and "replaced" not in kinds and "torn" not in kinds
        if status != 128 + signum and not early:
            problems.append(f"exit status {status} after {name}")
        if "torn" in kinds:
            problems.append(f"a torn record after {name}")
        if not replaced_first(kinds):
            problems.append(f"an edited record after an unedited one after {name}")
    print(f"  signalled during the walk: {mid_walk}; before it began or after it ended: "
          f"{runs - mid_walk - finished}; ended before the signal: {finished}", flush=True)
    print(f"  runs that left a torn record: {torn_runs} of {runs}; torn records in all: {torn_records}", flush=True)
    if latencies:
        latencies.sort()
        print(f"  from the signal to the end of the process: median {statistics.median(latencies) * 1000:.2f} ms, "
              f"90th percentile {latencies[int(len(latencies) * 0.9)] * 1000:.2f} ms, "
              f"longest {latencies[-1] * 1000:.2f} ms", flush=True)
    for p in sorted(set(problems)):
        print(f"  PROBLEM: {p}", flush=True)
    os.remove(trial.path)
    os.remove(trial.reply)
    return not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory with tovek and bench/schedule_generator")
    parser.add_argument("--dir", action="append", required=True, help="a directory on the file system to try")
    parser.add_argument("--signal", choices=("KILL", "TERM", "HUP", "QUIT"), default="KILL",
                        help="the signal to send (default KILL)")
    parser.add_argument("--runs", type=int, default=300, help="signalled runs per directory (default 300)")
    parser.add_argument("--density", choices=sorted(SEARCH_WORDS), default="one",
                        help="one occurrence per record (default), or every byte a match")
    parser.add_argument("--seed", type=int, default=13, help="seed of the kill moments")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tovek = os.path.join(build, "tovek")
    scratch = os.path.join(build, "interrupt-scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    word = SEARCH_WORDS[args.density]
    original = generate(build, os.path.join(scratch, "K.SCH"), args.density)
    replaced = edited(original, word)
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{RECORD_COUNT:,} records of {RECORD_LENGTH} bytes, search text {word.decode()!r} "
          f"({args.density}), replaced by {word.upper().decode()!r}", flush=True)
    rng = random.Random(args.seed)
    ok = True
    for directory in args.dir:
        ok = try_directory(tovek, os.path.abspath(directory), original, replaced, word,
                           signal.Signals["SIG" + args.signal], args.runs, rng) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
