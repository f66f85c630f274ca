#!/usr/bin/env python3
"""--export=parquet's speed, size and memory.

usage: bench-parquet.py BUILD_FOLDER [--size-mb 1024] [--runs 3] [--tables 2000] [--tree-only]

On the large dBASE table of bench-check.py (code-page mark, character, numeric, date and
logical columns), page cache warm: the time of `--export=parquet` against `--export=csv`, the
size of our file against the one DuckDB writes (zstd) from our CSV, and the export's peak
memory. Then a -r export of a tree of TABLES small tables against `-r --json` over it, per
table. Goals: at most 1.5x the CSV export's time, 1.1x DuckDB's size, under 256 MB, and at
most 3x --json per table. The tree's figures are the processor time (user and system) the runs
took, not the time on the clock, so other work on the machine moves them little; --tree-only
measures the tree alone. DuckDB comes from tests/parquet/node_modules
(scripts/install-deps.sh)."""
import argparse
import importlib.util
import os
import resource
import shutil
import statistics
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
_check_module = importlib.util.spec_from_file_location('bench_check', os.path.join(HERE, 'bench-check.py'))
bench_check = importlib.util.module_from_spec(_check_module)
_check_module.loader.exec_module(bench_check)


def export_seconds(command, folder, runs):
    """Median seconds of an export command into a fresh folder; the last output is kept."""
    seconds = []
    for _ in range(runs):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        seconds.append(bench_check.timed(command))
    return statistics.median(seconds)


def cpu_seconds(command, folder=None, runs=1):
    """Median processor seconds (user and system) of a command, into a fresh folder if given."""
    seconds = []
    for _ in range(runs):
        if folder:
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        bench_check.timed(command)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        seconds.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(seconds)


def small_tree(folder, count):
    """count copies of a table of 50 records, 100 to a folder."""
    small = os.path.join(folder, 'small.dbf')
    bench_check.write_table(small, 1)
    with open(small, 'rb') as table:
        header = table.read(32)
        record_length = int.from_bytes(header[10:12], 'little')
        header_length = int.from_bytes(header[8:10], 'little')
        table.seek(0)
        data = bytearray(table.read(header_length + 50 * record_length)) + b'\x1a'
    data[4:8] = (50).to_bytes(4, 'little')
    tree = os.path.join(folder, 'tree')
    for index in range(count):
        sub = os.path.join(tree, 'f%02d' % (index // 100))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, 't%04d.dbf' % index), 'wb') as table:
            table.write(data)
    os.remove(small)
    return tree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--size-mb', type=int, default=1024)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--tables', type=int, default=2000)
    parser.add_argument('--tree-only', action='store_true', help='only the tree of small tables')
    options = parser.parse_args()
    report = os.path.join(options.build, 'src', 'cli', 'tabulix-report')
    with tempfile.TemporaryDirectory(prefix='bench-parquet-') as folder:
        if not options.tree_only:
            large_table(report, folder, options)
        tree_figures(report, folder, options)


def large_table(report, folder, options):
    """The large table: CSV against Parquet, our file's size against DuckDB's, peak memory."""
    table = os.path.join(folder, 'LARGE.DBF')
    count = bench_check.write_table(table, options.size_mb)
    size = os.path.getsize(table)
    subprocess.run(['cat', table], stdout=subprocess.DEVNULL, check=True)
    csv_folder, parquet_folder = os.path.join(folder, 'csv'), os.path.join(folder, 'parquet')
    csv_s = export_seconds([report, '--export=csv', f'--output={csv_folder}', table],
                           csv_folder, options.runs)
    parquet = [report, '--export=parquet', f'--output={parquet_folder}', table]
    parquet_s = export_seconds(parquet, parquet_folder, options.runs)
    ours = os.path.join(parquet_folder, 'LARGE.parquet')
    os.rename(ours, os.path.join(folder, 'ours.parquet'))
    ours = os.path.join(folder, 'ours.parquet')
    shutil.rmtree(parquet_folder)
    os.makedirs(parquet_folder)
    memory = bench_check.peak_memory(parquet, folder)
    csv_file = os.path.join(csv_folder, os.listdir(csv_folder)[0])
    theirs = os.path.join(folder, 'duckdb.parquet')
    subprocess.run(['node', os.path.join(HERE, 'duckdb-parquet.mjs'), csv_file, theirs],
                   check=True)
    print('table: %d records, %.0f MiB' % (count, size / 2**20))
    print('--export=csv: %.3f s' % csv_s)
    print('--export=parquet: %.3f s, %.2fx the CSV export (goal at most 1.5x)'
          % (parquet_s, parquet_s / csv_s))
    print('Parquet file: %.1f MiB, DuckDB\'s (zstd, from our CSV) %.1f MiB: %.2fx (goal at '
          'most 1.1x)' % (os.path.getsize(ours) / 2**20, os.path.getsize(theirs) / 2**20,
                          os.path.getsize(ours) / os.path.getsize(theirs)))
    print('peak memory of --export=parquet: %.1f MB (goal under 256 MB)' % memory)
    for name in ('csv', 'parquet', 'ours.parquet', 'duckdb.parquet', 'LARGE.DBF'):
        path = os.path.join(folder, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def tree_figures(report, folder, options):
    tree = small_tree(folder, options.tables)
    out = os.path.join(folder, 'tree-out')
    json_s = cpu_seconds([report, '-r', '--json', tree], runs=options.runs)
    tree_s = cpu_seconds([report, '-r', '--export=parquet', f'--output={out}', tree], out,
                         options.runs)
    # What writing a file per table costs at all, for scale: --json reads headers only.
    tree_csv_s = cpu_seconds([report, '-r', '--export=csv', f'--output={out}', tree], out,
                             options.runs)
    per_table = lambda seconds: seconds / options.tables * 1000
    print('-r over %d tables, processor time: --json %.3f ms a table, --export=csv %.3f ms, '
          '--export=parquet %.3f ms: %.2fx --json (goal at most 3x), %.2fx --export=csv'
          % (options.tables, per_table(json_s), per_table(tree_csv_s), per_table(tree_s),
             tree_s / json_s, tree_s / tree_csv_s))


if __name__ == '__main__':
    main()
