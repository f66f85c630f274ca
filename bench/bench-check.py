#!/usr/bin/env python3
"""The deep check's speed and memory on a large table.

usage: bench-check.py BUILD_FOLDER [--size-mb 1024] [--runs 3]

Writes a dBASE III table of about SIZE_MB (code-page mark 0x57, Windows-1252; columns C(40),
N(12,2), D, L, N(8,0), C(20)) into a temporary folder, reads it once so it is in the page cache,
then times `cat TABLE > /dev/null` and `tabulix-report --check TABLE` (medians of RUNS, run in
turn) and prints both, their ratio and the check's peak memory. The folder is deleted after.
The goals: at most 3 times cat's time, under 20 MB."""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

FIELDS = [(b'NAME', b'C', 40, 0), (b'AMOUNT', b'N', 12, 2), (b'BORN', b'D', 8, 0),
          (b'ACTIVE', b'L', 1, 0), (b'COUNT', b'N', 8, 0), (b'CITY', b'C', 20, 0)]
CP1252_MARK = 0x57


def write_table(path, size_mb):
    record_length = 1 + sum(field[2] for field in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    count = size_mb * 1024 * 1024 // record_length
    header = struct.pack('<BBBBIHH', 0x03, 124, 1, 1, count, header_length, record_length)
    header += bytes(17) + bytes([CP1252_MARK]) + bytes(2)
    for name, letter, length, decimals in FIELDS:
        header += name.ljust(11, b'\0') + letter + bytes(4) + bytes([length, decimals]) + bytes(14)
    header += b'\r'
    # Records that differ: a block of 4096 of them, written over and over.
    block = bytearray()
    for i in range(4096):
        block += (b' ' + ('Name %d äöü' % i).encode('cp1252').ljust(40) +
                  ('%12.2f' % (i * 3.25 - 5000)).encode() +
                  ('%04d%02d%02d' % (1950 + i % 70, 1 + i % 12, 1 + i % 28)).encode() +
                  b'TFYN?'[i % 5:i % 5 + 1] + ('%8d' % i).encode() + b'Berlin'.ljust(20))
    assert len(block) == 4096 * record_length
    with open(path, 'wb') as table:
        table.write(header)
        left = count
        while left > 0:
            take = min(left, 4096)
            table.write(block[:take * record_length])
            left -= take
        table.write(b'\x1a')
    return count


def timed(command):
    """Seconds of one run."""
    start = time.perf_counter()
    process = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit('failed: %s: %s' % (' '.join(command), process.stderr.decode()))
    return seconds


def peak_memory(command, folder):
    """Peak memory (MB) of one run, as GNU time reports it: a child's own ru_maxrss also holds
    the memory of this Python process it was forked from."""
    out = os.path.join(folder, 'time.out')
    subprocess.run(['/usr/bin/time', '-f', '%M', '-o', out] + command,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as figures:
        return int(figures.read().split()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--size-mb', type=int, default=1024)
    parser.add_argument('--runs', type=int, default=3)
    options = parser.parse_args()
    report = os.path.join(options.build, 'src', 'cli', 'tabulix-report')
    with tempfile.TemporaryDirectory(prefix='bench-check-') as folder:
        table = os.path.join(folder, 'LARGE.DBF')
        count = write_table(table, options.size_mb)
        size = os.path.getsize(table)
        subprocess.run(['cat', table], stdout=subprocess.DEVNULL, check=True)
        cat, check = [], []
        for _ in range(options.runs):
            cat.append(timed(['sh', '-c', 'cat "$1" > /dev/null', 'cat', table]))
            check.append(timed([report, '--check', table]))
        memory = [peak_memory([report, '--check', table], folder)]
        cat_s, check_s = statistics.median(cat), statistics.median(check)
        print('table: %d records, %.0f MiB' % (count, size / 2**20))
        print('cat TABLE > /dev/null: %.3f s (%.2f GB/s)' % (cat_s, size / cat_s / 1e9))
        print('tabulix-report --check: %.3f s (%.2f GB/s), %.2fx cat (goal at most 3x)'
              % (check_s, size / check_s / 1e9, check_s / cat_s))
        print('peak memory of the check: %.1f MB (goal under 20 MB)' % max(memory))


if __name__ == '__main__':
    main()
