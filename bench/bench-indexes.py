#!/usr/bin/env python3
"""Per-table cost of index files in a walk: tabulix-report --recursive --json over a tree of
dBASE tables where every table has a structural .cdx of five tags, and over the same tree
without index files (goal: at most 1.5 times the cost per table).

usage: bench-indexes.py BUILD_FOLDER [--tables 5000] [--runs 5]

BUILD_FOLDER is a build tree (build/dev) with tabulix-report and bench_make_tables built."""
import argparse
import os
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

NO_NODE = 0xFFFFFFFF


def compact_header(out, at, root, key_length, options, expression=b''):
    """A compact index header: root, key length, options, and the expression pool."""
    struct.pack_into('<IIIHBB', out, at, root, NO_NODE, 0, key_length, options, 1)
    stored = len(expression) + 1
    struct.pack_into('<HHHHH', out, at + 0x1F6, 0, stored, 1, 0, stored)
    out[at + 0x200:at + 0x200 + len(expression)] = expression


def structural_cdx(tags):
    """A compound .cdx: its header, a one-leaf tag directory, then per tag its header and an
    empty root node. tags: [(name, expression)] in creation order."""
    offsets = [1536 + 1536 * i for i in range(len(tags))]
    out = bytearray(offsets[-1] + 1536)
    compact_header(out, 0, 1024, 10, 0xE0)
    for (_, expression), at in zip(tags, offsets):
        compact_header(out, at, at + 1024, 10, 0x60, expression)
        struct.pack_into('<HHII', out, at + 1024, 3, 0, NO_NODE, NO_NODE)
    leaf = 1024
    entries = sorted(zip((name for name, _ in tags), offsets))
    struct.pack_into('<HHII', out, leaf, 3, len(entries), NO_NODE, NO_NODE)
    struct.pack_into('<HIBBBBBB', out, leaf + 0x0C, 0, 0xFFFFFF, 15, 15, 24, 4, 4, 4)
    end = leaf + 512
    for number, (name, at) in enumerate(entries):
        end -= len(name)
        out[end:end + len(name)] = name
        struct.pack_into('<I', out, leaf + 0x18 + 4 * number, at | (10 - len(name)) << 28)
    return bytes(out)


def build_tree(root, table, tables, cdx):
    """tables dBASE tables, 100 a folder; each with its .cdx when cdx is given (and the
    header's structural index flag set)."""
    if cdx:
        table = table[:28] + bytes([table[28] | 0x01]) + table[29:]
    for number in range(tables):
        folder = os.path.join(root, 'f%04d' % (number // 100))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 't%02d.dbf' % (number % 100)), 'wb') as f:
            f.write(table)
        if cdx:
            with open(os.path.join(folder, 't%02d.cdx' % (number % 100)), 'wb') as f:
                f.write(cdx)


def seconds(argv):
    """-> (wall seconds, processor seconds in user and system mode) of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit('%s failed with %d' % (' '.join(argv), result.returncode))
    return elapsed, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[4].split(': ', 1)[1])
    parser.add_argument('build')
    parser.add_argument('--tables', type=int, default=5000)
    parser.add_argument('--runs', type=int, default=5)
    args = parser.parse_args()
    report = os.path.join(args.build, 'src', 'cli', 'tabulix-report')
    maker = os.path.join(args.build, 'bench', 'bench_make_tables')
    work = tempfile.mkdtemp(prefix='bench-indexes-')
    try:
        subprocess.run([maker, work], check=True)
        with open(os.path.join(work, 't20.dbf'), 'rb') as f:
            table = f.read()
        cdx = structural_cdx([(b'TAG%d' % i, b'UPPER(FIELD%d)' % i) for i in range(1, 6)])
        trees = {'without index files': None, 'five-tag .cdx each': cdx}
        for name, index in trees.items():
            build_tree(os.path.join(work, name), table, args.tables, index)
        medians = {}
        for _ in range(args.runs):  # alternate the trees, so that drift falls on both alike
            for name in trees:
                medians.setdefault(name, []).append(
                    seconds([report, '--recursive', '--json', os.path.join(work, name)]))
        print('%d dBASE tables of 20 columns, --recursive --json, median of %d runs '
              '(wall time; processor time, user and system):' % (args.tables, args.runs))
        for name, values in medians.items():
            medians[name] = [statistics.median(run[i] for run in values) for i in (0, 1)]
            print('  %-22s %8.3f s  %6.1f us/table   processor %6.1f us/table' % (
                name, medians[name][0], medians[name][0] / args.tables * 1e6,
                medians[name][1] / args.tables * 1e6))
        plain, indexed = medians['without index files'], medians['five-tag .cdx each']
        print('  with / without = %.2fx wall, %.2fx processor (goal at most 1.5x)' % (
            indexed[0] / plain[0], indexed[1] / plain[1]))
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
