#!/usr/bin/env python3
"""Whole-process cost of tabulix-report beside the plain C tools and Python's dbfread.

usage: bench-cli.py BUILD_FOLDER [--runs N] [--sizes 1000,10000,100000] [--no-peers]

1. One 255-column dBASE table, without and with a code-page mark (names in ASCII): medians of
   paired runs (the order shuffled every round) of tabulix-report, shapelib's dbfinfo and
   dbview -i -e -o; their ratios for each table; peak memory.
2. Peak memory of a walk over 100 tables of the widest header there is.
3. Trees of tables (half dBASE, half Paradox, 20 columns each, 100 per folder) inventoried with
   --recursive --json: time per table at each size and peak memory; beside it, on the same tree,
   `find -exec dbfinfo` and one dbfread process over the dBASE half, and the ratio to the best.
Peers that are not installed are left out and said so. BUILD_FOLDER is a build tree (build/dev)
with tabulix-report and bench_make_tables built."""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SYSTEM_PYTHON = '/usr/bin/python3'  # Debian's, where python3-dbfread lives
DBFREAD_LOOP = r'''
import os, sys
from dbfread import DBF
out = []
for root, folders, files in os.walk(sys.argv[1]):
    folders.sort()
    for name in sorted(files):
        if name.lower().endswith('.dbf'):
            table = DBF(os.path.join(root, name), load=False)
            out.append(os.path.join(root, name))
            for field in table.fields:
                out.append('%s %s %d %d' % (field.name, field.type, field.length,
                                            field.decimal_count))
sys.stdout.write('\n'.join(out))
'''


def run(argv):
    """-> seconds of one run, output discarded; exits on failure."""
    start = time.perf_counter()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit('%s failed with %d' % (' '.join(argv), result.returncode))
    return elapsed


def peak_rss_kib(argv):
    """Peak resident KiB of one run, by GNU time (a forked Python child would report the
    interpreter's own memory)."""
    result = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            start_new_session=True)
    return int(result.stderr.strip().splitlines()[-1])


def paired_medians(commands, runs):
    """Medians of runs rounds; every round runs each command once, in a shuffled order, so
    that drift in the machine's load falls on all of them alike."""
    times = {name: [] for name in commands}
    names = list(commands)
    for _ in range(runs):
        random.shuffle(names)
        for name in names:
            times[name].append(run(commands[name]))
    return {name: statistics.median(values) for name, values in times.items()}


def with_code_page_mark(wide):
    """A copy of the table whose header names Windows-1252 (language driver 0x57 in byte 29);
    its names stay ASCII, so no converter is needed to read them."""
    marked = wide[:-len('.dbf')] + '-cp1252.dbf'
    with open(wide, 'rb') as f:
        header = bytearray(f.read())
    header[29] = 0x57
    with open(marked, 'wb') as f:
        f.write(header)
    return marked


def single_table(report, wide, runs):
    """Both tables in one set of paired rounds, so that the two ratios meet the same load."""
    tables = {'no code page mark': wide, 'code page mark': with_code_page_mark(wide)}
    commands = {}
    for label, table in tables.items():
        commands[('tabulix-report', label)] = [report, table]
        for name, argv in (('dbfinfo', ['dbfinfo', table]),
                           ('dbview', ['dbview', '-i', '-e', '-o', table])):
            if shutil.which(argv[0]):
                commands[(name, label)] = argv
    for name in ('dbfinfo', 'dbview'):
        if not shutil.which(name):
            print('  (%s is not installed: left out)' % name)
    for argv in commands.values():
        run(argv)  # warm the page cache
    medians = paired_medians(commands, runs)
    print('255-column dBASE table, %d paired runs, median wall time:' % runs)
    for label in tables:
        print('  %s:' % label)
        ours = medians[('tabulix-report', label)]
        for (name, of), median in medians.items():
            if of != label:
                continue
            ratio = '' if name == 'tabulix-report' else '   tabulix-report / %s = %.2f' % (
                name, ours / median)
            print('    %-15s %7.3f ms%s' % (name, median * 1e3, ratio))
    print('  tabulix-report peak RSS %.1f MiB' % (peak_rss_kib([report, wide]) / 1024))


def build_tree(root, templates, tables):
    """tables split over tables/100 folders, each holding 50 dBASE and 50 Paradox tables."""
    with open(os.path.join(templates, 't20.dbf'), 'rb') as f:
        dbf = f.read()
    with open(os.path.join(templates, 't20.db'), 'rb') as f:
        paradox = f.read()
    for folder in range(max(1, tables // 100)):
        path = os.path.join(root, 'f%04d' % folder)
        os.makedirs(path)
        for i in range(min(100, tables) // 2):
            with open(os.path.join(path, 't%02d.dbf' % i), 'wb') as f:
                f.write(dbf)
            with open(os.path.join(path, 't%02d.db' % i), 'wb') as f:
                f.write(paradox)


def peer_loops(root):
    """-> {name: seconds} of each installed peer over the dBASE half of the tree."""
    peers = {}
    if shutil.which('dbfinfo'):
        peers['find -exec dbfinfo'] = ['find', root, '-name', '*.dbf', '-exec', 'dbfinfo', '{}', ';']
    if os.path.exists(SYSTEM_PYTHON) and subprocess.run(
            [SYSTEM_PYTHON, '-I', '-c', 'import dbfread'], capture_output=True).returncode == 0:
        peers['dbfread (one process)'] = [SYSTEM_PYTHON, '-I', '-c', DBFREAD_LOOP, root]
    else:
        print('  (python3-dbfread is not installed: left out)')
    return {name: run(argv) for name, argv in peers.items()}


def trees(report, templates, sizes, with_peers):
    print('Trees, --recursive --json, half dBASE and half Paradox, 100 tables a folder:')
    work = tempfile.mkdtemp(prefix='bench-cli-')
    try:
        for size in sizes:
            root = os.path.join(work, 'tree%d' % size)
            build_tree(root, templates, size)
            argv = [report, '--recursive', '--json', root]
            run(argv)  # warm
            ours = statistics.median(run(argv) for _ in range(3))
            rss = peak_rss_kib(argv)
            line = '  %7d tables  %8.3f s  %6.1f us/table  peak RSS %5.1f MiB' % (
                size, ours, ours / size * 1e6, rss / 1024)
            print(line)
            if with_peers:
                for name, seconds in peer_loops(root).items():
                    per_table = seconds / (size // 2)
                    print('      %-22s %8.3f s  %6.1f us/dBASE table  %.1fx tabulix-report' % (
                        name, seconds, per_table * 1e6, per_table / (ours / size)))
            shutil.rmtree(root)
    finally:
        shutil.rmtree(work)


def widest_tables(report):
    """Peak memory of a walk over 100 dBASE tables with the most columns a header can hold
    (2,046): a folder of such tables, crafted or not, must not add up in memory."""
    columns = (0xFFFF - 33) // 32
    header = bytearray(32)
    header[0] = 0x03
    header[8:10] = (32 + 32 * columns + 1).to_bytes(2, 'little')
    header[10:12] = (1 + 10 * columns).to_bytes(2, 'little')
    for number in range(columns):
        header += ('C%d' % number).encode().ljust(11, b'\0') + b'C' + bytes(4) + bytes([10]) + bytes(15)
    header += b'\r'
    work = tempfile.mkdtemp(prefix='bench-cli-widest-')
    try:
        for number in range(100):
            with open(os.path.join(work, 'w%03d.dbf' % number), 'wb') as f:
                f.write(header)
        argv = [report, '--recursive', '--json', work]
        print('100 tables of %d columns, --recursive --json: peak RSS %.1f MiB' % (
            columns, peak_rss_kib(argv) / 1024))
    finally:
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[2].split(': ', 1)[1])
    parser.add_argument('build')
    parser.add_argument('--runs', type=int, default=200)
    parser.add_argument('--sizes', default='1000,10000,100000')
    parser.add_argument('--no-peers', action='store_true')
    args = parser.parse_args()
    report = os.path.join(args.build, 'src', 'cli', 'tabulix-report')
    maker = os.path.join(args.build, 'bench', 'bench_make_tables')
    templates = tempfile.mkdtemp(prefix='bench-cli-tables-')
    try:
        subprocess.run([maker, templates], check=True)
        single_table(report, os.path.join(templates, 'wide255.dbf'), args.runs)
        widest_tables(report)
        trees(report, templates, [int(size) for size in args.sizes.split(',')], not args.no_peers)
    finally:
        shutil.rmtree(templates)


if __name__ == '__main__':
    main()
