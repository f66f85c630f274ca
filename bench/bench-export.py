#!/usr/bin/env python3
"""The row exports' speed and memory on a large table, side by side with other tools.

usage: bench-export.py BUILD_FOLDER [--size-mb 1024] [--runs 3]

Writes a dBASE III table of about SIZE_MB (code-page mark 0x57, Windows-1252; columns C(30),
N(12,2), D, L and a memo M in one row of ten, in a .dbt of 512-byte blocks) into a temporary
folder, reads it and its memo once so they are in the page cache, then times (medians of RUNS,
run in turn):
  cat TABLE MEMO > /dev/null
  pgdbf (Debian's PostgreSQL converter) > /dev/null
  tabulix-report --export=postgresql > /dev/null, and --export=csv --output=- > /dev/null
  tabulix-report --export=sqlite --output=NEW.sqlite
  the sqlite3 shell's .import of Tabulix's own CSV into the same CREATE TABLE
and prints the ratios and the exports' peak memory (GNU time). The goals: the PostgreSQL and
CSV exports at most 0.5x pgdbf and at most 4x cat; the SQLite export at most 1.5x the shell's
import; peak memory under 64 MB."""
import argparse
import importlib.util
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
check_module = importlib.util.spec_from_file_location('bench_check', os.path.join(HERE, 'bench-check.py'))
bench_check = importlib.util.module_from_spec(check_module)
check_module.loader.exec_module(bench_check)

FIELDS = [(b'NAME', b'C', 30, 0), (b'AMOUNT', b'N', 12, 2), (b'BORN', b'D', 8, 0),
          (b'ACTIVE', b'L', 1, 0), (b'NOTES', b'M', 10, 0)]
CP1252_MARK = 0x57
MEMO_BLOCK = 512
GROUP = 10  # records per memo


def write_table(path, memo_path, size_mb):
    record_length = 1 + sum(field[2] for field in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    count = size_mb * 1024 * 1024 // record_length // GROUP * GROUP
    memos = count // GROUP
    header = struct.pack('<BBBBIHH', 0x83, 124, 1, 1, count, header_length, record_length)
    header += bytes(17) + bytes([CP1252_MARK]) + bytes(2)
    for name, letter, length, decimals in FIELDS:
        header += name.ljust(11, b'\0') + letter + bytes(4) + bytes([length, decimals]) + bytes(14)
    header += b'\r'
    # Groups of ten records that differ, the memo pointer of the first one filled in per group.
    groups = []
    for g in range(64):
        rows = []
        for i in range(GROUP):
            n = g * GROUP + i
            rows.append(b' ' + ('Name %d äöü' % n).encode('cp1252').ljust(30) +
                        ('%12.2f' % (n * 3.25 - 500)).encode() +
                        ('%04d%02d%02d' % (1950 + n % 70, 1 + n % 12, 1 + n % 28)).encode() +
                        b'TFYN?'[n % 5:n % 5 + 1])
        groups.append(rows)
    memo_text = ('Memo text, line one;\r\nline two with ä and ß. ' * 4).encode('cp1252')
    memo_block = (memo_text + b'\x1a\x1a').ljust(MEMO_BLOCK, b'\0')
    with open(path, 'wb') as table, open(memo_path, 'wb') as memo:
        table.write(header)
        memo.write(struct.pack('<I', memos + 1).ljust(MEMO_BLOCK, b'\0'))
        chunk, memo_chunk = [], []
        for group in range(memos):
            rows = groups[group % len(groups)]
            chunk.append(rows[0] + b'%10d' % (group + 1))
            for row in rows[1:]:
                chunk.append(row + b' ' * 10)
            memo_chunk.append(memo_block)
            if len(memo_chunk) == 4096:
                table.write(b''.join(chunk))
                memo.write(b''.join(memo_chunk))
                chunk, memo_chunk = [], []
        table.write(b''.join(chunk))
        memo.write(b''.join(memo_chunk))
        table.write(b'\x1a')
    return count


def timed(command):
    """Wall-clock and processor seconds (user and system, children included) of one run: on a
    shared machine the processor time is the steadier figure."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    error = process.stderr.read()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode not in (0, 1):
        sys.exit('failed: %s: %s' % (' '.join(command), error.decode(errors='replace')))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--size-mb', type=int, default=1024)
    parser.add_argument('--runs', type=int, default=3)
    options = parser.parse_args()
    report = os.path.join(options.build, 'src', 'cli', 'tabulix-report')
    peak_memory = bench_check.peak_memory
    with tempfile.TemporaryDirectory(prefix='bench-export-') as folder:
        table = os.path.join(folder, 'LARGE.DBF')
        memo = os.path.join(folder, 'LARGE.DBT')
        count = write_table(table, memo, options.size_mb)
        size = os.path.getsize(table) + os.path.getsize(memo)
        subprocess.run(['cat', table, memo], stdout=subprocess.DEVNULL, check=True)

        # The shell's import: Tabulix's CSV, loaded into Tabulix's CREATE TABLE.
        csv = os.path.join(folder, 'large.csv')
        subprocess.run(['sh', '-c', '"$1" --export=csv --output=- "$2" > "$3"', 'sh', report,
                        table, csv], check=True)
        schema = subprocess.run([report, '--sql=sqlite', table], capture_output=True,
                                check=True).stdout.decode()
        shell_script = os.path.join(folder, 'import.sql')
        with open(shell_script, 'w') as script:
            script.write(schema + '.import --csv --skip 1 %s LARGE\n' % csv)
        database = os.path.join(folder, 'out.sqlite')
        shell_database = os.path.join(folder, 'shell.sqlite')

        def remove(path):
            if os.path.exists(path):
                os.remove(path)

        commands = {
            'cat': ['sh', '-c', 'cat "$1" "$2" > /dev/null', 'cat', table, memo],
            'pgdbf': ['sh', '-c', 'pgdbf -m "$2" "$1" > /dev/null', 'pgdbf', table, memo],
            'postgresql': ['sh', '-c', '"$1" --export=postgresql "$2" > /dev/null', 'r', report,
                           table],
            'csv': ['sh', '-c', '"$1" --export=csv --output=- "$2" > /dev/null', 'r', report,
                    table],
            'sqlite': [report, '--export=sqlite', '--output=' + database, table],
            'shell import': ['sh', '-c', 'sqlite3 "$1" < "$2"', 'sqlite3', shell_database,
                             shell_script],
        }
        if not shutil.which('pgdbf'):
            print('pgdbf is not installed (Debian package pgdbf): left out')
            del commands['pgdbf']
        times = {name: [] for name in commands}
        load_before = os.getloadavg()
        for _ in range(options.runs):
            for name, command in commands.items():
                remove(database)
                remove(shell_database)
                times[name].append(timed(command))
        wall = {name: statistics.median(t[0] for t in values) for name, values in times.items()}
        cpu = {name: statistics.median(t[1] for t in values) for name, values in times.items()}
        memory = {'postgresql': peak_memory([report, '--export=postgresql', table], folder),
                  'csv': peak_memory([report, '--export=csv', '--output=-', table], folder)}
        remove(database)
        memory['sqlite'] = peak_memory(commands['sqlite'], folder)

        load_after = os.getloadavg()
        print('table: %d records, %.0f MiB with its memo file (%d memos)'
              % (count, size / 2**20, count // GROUP))
        # Others' work on the machine stretches the wall-clock times: the load says how much.
        print('load average (1, 5, 15 minutes): %.2f %.2f %.2f before the runs, %.2f %.2f %.2f after'
              % (load_before + load_after))
        print('%-13s %9s %9s  (median of %d; processor time: user and system)'
              % ('', 'wall', 'processor', options.runs))
        for name in wall:
            print('%-13s %8.3fs %8.3fs  %6.2f GB/s' % (name, wall[name], cpu[name],
                                                      size / wall[name] / 1e9))

        def ratio(name, other):
            return '%.2fx (processor %.2fx)' % (wall[name] / wall[other], cpu[name] / cpu[other])

        for name in ('postgresql', 'csv'):
            line = '--export=%-10s %s cat (goal at most 4x)' % (name, ratio(name, 'cat'))
            if 'pgdbf' in wall:
                line += ', %s pgdbf (goal at most 0.5x)' % ratio(name, 'pgdbf')
            print(line)
        print("--export=sqlite     %s the shell's .import (goal at most 1.5x)"
              % ratio('sqlite', 'shell import'))
        for name, megabytes in memory.items():
            print('peak memory of --export=%s: %.1f MB (goal under 64 MB)' % (name, megabytes))
    return 0


if __name__ == '__main__':
    sys.exit(main())
