#!/usr/bin/env python3
"""Whole-process cost of tabulix-report: a 255-column table against the program's own --version
run, and its peak resident memory on each table given (a 1 GiB sparse table among them).

usage: bench-cli.py TABULIX_REPORT WIDE_TABLE [TABLE...]"""
import os
import shutil
import subprocess
import statistics
import sys
import tempfile
import time

RUNS = 300


def run_once(argv):
    """-> seconds of one run, output discarded."""
    start = time.perf_counter()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit('%s failed' % ' '.join(argv))
    return elapsed


def peak_rss(argv):
    """Peak resident KiB of one run, measured by GNU time (a forked Python child would report
    the interpreter's own memory)."""
    result = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def measure(argv):
    times = [run_once(argv) for _ in range(RUNS)]
    return statistics.median(times), peak_rss(argv)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, wide = sys.argv[1], sys.argv[2]
    version_time, version_rss = measure([program, '--version'])
    wide_time, wide_rss = measure([program, wide])
    print('%d runs each, median wall time' % RUNS)
    print('  --version            %7.2f ms  peak RSS %6.1f MiB' % (version_time * 1e3, version_rss / 1024))
    print('  255-column table     %7.2f ms  peak RSS %6.1f MiB  (%.2fx --version)'
          % (wide_time * 1e3, wide_rss / 1024, wide_time / version_time))
    folder = tempfile.mkdtemp()
    try:
        large = os.path.join(folder, 'large.dbf')
        shutil.copyfile(wide, large)
        os.truncate(large, 1 << 30)  # sparse
        for table in sys.argv[3:] + [large]:
            rss = peak_rss([program, table])
            print('  %-20s peak RSS %6.1f MiB' % (os.path.basename(table)[:20], rss / 1024))
    finally:
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
