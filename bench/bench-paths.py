#!/usr/bin/env python3
"""Costs that grow with the size of a folder or of a header, where a quadratic path would show.

usage: bench-paths.py BUILD_FOLDER [--runs N] [--tables N] [--columns N] [--linked-tables N]
                      [--database-copies N] [--corpus FOLDER] [--report PROGRAM]

1. One folder of 5,000 tables (20 columns each): `tabulix-report -r FOLDER` against
   `tabulix-report FOLDER/*.dbf`, every table named on its own as a shell expands the pattern.
   Both read each folder once; the named form must stay within 2x of the walk.
2. A Paradox header of 6,000 columns all named "a" (some 60 KB), renamed a, a_1, ... a_5999:
   the plain report and --json.
3. One folder of 4,000 Visual FoxPro tables whose backlinks name the database container beside
   them (a real one from the sample corpus, when it is there), against the same tables with the
   backlinks cleared: `tabulix-report -r` must stay within 2x, the container and its memo being
   looked for in the walk's listing of the folder, not in a fresh one per table.
4. A tree of folders, each a copy of a real container-linked database (Northwind, whose
   relations name parents that come later in the walk): `--sql=sqlite -r`, which lists the
   run's tables first and reads a later parent ahead once, against `--sql=postgresql -r`, which
   writes its foreign keys after every table and needs neither.
Medians of N runs each. BUILD_FOLDER is a build tree (build/dev) with tabulix-report and
bench_make_tables built; --report measures another tabulix-report (an older build, say)."""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def seconds(argv):
    """Seconds of one run, output discarded; exits on failure."""
    start = time.perf_counter()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit('%s ... failed with %d: %s' % (argv[0], result.returncode,
                                                 result.stderr[:200].decode(errors='replace')))
    return elapsed


def median(argv, runs):
    return statistics.median(seconds(argv) for _ in range(runs))


def paradox_with_repeated_names(path, columns):
    """A Paradox 7 table without records whose columns are all Alpha(1) named "a"."""
    descriptors = b'\x01\x01' * columns
    names = b'a\x00' * columns
    table_name = b'repeated.db'.ljust(261, b'\x00')
    numbers = b''.join(struct.pack('<h', i + 1) for i in range(columns))
    body = (descriptors + b'\x00' * 4 + b'\x00' * 4 * columns + table_name + names + numbers
            + b'ascii\x00')
    header_size = -(-(0x78 + len(body)) // 2048) * 2048
    if header_size > 0xFFFF:
        sys.exit('%d columns do not fit in a Paradox header' % columns)
    fixed = bytearray(0x78)
    struct.pack_into('<HHBB', fixed, 0x00, columns, header_size, 2, 2)  # record, header, type, KiB
    struct.pack_into('<h', fixed, 0x21, columns)
    struct.pack_into('<I', fixed, 0x25, 0xFF00FF00)  # the checksum lives in the extension: none
    fixed[0x39] = 0x0C  # version 7
    struct.pack_into('<H', fixed, 0x6A, 1252)
    with open(path, 'wb') as out:
        out.write((bytes(fixed) + body).ljust(header_size, b'\x00'))


def named_against_walk(report, sample, tables, runs):
    folder = tempfile.mkdtemp(prefix='tabulix-bench-paths-')
    try:
        for i in range(tables):
            shutil.copyfile(sample, os.path.join(folder, 't%05d.dbf' % i))
        named = [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
        walk = median([report, '-r', folder], runs)
        one_by_one = median([report] + named, runs)
        print('%d tables in one folder (median of %d runs)' % (tables, runs))
        print('  tabulix-report -r FOLDER        %8.3f s' % walk)
        print('  tabulix-report FOLDER/*.dbf     %8.3f s   %.2fx the walk (goal: at most 2x)'
              % (one_by_one, one_by_one / walk))
    finally:
        shutil.rmtree(folder)


def repeated_names(report, columns, runs):
    folder = tempfile.mkdtemp(prefix='tabulix-bench-paths-')
    try:
        table = os.path.join(folder, 'repeated.db')
        paradox_with_repeated_names(table, columns)
        print('Paradox header of %d bytes, %d columns all named "a" (median of %d runs)'
              % (os.path.getsize(table), columns, runs))
        print('  report                          %8.3f s' % median([report, table], runs))
        print('  --json                          %8.3f s' % median([report, '--json', table], runs))
    finally:
        shutil.rmtree(folder)


def container_linked(report, corpus, tables, runs):
    source = os.path.join(corpus, 'companions', 'go-dbase', 'database')
    if not os.path.isdir(source):
        print('container-linked tables: no sample corpus at %s, left out' % corpus)
        return
    with open(os.path.join(source, 'expense details.dbf'), 'rb') as table:
        linked = table.read()
    header_length = struct.unpack_from('<H', linked, 8)[0]
    backlink = slice(header_length - 263, header_length)  # Visual FoxPro keeps it last
    free = bytearray(linked)
    free[backlink] = bytes(263)
    figures = {}
    for kind, data in (('free', bytes(free)), ('linked', linked)):
        folder = tempfile.mkdtemp(prefix='tabulix-bench-paths-')
        try:
            for name in ('EXPENSES.DBC', 'EXPENSES.DCT', 'EXPENSES.DCX'):
                shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
            for i in range(tables):
                with open(os.path.join(folder, 't%05d.dbf' % i), 'wb') as out:
                    out.write(data)
            figures[kind] = median([report, '-r', folder], runs)
        finally:
            shutil.rmtree(folder)
    print('%d Visual FoxPro tables in one folder with their container (median of %d runs)'
          % (tables, runs))
    print('  backlinks cleared               %8.3f s' % figures['free'])
    print('  backlinks to the container      %8.3f s   %.2fx (goal: at most 2x)'
          % (figures['linked'], figures['linked'] / figures['free']))


def sqlite_foreign_keys(report, corpus, copies, runs):
    source = os.path.join(corpus, 'companions', 'xsharp', 'VfpTestData')
    if not os.path.isdir(source):
        print('container-linked databases: no sample corpus at %s, left out' % corpus)
        return
    root = tempfile.mkdtemp(prefix='tabulix-bench-paths-')
    try:
        for i in range(copies):
            shutil.copytree(source, os.path.join(root, 'db%04d' % i))
        tables = sum(name.lower().endswith('.dbf') for name in os.listdir(source)) * copies
        figures = {dialect: median([report, '--sql=' + dialect, '-r', root], runs)
                   for dialect in ('postgresql', 'sqlite')}
    finally:
        shutil.rmtree(root)
    print('%d folders, each a container-linked database, %d tables (median of %d runs)'
          % (copies, tables, runs))
    print('  --sql=postgresql -r             %8.3f s' % figures['postgresql'])
    print('  --sql=sqlite -r                 %8.3f s   %.2fx'
          % (figures['sqlite'], figures['sqlite'] / figures['postgresql']))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--tables', type=int, default=5000)
    parser.add_argument('--columns', type=int, default=6000)
    parser.add_argument('--report')
    parser.add_argument('--linked-tables', type=int, default=4000)
    parser.add_argument('--database-copies', type=int, default=300)
    parser.add_argument('--corpus', default=os.path.join(os.path.dirname(os.path.abspath(
        __file__)), '..', '..', 'shared', 'corpus'))
    args = parser.parse_args()
    report = args.report or os.path.join(args.build, 'src', 'cli', 'tabulix-report')
    maker = os.path.join(args.build, 'bench', 'bench_make_tables')
    samples = tempfile.mkdtemp(prefix='tabulix-bench-samples-')
    try:
        subprocess.run([maker, samples], check=True)
        named_against_walk(report, os.path.join(samples, 't20.dbf'), args.tables, args.runs)
        repeated_names(report, args.columns, args.runs)
        container_linked(report, args.corpus, args.linked_tables, args.runs)
        sqlite_foreign_keys(report, args.corpus, args.database_copies, args.runs)
    finally:
        shutil.rmtree(samples)


if __name__ == '__main__':
    main()
