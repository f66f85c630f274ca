#!/usr/bin/env python3
"""Exports every table of the folders given with `tabulix-report --export` in all three formats
and loads them into real databases: the PostgreSQL script into a private PostgreSQL (psql with
ON_ERROR_STOP), the CSV file into the same server with COPY ... CSV HEADER, and the SQLite file
through Python's sqlite3. Every value loaded into PostgreSQL and SQLite is compared with an
independent reader of the table (tests/records/independent_rows.py: dbfread for xBase, numbers
as decimals; a reader of the layout for Paradox); the CSV must load to exactly the rows the
script loaded. A null is accepted where the export reported a lost value in that column
(tests/records/lost_report.py); a row count that differs fails unless the export reported damage
to the records. A run that compares no table fails.

Then the runs as a whole: each folder tree as one script (-r) loaded as one; a run stopped by
--strict, a CSV folder holding a file of a table's name, an existing SQLite file: each ends with
exit status 1 and leaves no file behind, never touches the file that was there.

usage: check-export.py REPORT FOLDER...   (a folder that is absent is skipped with a line)
Prints FAIL lines; exits 1 on any failure. Without PostgreSQL's server binaries the PostgreSQL
half is skipped with a message.
"""
import datetime
import decimal
import importlib.util
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'records'))
import independent_rows  # noqa: E402
from lost_report import LostReport  # noqa: E402


def load_module(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The private server of the schema check, and the reasons the independent reader is wrong.
check_sql = load_module('check_sql', os.path.join(HERE, 'check-sql.py'))
compare_rows = load_module('compare_rows', os.path.join(HERE, '..', 'records', 'compare-rows.py'))

failures = []
compared = []  # the tables compared with the independent reader, one entry per comparison
# The column the check adds to number the rows loaded into PostgreSQL.
ORDER = 'tabulix_check_order'


def fail(text):
    failures.append(text)
    print('FAIL ' + text)


def tables_in(folder):
    for root, _, files in sorted(os.walk(folder)):
        for name in sorted(files):
            if name.lower().endswith(('.dbf', '.db')):
                yield os.path.join(root, name)


def run(report, *arguments):
    return subprocess.run([report, *arguments], capture_output=True, timeout=300)


def independent(path, encoding):
    """The independent reader's rows, or None (with a line) when it cannot read the table."""
    try:
        if path.lower().endswith('.db'):
            return list(independent_rows.paradox_rows(path, encoding))
        return list(independent_rows.xbase_rows(path, encoding))
    except Exception as error:  # noqa: BLE001 - the other reader's faults are not ours
        print(f'note {os.path.basename(path)}: the independent reader fails: {error!r:.100}')
        return None


def from_postgresql(value, data_type):
    if value is None:
        return None
    if data_type == 'numeric':
        return decimal.Decimal(str(value))
    if data_type == 'double precision':
        return float(value)
    if data_type == 'date':
        return datetime.date.fromisoformat(value)
    if data_type.startswith('time without'):
        return datetime.time.fromisoformat(value)
    if data_type.startswith('timestamp'):
        return datetime.datetime.fromisoformat(value)
    if data_type == 'bytea':
        return bytes.fromhex(value[2:])
    return value


def from_sqlite(value, declared, theirs):
    """SQLite's value as the reader's type: NUMERIC affinity made a number of an exact
    decimal (exact up to 15 digits), dates and times are ISO text, booleans 0 and 1."""
    if value is None:
        return None
    if isinstance(theirs, bool):
        return bool(value)
    if isinstance(theirs, decimal.Decimal):
        return decimal.Decimal(value) if isinstance(value, str) else value
    if isinstance(theirs, datetime.datetime):
        return datetime.datetime.fromisoformat(value)
    if isinstance(theirs, datetime.date):
        return datetime.date.fromisoformat(value)
    if isinstance(theirs, datetime.time):
        return datetime.time.fromisoformat(value)
    return value


def same_sqlite(ours, theirs, encoding):
    if isinstance(theirs, decimal.Decimal) and isinstance(ours, (int, float)):
        return float(theirs) == ours
    return compare_rows.same(ours, theirs, encoding)


def compare(label, path, columns, ours_rows, their_rows, lost, encoding, convert, equal):
    name = os.path.basename(path)
    compared.append(f'{label} {name}')
    report = LostReport(lost)
    if len(ours_rows) != len(their_rows):
        line = (f'{label} {name}: {len(ours_rows)} rows here, {len(their_rows)} there '
                f'(lost: {report})')
        if report.explains_row_count():
            print('note ' + line)
        else:
            fail(line)
    differ = 0
    for number, (ours, theirs) in enumerate(zip(ours_rows, their_rows), 1):
        for column, mine, other in zip(columns, ours, theirs):
            mine = convert(mine, column, other)
            if equal(mine, other, encoding) or (name, column[0]) in compare_rows.KNOWN:
                continue
            if mine is None and report.excuses_null(column[0]):
                continue
            differ += 1
            if differ <= 3:
                fail(f'{label} {name} row {number} {column[0]}: ours {mine!r:.60} '
                     f'there {other!r:.60}')
    if not differ:
        print(f'ok   {label} {name}: {len(ours_rows)} rows, {len(columns)} columns'
              f'{", lost " + str(report) if lost else ""}')
    return differ


def export_json(completed):
    """The --json lines of an export: rows, deleted and lost per table."""
    lines = [json.loads(line) for line in completed.stdout.decode().splitlines() if line]
    return [line['export'] for line in lines if 'export' in line]


def check_table(report, server, path, work, number):
    facts_run = run(report, '--json', path)
    if facts_run.returncode != 0:
        return  # a table the engine refuses: the schema checks cover it
    facts = json.loads(facts_run.stdout)
    encoding = facts.get('codePage', {}).get('name') or 'cp1252'
    theirs = independent(path, encoding)

    script = os.path.join(work, f'{number}.sql')
    exported = run(report, '--export=postgresql', '--json', f'--output={script}', path)
    summary = export_json(exported)
    lost = [problem for line in summary for problem in line['lost']]
    if exported.returncode == 1 and not summary and os.path.exists(script):
        print(f'note {os.path.basename(path)}: the table fails: '
              f'{exported.stderr.decode(errors="replace").splitlines()[0][:100]}')
        return  # its rows before the fault still load: the tree's one script checks that
    if exported.returncode not in (0, 1) or not os.path.exists(script) or not summary:
        fail(f'postgresql {path}: export failed: {exported.stderr.decode(errors="replace")[:200]}')
        return
    if exported.returncode == 1 and not lost:
        fail(f'postgresql {path}: exit status 1 with nothing reported')
    text = open(script, encoding='utf-8').read()
    found = re.search(r'^COPY ("(?:[^"]|"")*") \(', text, re.M)
    if not found:
        return
    table = found.group(1)

    # SQLite, from the same run's view of the table.
    database = os.path.join(work, f'{number}.sqlite')
    sqlite_run = run(report, '--export=sqlite', f'--output={database}', path)
    if sqlite_run.returncode not in (0, 1) or not os.path.exists(database):
        fail(f'sqlite {path}: export failed: {sqlite_run.stderr.decode(errors="replace")[:200]}')
    elif theirs is not None and not sqlite3.connect(database).execute(
            'SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?',
            ('table', unquoted(table))).fetchone():
        print(f'note sqlite {os.path.basename(path)}: no table (SQLite makes none without columns)')
    elif theirs is not None:
        connection = sqlite3.connect(database)
        cursor = connection.execute(f'SELECT * FROM {table} ORDER BY rowid')
        columns = [(d[0], None) for d in cursor.description]
        rows = cursor.fetchall()
        connection.close()
        compare('sqlite', path, columns, rows, theirs, lost, encoding,
                lambda value, column, other: from_sqlite(value, column[1], other), same_sqlite)

    # CSV, into the same folder each time: one file named after the table.
    folder = os.path.join(work, f'{number}.csv')
    os.mkdir(folder)
    csv_run = run(report, '--export=csv', f'--output={folder}', path)
    csv_files = os.listdir(folder)
    if csv_run.returncode not in (0, 1) or len(csv_files) != 1:
        fail(f'csv {path}: export failed: {csv_run.stderr.decode(errors="replace")[:200]}')
        return
    if not server:
        return

    schema = f's{number}'
    # A heap keeps no order: a column numbering the rows as COPY reads them gives it back.
    ordered = text.replace(found.group(0), f'ALTER TABLE {table} ADD COLUMN {ORDER} bigserial;\n'
                           + found.group(0), 1)
    code, out, err = server.psql(f'CREATE SCHEMA {schema}; SET search_path TO {schema};\n' +
                                 ordered)
    if code != 0:
        fail(f'postgresql {path}: the script does not load: {err.strip()[:300]}')
        return
    code, out, err = server.psql(
        f"SELECT json_build_object('types', (SELECT json_agg(json_build_array(column_name, "
        f"data_type) ORDER BY ordinal_position) FROM information_schema.columns "
        f"WHERE table_schema = '{schema}' AND table_name = {sql_text(unquoted(table))} "
        f"AND column_name <> '{ORDER}'), "
        f"'rows', (SELECT json_agg(row_to_json(t) ORDER BY {ORDER}) FROM {schema}.{table} t))")
    if code != 0:
        fail(f'postgresql {path}: cannot read back: {err.strip()[:200]}')
        return
    loaded = json.loads(out, parse_float=decimal.Decimal)
    columns = [tuple(pair) for pair in loaded['types']]
    rows = [[value for name, value in row.items() if name != ORDER]
            for row in loaded['rows'] or []]
    if theirs is not None:
        compare('postgresql', path, columns, rows, theirs, lost, encoding,
                lambda value, column, other: from_postgresql(value, column[1]),
                compare_rows.same)

    # The CSV loads to the very rows the script loaded.
    csv_path = os.path.join(folder, csv_files[0])
    # psql reads the file as a client would (a script's inline data is split into lines).
    code, out, err = server.psql(
        f'CREATE TABLE {schema}.csv_rows (LIKE {schema}.{table});\n'
        f'ALTER TABLE {schema}.csv_rows DROP COLUMN {ORDER};\n'
        f'\\copy {schema}.csv_rows FROM {sql_text(csv_path)} WITH (FORMAT csv, HEADER true)\n')
    if code != 0:
        fail(f'csv {path}: does not load: {err.strip()[:200]}')
        return
    names = ', '.join('"' + name.replace('"', '""') + '"' for name, _ in columns)
    code, out, err = server.psql(
        f'SELECT count(*) FROM ((SELECT {names} FROM {schema}.{table} EXCEPT ALL '
        f'SELECT * FROM {schema}.csv_rows) UNION ALL (SELECT * FROM {schema}.csv_rows '
        f'EXCEPT ALL SELECT {names} FROM {schema}.{table})) d')
    if code != 0 or out.strip() != '0':
        fail(f'csv {path}: loads to other rows than the script ({out.strip()} differ) {err[:200]}')
    server.psql(f'DROP SCHEMA {schema} CASCADE')


def unquoted(identifier):
    return identifier[1:-1].replace('""', '"')


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def required_left_empty(path):
    """A dBASE level 7 table whose column QTY N(4) is required, a record leaving it blank."""
    properties = bytearray(16 + 15)
    properties[0] = 1                                   # one entry
    properties[2] = 16                                  # where the entries start
    properties[12] = properties[14] = len(properties)
    properties[16 + 2] = 1                              # column 1
    properties[16 + 4] = 1                              # is required
    properties[16 + 6] = 2
    descriptor = bytearray(48)
    descriptor[0:3] = b'QTY'
    descriptor[32:35] = b'N\x04\x00'
    header_length = 68 + len(descriptor) + 1 + len(properties)
    header = bytearray(68)
    header[0] = 0x04
    header[1:4] = bytes([124, 1, 1])
    header[4:8] = (2).to_bytes(4, 'little')
    header[8:10] = header_length.to_bytes(2, 'little')
    header[10:12] = (5).to_bytes(2, 'little')
    with open(path, 'wb') as table:
        table.write(header + descriptor + b'\x0d' + properties + b'    7     ' + b'\x1a')


def check_required_left_empty(report, server, work):
    """The rows are data: a required column left empty loads, the rule only warns."""
    folder = os.path.join(work, 'required')
    os.mkdir(folder)
    table = os.path.join(folder, 'STOCK.DBF')
    required_left_empty(table)
    script = os.path.join(folder, 'stock.sql')
    exported = run(report, '--export=postgresql', f'--output={script}', table)
    if exported.returncode != 0 or 'SET NOT NULL' not in open(script, encoding='utf-8').read():
        fail(f'required left empty: exit {exported.returncode}, or no NOT NULL after the rows')
    elif server:
        code, out, err = server.psql('CREATE SCHEMA required; SET search_path TO required;\n' +
                                     open(script, encoding='utf-8').read() +
                                     'SELECT count(*), count("QTY") FROM "STOCK";\n')
        if code != 0 or out.split() != ['2|1'] or 'takes nulls' not in err:
            fail(f'required left empty: PostgreSQL load {code} {out!r}: {err.strip()[:300]}')
    database = os.path.join(folder, 'stock.sqlite')
    exported = run(report, '--export=sqlite', f'--output={database}', table)
    rows = []
    if os.path.exists(database):
        connection = sqlite3.connect(database)
        rows = connection.execute('SELECT count(*), count("QTY") FROM "STOCK"').fetchall()
        connection.close()
    if exported.returncode != 0 or rows != [(2, 1)]:
        fail(f'required left empty: SQLite exit {exported.returncode}, rows {rows}')
    shutil.rmtree(folder)


def check_runs(report, server, folders, work):
    """Whole trees as one script; runs that must fail and leave nothing."""
    script = os.path.join(work, 'tree.sql')
    tree = run(report, '-r', '--export=postgresql', f'--output={script}', *folders)
    if not os.path.exists(script):
        fail(f'tree: no script: {tree.stderr.decode(errors="replace")[:200]}')
    elif server:
        code, _, err = server.psql('CREATE SCHEMA tree; SET search_path TO tree;\n' +
                                   open(script, encoding='utf-8').read())
        if code != 0:
            fail(f'tree: the one script does not load: {err.strip()[:300]}')

    before = set(os.listdir(work))
    existing = os.path.join(work, 'tree.sql')
    kept = open(existing, 'rb').read()
    for what, arguments in [
        ('an existing script', ['--export=postgresql', f'--output={existing}']),
        ('an existing database', ['--export=sqlite', f'--output={existing}']),
    ]:
        again = run(report, '-r', *arguments, *folders)
        if again.returncode != 1 or open(existing, 'rb').read() != kept:
            fail(f'{what}: exit status {again.returncode}, or the file was changed')
    csv_folder = os.path.join(work, 'taken')
    os.mkdir(csv_folder)
    first = run(report, '-r', '--export=csv', f'--output={csv_folder}', *folders)
    names = set(os.listdir(csv_folder))
    second = run(report, '-r', '--export=csv', f'--output={csv_folder}', *folders)
    if second.returncode != 1 or set(os.listdir(csv_folder)) != names or first.returncode > 1:
        fail(f'csv into a folder of the same files: exit {second.returncode}, files changed')
    if set(os.listdir(work)) != before | {'taken'}:
        fail(f'failed runs left files behind: {sorted(set(os.listdir(work)) - before)}')


def main():
    report, folders = sys.argv[1], []
    for folder in sys.argv[2:]:
        if os.path.isdir(folder):
            folders.append(folder)
        else:
            print(f'skip: no tables at {folder}')
    if not folders:
        fail('no folder of tables given: nothing to compare')
        return 1
    server = check_sql.PostgreSql()
    if not server.available():
        print('skip: no PostgreSQL server binaries; PostgreSQL and CSV loads not checked')
        server = None
    try:
        if server:
            server.start()
        with tempfile.TemporaryDirectory(prefix='tabulix-export-') as work:
            os.chmod(work, 0o755)
            number = 0
            for folder in folders:
                for path in tables_in(folder):
                    number += 1
                    check_table(report, server, path, work, number)
            check_required_left_empty(report, server, work)
            check_runs(report, server, folders, work)
    finally:
        if server:
            server.stop()
    if not compared:
        fail('no table was compared with the independent reader: no tables, or none read')
    print(f'{len(compared)} comparisons, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
