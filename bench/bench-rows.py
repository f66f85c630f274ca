#!/usr/bin/env python3
"""The row reader's speed and memory on a large table, before any writer.

usage: bench-rows.py BUILD_FOLDER [--size-mb 1024] [--runs 3]

Writes the same dBASE III table as bench-check.py (about SIZE_MB, Windows-1252 mark) into a
temporary folder, reads it once into the page cache, then times `cat TABLE > /dev/null` and
`bench_rows TABLE` (every record decoded to values, handed to a sink that only looks at them;
medians of RUNS, run in turn) and prints both, their ratio and the reader's peak memory."""
import argparse
import importlib.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('bench_check', os.path.join(HERE, 'bench-check.py'))
bench_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bench_check)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--size-mb', type=int, default=1024)
    parser.add_argument('--runs', type=int, default=3)
    arguments = parser.parse_args()
    program = os.path.join(arguments.build, 'bench', 'bench_rows')
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'BIG.DBF')
        records = bench_check.write_table(path, arguments.size_mb)
        subprocess.run(['cat', path], stdout=subprocess.DEVNULL, check=True)
        cat, rows, peaks = [], [], []
        for _ in range(arguments.runs):
            cat.append(bench_check.timed(['cat', path]))
            start = time.perf_counter()
            run = subprocess.run([program, path], capture_output=True, text=True)
            rows.append(time.perf_counter() - start)
            if run.returncode != 0:
                sys.exit('bench_rows failed: ' + run.stderr)
            peaks.append(int(run.stdout.split()[5]))
        print('table: %d MB, %d records' % (arguments.size_mb, records))
        print('cat: %.3f s' % statistics.median(cat))
        print('rows decoded: %.3f s (%.0f MB/s)' % (statistics.median(rows),
                                                    arguments.size_mb / statistics.median(rows)))
        print('ratio to cat: %.2f' % (statistics.median(rows) / statistics.median(cat)))
        print('peak memory: %.1f MB' % (max(peaks) / 1024))


if __name__ == '__main__':
    main()
