#!/usr/bin/env python3
"""How often a SIGKILL in the middle of the walk leaves a record torn.

A SIGKILL cannot be caught, and the kernel may end a write that it cuts
between two pages. This script starts tovek on a fresh copy of a generated
schedule file, kills it at a random moment of its walk, and sorts every record
from the second on into one of three kinds:
  original   byte for byte as before the run;
  replaced   byte for byte as a complete run leaves it;
  torn       neither: part of the record edited, part not.
Record 1 must always be as before. The moments are drawn uniformly over the
time a clean run takes, so some kills land before the walk begins or after it
ends; those runs leave no record half done and are counted apart.

Usage: kill_torn_records.py --build BUILD_DIR --dir DIR [--dir DIR ...]
                            [--kills N] [--density one|dense] [--seed S]
Each DIR is a directory on the file system to try (for example an ext4 and a
tmpfs mount). Exit status 1 when a record 1 changed, the file changed length,
or a run that was not killed did not end with "Done.".
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

RECORD_LENGTH = 430
RECORD_COUNT = 32767
SEARCH_WORDS = {"one": b"monday", "dense": b"q"}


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
    def __init__(self, tovek, directory, original, word):
        self.tovek = tovek
        self.directory = directory
        self.original = original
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
            sys.exit(f"kill_torn_records: a clean run in {self.directory} failed ({proc.returncode})")
        return seconds

    def killed_run(self, delay):
        """Returns tovek's exit status and the file as the kill left it."""
        self.fresh_copy()
        proc = self.start()
        time.sleep(delay)
        proc.send_signal(signal.SIGKILL)
        out, _ = proc.communicate()
        with open(self.path, "rb") as f:
            after = f.read()
        return proc.returncode, out, after


def sort_records(original, replaced, after):
    """Counts of original, replaced and torn records from the second on."""
    kinds = {"original": 0, "replaced": 0, "torn": 0}
    for start in range(RECORD_LENGTH, len(original), RECORD_LENGTH):
        now = after[start:start + RECORD_LENGTH]
        if now == replaced[start:start + RECORD_LENGTH]:
            kinds["replaced"] += 1
        elif now == original[start:start + RECORD_LENGTH]:
            kinds["original"] += 1
        else:
            kinds["torn"] += 1
    return kinds


def try_directory(tovek, directory, original, replaced, word, kills, rng):
    trial = Trial(tovek, directory, original, word)
    clean = sorted(trial.clean_run_seconds() for _ in range(5))[2]
    fs = subprocess.run(["df", "--output=fstype", directory], capture_output=True, text=True).stdout.split()[-1]
    print(f"{directory} ({fs}): a clean run takes {clean * 1000:.1f} ms; {kills} kills drawn over that time",
          flush=True)
    problems = []
    mid_walk = torn_runs = torn_records = finished = 0
    for _ in range(kills):
        status, out, after = trial.killed_run(rng.uniform(0.0, clean))
        if len(after) != len(original):
            problems.append(f"length {len(after)} after a kill")
            continue
        if after[:RECORD_LENGTH] != original[:RECORD_LENGTH]:
            problems.append("record 1 changed")
        if status != -signal.SIGKILL:
            finished += 1
            if b"Done." not in out or after != replaced:
                problems.append(f"a run that ended by itself ({status}) did not finish the edit")
            continue
        kinds = sort_records(original, replaced, after)
        if kinds["torn"] > 0 or (kinds["original"] > 0 and kinds["replaced"] > 0):
            mid_walk += 1
        if kinds["torn"] > 0:
            torn_runs += 1
            torn_records += kinds["torn"]
    print(f"  killed during the walk: {mid_walk}; before it began or after it ended: {kills - mid_walk - finished}; "
          f"ended before the kill: {finished}", flush=True)
    print(f"  runs that left a torn record: {torn_runs} of {kills}; torn records in all: {torn_records}", flush=True)
    for p in sorted(set(problems)):
        print(f"  PROBLEM: {p}", flush=True)
    os.remove(trial.path)
    os.remove(trial.reply)
    return not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory with tovek and bench/schedule_generator")
    parser.add_argument("--dir", action="append", required=True, help="a directory on the file system to try")
    parser.add_argument("--kills", type=int, default=300, help="kills per directory (default 300)")
    parser.add_argument("--density", choices=sorted(SEARCH_WORDS), default="one",
                        help="one occurrence per record (default), or every byte a match")
    parser.add_argument("--seed", type=int, default=13, help="seed of the kill moments")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tovek = os.path.join(build, "tovek")
    scratch = os.path.join(build, "kill-scratch")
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
        ok = try_directory(tovek, os.path.abspath(directory), original, replaced, word, args.kills, rng) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
