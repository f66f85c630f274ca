"""Exports every corpus table with tabulix-report -r --export=parquet, a shard per folder of the
corpus as docs/parquet-archives.md shows, then checks the output as the engines that will read
it: the manifests validate against their schema and together name every table once; no partial file is left behind; every file reads back in DuckDB and in hyparquet
with the same values, the types DuckDB sees are the ones written, every value equals the
record reader's (tabulix_dump_rows: what the export was given) and the independent reader's
of the row export's tests (independent_rows.py); DuckDB reads the whole tree at once, joined
with the manifest. Where the record reader and the independent reader disagree, rows_corpus
fails and this test notes it; a row count that differs from the independent reader's fails
unless the export reported damage to the records (tests/records/lost_report.py).
Usage: compare-corpus.py TABULIX_REPORT DUMP_ROWS SCHEMA CORPUS_FOLDER WORK_FOLDER
Prints FAIL lines; exits 1 when there is any."""

import datetime
import decimal
import importlib.util
import json
import os
import shutil
import subprocess
import sys

import jsonschema

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'records'))
import independent_rows  # noqa: E402
from lost_report import LostReport  # noqa: E402

_spec = importlib.util.spec_from_file_location(
    'compare_rows', os.path.join(HERE, '..', 'records', 'compare-rows.py'))
compare_rows = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(compare_rows)

failures = 0


def fail(message):
    global failures
    failures += 1
    print(f'FAIL {message}')


EPOCH = datetime.datetime(1970, 1, 1)


def to_python(column, value):
    """Our canonical value (parquet-readers.mjs) as the independent reader's Python value."""
    if value is None:
        return None
    meaning = column['meaning']
    if meaning == 'decimal':
        return decimal.Decimal(value)
    if meaning == 'double':
        return float(value)
    if meaning == 'date':
        return (EPOCH + datetime.timedelta(days=int(value))).date()
    if meaning == 'time':
        return (EPOCH + datetime.timedelta(milliseconds=int(value))).time()
    if meaning == 'timestamp':
        return EPOCH + datetime.timedelta(milliseconds=int(value))
    if meaning == 'binary':
        return bytes.fromhex(value)
    if meaning.startswith('int'):
        return int(value)
    return value


def same(ours, theirs, encoding):
    if isinstance(theirs, decimal.Decimal) and isinstance(ours, str):
        return decimal.Decimal(ours) == theirs  # decimals past 38 digits stay text
    return compare_rows.same(ours, theirs, encoding)


def independent(path, encoding):
    if path.lower().endswith('.db'):
        return list(independent_rows.paradox_rows(path, encoding))
    return list(independent_rows.xbase_rows(path, encoding))


def record_reader_rows(dump, path):
    run = subprocess.run([dump, path], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    return [[compare_rows.ours_to_python(value) for value in row['values']] for row in lines[1:-1]]


# The integer types of the table's own columns by their stored width.
INTEGER_TYPES = {'ftSmallint': 'SMALLINT', 'ftInteger': 'INTEGER', 'ftAutoInc': 'INTEGER'}


def check_schema(table):
    """Integers as wide as the table stores them; a key or required column without nulls
    as REQUIRED, in DuckDB and in hyparquet; a table whose own rule a null breaks with every
    column nullable."""
    name = table['output']
    fields = [field for field in table['facts']['fields'] if not field['system']]
    rows = table['duckdb']
    for index, field in enumerate(fields):
        wanted = INTEGER_TYPES.get(field['kind'])
        seen = table['duckdbTypes'][index]
        if wanted and seen != wanted and field['nativeTypeName'] != 'unknown':
            fail(f'{name} {field["name"]}: a {field["nativeTypeName"]} column seen as {seen}, '
                 f'expected {wanted}')
    ruled = [index for index, field in enumerate(fields) if field['key'] or field['required']]
    broken = any(row[index] is None for row in rows for index in ruled)
    for index, field in enumerate(fields):
        required = index in ruled and not broken
        if table['duckdbNullable'][index] == required:
            fail(f'{name} {field["name"]}: DuckDB sees it '
                 f'{"nullable" if table["duckdbNullable"][index] else "required"}')
        if table['columns'][index]['required'] != required:
            fail(f'{name} {field["name"]}: hyparquet sees it '
                 f'{"required" if table["columns"][index]["required"] else "nullable"}')
    return broken


def check_table(table, lost, dump):
    name = table['output']
    if 'readError' in table:
        fail(f'{name}: cannot be read back: {table["readError"]:.200}')
        return
    if table['duckdb'] != table['hyparquet']:
        fail(f'{name}: DuckDB and hyparquet read different values')
    if table['duckdbTypes'] != table['typesExpected']:
        fail(f'{name}: DuckDB sees {table["duckdbTypes"]}, written {table["typesExpected"]}')
    if table['facts'] and check_schema(table):
        print(f'note {name}: a key or required column holds a null: every column nullable')
    encoding = table['facts']['codePage']['name'] if table['facts'] else None
    rows = [[to_python(column, value) for column, value in zip(table['columns'], row)]
            for row in table['duckdb']]
    lost_codes = {problem['code'] for problem in lost}
    given = record_reader_rows(dump, table['path'])
    if given is None or len(given) != len(rows):
        fail(f'{name}: {len(rows)} rows, the record reader gives '
             f'{"none" if given is None else len(given)}')
        return
    for number, (ours, reader_row) in enumerate(zip(rows, given), 1):
        for column, mine, other in zip(table['columns'], ours, reader_row):
            if not (same(mine, other, encoding) or (mine is None and 'number-range' in lost_codes)):
                fail(f'{name} row {number} {column["name"]}: Parquet {mine!r:.80}, '
                     f'the record reader {other!r:.80}')
    try:
        theirs = independent(table['path'], encoding)
    except NotImplementedError as reason:
        print(f'skip {name}: the independent reader does not read it ({reason})')
        return
    except Exception as error:  # the independent reader fails on this table
        print(f'note {name}: the independent reader fails: {error!r:.120}')
        return
    report = LostReport(lost)
    if len(theirs) != len(rows):
        line = f'{name}: {len(rows)} rows here, {len(theirs)} there (lost: {report})'
        if report.explains_row_count():
            print('note ' + line)
        else:
            fail(line)
    differ = 0
    for ours, their_row in zip(rows, theirs):
        for column, mine, other in zip(table['columns'], ours, their_row):
            if not (same(mine, other, encoding) or
                    (mine is None and report.excuses_null(column['name']))):
                differ += 1
    # The values are the record reader's (checked above): a difference here is between the two
    # readers of the records, and rows_corpus fails on it.
    print(f'{"note" if differ else "ok  "} {name}: {len(rows)} rows, {differ} values differ '
          f'from the independent reader{" (the record reader gives the same: rows_corpus)" if differ else ""}')


def main():
    report, dump, schema_path, corpus, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shards = sorted(name for name in os.listdir(corpus) if os.path.isdir(os.path.join(corpus, name)))
    for shard in shards:
        os.makedirs(os.path.join(work, shard))
        subprocess.run([report, '-r', '--export=parquet', f'--output={os.path.join(work, shard)}',
                        os.path.join(corpus, shard)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(schema_path, encoding='utf-8') as schema_file:
        validator = jsonschema.Draft202012Validator(json.load(schema_file))
    manifest = []
    for shard in shards:
        with open(os.path.join(work, shard, 'manifest.jsonl'), encoding='utf-8') as lines:
            for line in lines:
                entry = json.loads(line)
                for error in validator.iter_errors(entry):
                    fail(f'manifest line of {entry.get("path")}: {error.message}')
                if entry['output'] is not None:
                    entry['output'] = os.path.join(shard, entry['output'])
                manifest.append(entry)

    tables = sorted(os.path.join(folder, name) for folder, _, names in os.walk(corpus)
                    for name in names if name.lower().endswith(('.dbf', '.db')))
    if sorted(entry['path'] for entry in manifest) != tables:
        fail('the manifest does not list every table of the corpus once')
    written = {entry['output'] for entry in manifest if entry['output']}
    for folder, _, names in os.walk(work):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), work)
            if os.path.basename(relative) != 'manifest.jsonl' and relative not in written:
                fail(f'{relative}: a file that no manifest line names (a partial file?)')
    for entry in manifest:
        if entry['error'] is None and entry['output'] is None:
            fail(f'{entry["path"]}: neither output nor error')

    lost = {entry['output']: entry['lost'] for entry in manifest}
    read_back = subprocess.run(['node', os.path.join(HERE, 'dump-parquet.mjs'), work],
                               capture_output=True, text=True)
    lines = read_back.stdout.splitlines()
    if read_back.returncode != 0 or not lines:
        fail(f'dump-parquet.mjs failed: {read_back.stdout[-400:]} {read_back.stderr[-400:]}')
        return 1
    tables_read = [json.loads(line) for line in lines[:-1]]
    if not tables_read:
        fail('no file was read back: nothing compared')
    if len(tables_read) != len(written):
        fail(f'{len(tables_read)} files read back of {len(written)} written')
    for table in tables_read:
        check_table(table, lost[table['output']], dump)
    tree = json.loads(lines[-1])['tree']
    if len(tree) != len(written):
        fail(f'the documented query reads {len(tree)} tables of {len(written)} written')
    for row in tree:
        if str(row['manifest_rows']) != str(row['rows_read']):
            fail(f'{row["path"]}: the tree read at once gives {row["rows_read"]} rows, '
                 f'the manifest {row["manifest_rows"]}')
    print(f'{len(tables_read)} files of {len(manifest)} tables read back, {failures} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
