#!/usr/bin/env python3
"""Loads the statements of `tabulix-report --sql=...` into a real SQLite and a real PostgreSQL:
each table's alone, checking that each created column has the type the README's mapping gives;
the rows of every dBASE/FoxPro table whose records this script can read (a small reader of the
record layout below), checking that wide numbers come back digit for digit; and each whole tree
(`-r`) as one script, with tables made to clash: the same name in two folders and two formats,
names longer than PostgreSQL keeps, a reserved SQLite prefix, PostgreSQL system column names,
a line break in a folder's name, numbers wider than SQLite's; and the folders given as one
script. In each database, alone and in the one script, every index a table's --json lists is
found in the catalogue on its columns (else by its tag's name) with its uniqueness, or named by
a comment as not translated; in the one script every reference is a foreign key with its rules,
or a comment says why not. Nothing in a catalogue is left that no index or reference explains.

usage: check-sql.py REPORT [--samples PROGRAM] FOLDER...

PROGRAM prints scripts of hand-built schemas (keys, indexes, rules, references) for a dialect;
they are loaded as they are and their indexes and constraints counted in each catalogue.

PostgreSQL runs as a throw-away cluster in a temporary folder, owned by an unprivileged user
(nobody) when the test runs as root, listening only on a Unix socket in that folder; it is
stopped and removed however the test ends. Without the server binaries the PostgreSQL half is
skipped with a message (exit 0 only when SQLite passed). Exits 1 on any failure.
"""
import glob
import json
import os
import pwd
import shlex
import shutil
import sqlite3
from decimal import Decimal
import subprocess
import sys
import tempfile

# The mapping as the README states it: (format, native type) -> (PostgreSQL, SQLite); {w} is
# the width, {d} the decimals. Identity columns are checked separately.
XBASE = {
    'C': ('character varying({w})', 'VARCHAR({w})'),
    'V': ('character varying({w})', 'VARCHAR({w})'),
    'N': ('numeric({l},{d})', 'NUMERIC({l},{d})'),
    'F': ('numeric({l},{d})', 'NUMERIC({l},{d})'),
    'D': ('date', 'DATE'),
    'L': ('boolean', 'BOOLEAN'),
    'M': ('text', 'TEXT'),
    'G': ('bytea', 'BLOB'),
    'P': ('bytea', 'BLOB'),
    'Q': ('bytea', 'BLOB'),
    'W': ('bytea', 'BLOB'),
    'I': ('integer', 'INTEGER'),
    '+': ('integer', 'INTEGER'),
    'O': ('double precision', 'REAL'),
    '@': ('timestamp without time zone', 'TIMESTAMP'),
    'T': ('timestamp without time zone', 'TIMESTAMP'),
    'Y': ('numeric(19,4)', 'NUMERIC(19,4)'),
}
PARADOX = {
    0x01: ('character varying({w})', 'VARCHAR({w})'),
    0x02: ('date', 'DATE'),
    0x03: ('smallint', 'SMALLINT'),
    0x04: ('integer', 'INTEGER'),
    0x05: ('numeric', 'NUMERIC'),
    0x06: ('double precision', 'REAL'),
    0x09: ('boolean', 'BOOLEAN'),
    0x0C: ('text', 'TEXT'),
    0x0D: ('bytea', 'BLOB'),
    0x0E: ('bytea', 'BLOB'),
    0x0F: ('bytea', 'BLOB'),
    0x10: ('bytea', 'BLOB'),
    0x14: ('time without time zone', 'TIME'),
    0x15: ('timestamp without time zone', 'TIMESTAMP'),
    0x16: ('integer', 'INTEGER'),
    0x17: ('numeric(32,{d})', 'NUMERIC(32,{d})'),
    0x18: ('bytea', 'BLOB'),
}
BINARY = ('bytea', 'BLOB')
# SQLite's numbers are doubles or 64-bit integers: a column that holds more digits is TEXT there.
SQLITE_EXACT_DIGITS = 15


def digits(table, field):
    """Significant digits a numeric column can hold, or 0 for a column that is not one."""
    if table['format'] == 'paradox':
        return 32 if field['nativeType'] == 0x17 else 0
    letter = field['nativeType']
    if letter == 'Y':
        return 19
    if letter in 'NF' and field['kind'] != 'ftUnknown':
        return field['length'] - (1 if field['decimals'] > 0 and field['length'] > 0 else 0)
    return 0


def expected_type(table, field, dialect):
    """The type the mapping gives this column: 0 PostgreSQL, 1 SQLite."""
    if field['kind'] == 'ftUnknown':
        return BINARY[dialect]
    if dialect == 1 and digits(table, field) > SQLITE_EXACT_DIGITS \
            and field.get('autoIncrement') is None:
        return 'TEXT'
    if table['format'] == 'paradox':
        pattern = PARADOX[field['nativeType']][dialect]
    else:
        letter = field['nativeType']
        if letter == 'B':
            pattern = ('double precision', 'REAL') if field['kind'] == 'ftFloat' else BINARY
            pattern = pattern[dialect]
        elif field['binary'] and letter in 'CVM':
            pattern = BINARY[dialect]
        else:
            pattern = XBASE[letter][dialect]
    if '{l}' in pattern and (field['length'] == 0 or field['decimals'] > field['length']):
        pattern = pattern.split('(')[0]
    return pattern.format(w=field['size'], l=field['length'], d=field['decimals'])


def tables_in(folders):
    found = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            found += [os.path.abspath(os.path.join(root, name)) for name in files
                      if name.lower().endswith(('.dbf', '.db'))]
    return sorted(found)


def run_report(report, *arguments):
    # A session of its own: no terminal to ask for a password on.
    result = subprocess.run([report, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                            start_new_session=True, timeout=120, check=False)
    return result.stdout.decode('utf-8')


def opened_tables(report, tables):
    """(path, facts, PostgreSQL statement, SQLite statement) of each table that opens."""
    lines = run_report(report, '--json', '--', *tables).splitlines()
    facts = [json.loads(line) for line in lines]
    opened = [(table, table_facts) for table, table_facts in zip(tables, facts)
              if 'error' not in table_facts]
    paths = [table for table, _ in opened]
    # One statement per table, each followed by an empty line.
    postgres = run_report(report, '--sql=postgresql', '--', *paths).split('\n\n')[:-1]
    sqlite = run_report(report, '--sql=sqlite', '--', *paths).split('\n\n')[:-1]
    if not len(lines) == len(tables) or not len(postgres) == len(sqlite) == len(paths):
        raise SystemExit('FAIL the report did not give one answer per table')
    return [(table, table_facts, postgres[i] + '\n', sqlite[i] + '\n')
            for i, (table, table_facts) in enumerate(opened)]


def listed(facts):
    return [field for field in facts['fields'] if not field['system']]


def sql_name(field):
    """The column's name in the statements: a container's long name stands for the short one."""
    return field.get('longName') or field['name']


def in_primary_key(facts, field):
    """A Paradox key field, or a column of the primary key a container or .px names."""
    return field['key'] or any(index['primary'] and index['fields'] == [field['name']]
                               for index in facts.get('indexes', []))


def may_be_not_null(facts, field):
    return in_primary_key(facts, field) or field.get('required') is True


def sqlite_loaded(script, what, failures):
    """An in-memory database holding the script, or None (and a failure) when it is refused.
    Foreign keys are on, and each must find its parent and the parent's key (else SQLite
    reports a mismatch)."""
    database = sqlite3.connect(':memory:')
    try:
        database.execute('PRAGMA foreign_keys = ON')
        database.executescript(script)
        database.execute('PRAGMA foreign_key_check').fetchall()
    except sqlite3.Error as error:
        failures.append(f'sqlite {what}: {error}\n{script}')
        return None
    return database


def check_sqlite(opened, failures):
    """Each table alone: its columns, and its indexes accounted for; returns the tally."""
    tally = new_tally()
    for table, facts, _, statement in opened:
        database = sqlite3.connect(':memory:')
        try:
            database.executescript(statement)
        except sqlite3.Error as error:
            failures.append(f'sqlite {table}: {error}\n{statement}')
            continue
        created = database.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table'").fetchone()
        if not created:
            if listed(facts):
                failures.append(f'sqlite {table}: no table created')
            continue
        name = created[0]
        columns = database.execute(f'PRAGMA table_info("{name}")').fetchall()
        fields = listed(facts)
        if [column[1] for column in columns] != [sql_name(field) for field in fields]:
            failures.append(f'sqlite {table}: columns {[c[1] for c in columns]}')
            continue
        for column, field in zip(columns, fields):
            want = expected_type(facts, field, 1)
            if column[2] != want:
                failures.append(f'sqlite {table}: {field["name"]} is {column[2]}, not {want}')
            if bool(column[5]) != in_primary_key(facts, field):
                failures.append(f'sqlite {table}: {field["name"]} key {bool(column[5])}')
            if column[3] and not may_be_not_null(facts, field):
                failures.append(f'sqlite {table}: {field["name"]} is NOT NULL')
        failures += [f'sqlite {ascii(table)}: {failure}' for failure in account_indexes(
            facts, statement, name, sqlite_catalogue(database, name)[0], tally)]
    return tally


class PostgreSql:
    """A private cluster under a temporary folder, reached through its Unix socket only."""

    def __init__(self):
        binaries = sorted(glob.glob('/usr/lib/postgresql/*/bin'))
        self.bin = binaries[-1] if binaries else None
        self.folder = None
        self.started = False
        self.user = None

    def available(self):
        return self.bin and os.access(os.path.join(self.bin, 'pg_ctl'), os.X_OK) \
            and shutil.which('psql')

    def _as_user(self, command, **options):
        if os.geteuid() == 0:
            command = ['setpriv', f'--reuid={self.user.pw_uid}', f'--regid={self.user.pw_gid}',
                       '--clear-groups', '--', *command]
        return subprocess.run(command, capture_output=True, timeout=120, check=False,
                              env={'PATH': os.environ.get('PATH', ''), 'LC_ALL': 'C.UTF-8',
                                   'HOME': self.folder}, cwd=self.folder, **options)

    def start(self):
        self.folder = tempfile.mkdtemp(prefix='tabulix-pg-')
        self.user = pwd.getpwnam('nobody') if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())
        os.chown(self.folder, self.user.pw_uid, self.user.pw_gid)
        data = os.path.join(self.folder, 'data')
        result = self._as_user([os.path.join(self.bin, 'initdb'), '-D', data, '--auth=trust',
                                '--encoding=UTF8', '--no-sync', '-U', 'tabulix'])
        if result.returncode != 0:
            raise RuntimeError('initdb failed: ' + result.stderr.decode(errors='replace'))
        result = self._as_user([os.path.join(self.bin, 'pg_ctl'), '-D', data, '-w', '-l',
                                os.path.join(self.folder, 'log'), '-o',
                                f"-c listen_addresses='' -k {shlex.quote(self.folder)} -c fsync=off", 'start'])
        self.started = result.returncode == 0
        if not self.started:
            log = open(os.path.join(self.folder, 'log'), errors='replace').read()
            raise RuntimeError('pg_ctl start failed: ' + log)

    def psql(self, sql):
        result = self._as_user(['psql', '-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-h',
                                self.folder, '-U', 'tabulix', '-d', 'postgres'],
                               input=sql.encode('utf-8'))
        return result.returncode, result.stdout.decode('utf-8'), result.stderr.decode('utf-8')

    def stop(self):
        if self.started:
            self._as_user([os.path.join(self.bin, 'pg_ctl'), '-D',
                           os.path.join(self.folder, 'data'), '-m', 'immediate', '-w', 'stop'])
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def check_postgresql(server, opened, failures):
    """Each table alone: its columns, and its indexes accounted for; returns the tally."""
    tally = new_tally()
    # One session for every table: each statement in a transaction that is rolled back, so the
    # names never collide, after a marker line that says which table the rows belong to.
    query = ("SELECT column_name, format_type(atttypid, atttypmod), is_identity, "
             "attnotnull, coalesce(i.indisprimary, false) "
             "FROM information_schema.columns c JOIN pg_attribute a "
             "ON a.attrelid = (quote_ident(c.table_name))::regclass AND a.attname = c.column_name "
             "LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
             "AND a.attnum = ANY(i.indkey) "
             "WHERE c.table_schema = 'public' ORDER BY c.ordinal_position;")
    script = ''.join(f'\\echo @@{index}\nBEGIN;\n{statement}{query}\n\\echo ##\n{PG_INDEXES}\n'
                     'ROLLBACK;\n' for index, (_, _, statement, _) in enumerate(opened))
    code, out, err = server.psql(script)
    rows_of = {}
    indexes_of = {}
    current = None
    for line in out.splitlines():
        if line.startswith('@@'):
            current = int(line[2:])
            rows_of[current] = []
            indexes_of[current] = None
        elif line == '##' and current is not None:
            indexes_of[current] = []
        elif line and current is not None:
            if indexes_of[current] is None:
                rows_of[current].append(line.split('|'))
            else:
                indexes_of[current].append(line)
    if code != 0:
        table, _, statement, _ = opened[current if current is not None else 0]
        failures.append(f'postgresql {table}: {err.strip()}\n{statement}')
        return tally
    for index, (table, facts, statement, _) in enumerate(opened):
        name = created_table(statement)
        indexes = postgresql_catalogue(indexes_of.get(index) or [])[0].get(name, [])
        failures += [f'postgresql {ascii(table)}: {failure}'
                     for failure in account_indexes(facts, statement, name, indexes, tally)]
        rows = rows_of.get(index, [])
        fields = listed(facts)
        if [row[0] for row in rows] != [sql_name(field) for field in fields]:
            failures.append(f'postgresql {table}: columns {[row[0] for row in rows]}')
            continue
        for row, field in zip(rows, fields):
            want = expected_type(facts, field, 0)
            if row[1] != want:
                failures.append(f'postgresql {table}: {field["name"]} is {row[1]}, not {want}')
            identity = row[2] == 'YES'
            if identity != (field['autoIncrement'] is not None):
                failures.append(f'postgresql {table}: {field["name"]} identity {identity}')
            if (row[4] == 't') != in_primary_key(facts, field):
                failures.append(f'postgresql {table}: {field["name"]} key {row[4]}')
            if row[3] == 't' and not may_be_not_null(facts, field) and not identity:
                failures.append(f'postgresql {table}: {field["name"]} is NOT NULL')
    return tally



# --- Rows: a small reader of the dBASE/FoxPro record layout ---------------------------------
# A record is a deletion mark, then each field's bytes in descriptor order. Only the types whose
# bytes this reader knows are given values; any other column is loaded as NULL.
ROW_VERSIONS = {0x03, 0x83, 0xF5, 0x30, 0x31, 0x32, 0x8B}
MAX_ROWS = 200


def decimal_text(raw):
    text = raw.decode('ascii', 'replace').strip()
    body = text[1:] if text[:1] in '+-' else text
    integer, _, fraction = body.partition('.')
    if not (integer or fraction) or not (integer + fraction).isdigit():
        return None
    return text


def field_value(field, raw, encoding):
    letter = field['nativeType']
    if letter in 'CV' and not field['binary']:
        return raw.decode(encoding, 'replace').rstrip(' \0').replace('\0', '')
    if letter in 'NF':
        return decimal_text(raw)
    if letter == 'D':
        text = raw.decode('ascii', 'replace')
        if text.isdigit() and 1 <= int(text[4:6]) <= 12 and 1 <= int(text[6:8]) <= 28:
            return f'{text[:4]}-{text[4:6]}-{text[6:8]}'
        return None
    if letter == 'L':
        return {b'T': True, b't': True, b'Y': True, b'y': True,
                b'F': False, b'f': False, b'N': False, b'n': False}.get(raw[:1])
    if letter == 'I' and len(raw) == 4:
        return int.from_bytes(raw, 'little', signed=True)
    if letter == 'Y' and len(raw) == 8:
        units = int.from_bytes(raw, 'little', signed=True)
        sign = '-' if units < 0 else ''
        return f'{sign}{abs(units) // 10000}.{abs(units) % 10000:04d}'
    return None


def read_rows(path, facts):
    """The first rows of an xBase table as lists of values of its listed columns, or None."""
    if facts['format'] != 'xbase' or facts['versionCode'] not in ROW_VERSIONS \
            or not listed(facts):
        return None
    encoding = facts['codePage']['name']
    try:
        ''.encode(encoding)
    except LookupError:
        encoding = 'cp1252'
    with open(path, 'rb') as table:
        table.seek(facts['headerLength'])
        data = table.read(facts['recordLength'] * min(facts['recordCount'], MAX_ROWS))
    widths = [field['size'] if field['nativeType'] in 'CV' and field['kind'] == 'ftString'
              else field['length'] for field in facts['fields']]
    if 1 + sum(widths) != facts['recordLength']:
        return None
    rows = []
    for start in range(0, len(data) - facts['recordLength'] + 1, facts['recordLength']):
        if data[start:start + 1] == b'*':  # deleted: never loaded
            continue
        offset = start + 1
        row = []
        for field, width in zip(facts['fields'], widths):
            if not field['system']:
                row.append(field_value(field, data[offset:offset + width], encoding))
            offset += width
        rows.append(row)
    return rows


def repeated_key(facts, rows):
    """The tag of a key the table's own index declares unique but its rows repeat (an index a
    writer did not keep up to date), or None: such rows are refused, rightly."""
    names = [field['name'] for field in listed(facts)]
    for index in facts.get('indexes', []):
        if not expected_unique(facts, index) or not index['fields'] or \
                (index['filter'] and not only_deleted(index['filter'])):
            continue
        positions = [names.index(name) for name in index['fields'] if name in names]
        keys = [tuple(row[i] for i in positions) for row in rows]
        if len(set(keys)) != len(keys):
            return index['tag'] or index['file']
    return None


def loadable_rows(table, facts):
    """The rows to load, or None; a table whose rows break its own key says so."""
    rows = read_rows(table, facts)
    if rows and repeated_key(facts, rows):
        print(f'note: rows of {ascii(table)} repeat the key of its index '
              f'{repeated_key(facts, rows)}: not loaded')
        return None
    return rows


def sql_value(value):
    """A PostgreSQL literal: strings in the E'' form, whatever the server's settings."""
    if value is None:
        return 'NULL'
    if isinstance(value, bool):
        return 'TRUE' if value else 'FALSE'
    if isinstance(value, int):
        return str(value)
    return "E'" + value.replace('\\', '\\\\').replace("'", "''") + "'"


def table_name(statement):
    line = next(line for line in statement.splitlines() if line.startswith('CREATE TABLE '))
    return line[len('CREATE TABLE '):-2]


def wide_columns(facts):
    """Indexes, among the listed columns, of those that hold more digits than a double."""
    return [i for i, field in enumerate(listed(facts))
            if digits(facts, field) > SQLITE_EXACT_DIGITS and field['autoIncrement'] is None]


def check_rows_sqlite(opened, failures):
    loaded = 0
    for table, facts, _, statement in opened:
        rows = loadable_rows(table, facts)
        if not rows or 'CREATE TABLE' not in statement:
            continue
        database = sqlite3.connect(':memory:')
        name = table_name(statement)
        marks = ', '.join('?' * len(rows[0]))
        try:
            database.executescript(statement)
            database.executemany(f'INSERT INTO {name} VALUES ({marks})', rows)
        except sqlite3.Error as error:
            failures.append(f'sqlite rows {table}: {error}')
            continue
        loaded += len(rows)
        back = database.execute(f'SELECT * FROM {name} ORDER BY rowid').fetchall()
        # The same number, digit for digit: a double that lost digits differs from the text.
        for column in wide_columns(facts):
            got = [None if row[column] is None else Decimal(repr(row[column])
                   if isinstance(row[column], float) else str(row[column])) for row in back]
            want = [None if row[column] is None else Decimal(row[column]) for row in rows]
            if got != want:
                failures.append(f'sqlite rows {table}: column {column + 1} is {got[:3]}, '
                                f'not {want[:3]}')
    return loaded


def check_rows_postgresql(server, opened, failures):
    script = ''
    expected = {}
    for index, (table, facts, statement, _) in enumerate(opened):
        rows = loadable_rows(table, facts)
        if not rows:
            continue
        name = table_name(statement)
        inserts = ''.join(f'INSERT INTO {name} VALUES ({", ".join(map(sql_value, row))});\n'
                          for row in rows)
        wide = wide_columns(facts)
        query = ''
        if wide:
            listed_names = [sql_name(field) for field in listed(facts)]
            columns = ', '.join('"' + listed_names[i].replace('"', '""') + '"::text' for i in wide)
            query = f'SELECT {columns} FROM {name};\n'
            expected[index] = [[row[i] for i in wide] for row in rows]
        script += f'\\echo @@{index}\nBEGIN;\n{statement}{inserts}{query}ROLLBACK;\n'
    code, out, err = server.psql(script)
    if code != 0:
        failures.append(f'postgresql rows: {err.strip()}')
        return
    got = {}
    current = None
    for line in out.splitlines():
        if line.startswith('@@'):
            current = int(line[2:])
            got[current] = []
        elif current is not None:
            got[current].append([None if value == '' else value for value in line.split('|')])
    for index, rows in expected.items():
        # numeric keeps every stored digit, written with the scale of its type.
        exact = [[None if value is None else Decimal(value) for value in row] for row in rows]
        back = [[None if value is None else Decimal(value) for value in row]
                for row in got.get(index, [])]
        if back != exact:
            failures.append(f'postgresql rows {opened[index][0]}: {back[:3]}, not {exact[:3]}')


# --- Whole trees as one script -----------------------------------------------------------------
def dbf_bytes(fields, rows):
    """A dBASE III table: fields as (name bytes, type letter, length, decimals); rows as lists of
    byte strings, each padded to its field's length."""
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(length for _, _, length, _ in fields)
    header = bytes([0x03, 124, 1, 1]) + len(rows).to_bytes(4, 'little') + \
        header_length.to_bytes(2, 'little') + record_length.to_bytes(2, 'little') + bytes(20)
    for name, letter, length, decimals in fields:
        header += name.ljust(11, b'\0')[:11] + letter.encode() + bytes(4) + \
            bytes([length, decimals]) + bytes(14)
    body = b''.join(b' ' + b''.join(value.ljust(length)[:length] if letter == 'C' else
                                    value.rjust(length)[:length]
                                    for value, (_, letter, length, _) in zip(row, fields))
                    for row in rows)
    return header + b'\r' + body + b'\x1a'


WIDE = b'12345678901234567890'
WIDE_DECIMALS = b'1234567890123456.7891'


def make_clashing_tree(root, folders):
    """Tables whose names clash once they are SQL names; a corpus Paradox table when there is
    one (copied into the temporary tree, never kept)."""
    simple = dbf_bytes([(b'ID', 'N', 5, 0)], [[b'1']])
    cyrillic = 'Ж' * 31
    files = {
        'a/CUSTOMER.DBF': simple,
        'b/customer.dbf': simple,
        'a/sqlite_stat1.dbf': simple,
        f'a/{cyrillic}а.dbf': simple,
        f'a/{cyrillic}б.dbf': simple,
        'a/line\nbreak;DROP TABLE x/CUSTOMER.dbf': simple,
        'a/gis.dbf': dbf_bytes([(b'xmin', 'N', 10, 0), (b'xmax', 'N', 10, 0),
                                (b'XMIN_1', 'N', 10, 0), (b'ctid', 'C', 4, 0)],
                               [[b'1', b'2', b'3', b'x']]),
        'a/wide.dbf': dbf_bytes([(b'BIG', 'N', 20, 0), (b'MONEY', 'N', 21, 4), (b'SMALL', 'N', 15, 0)],
                                [[WIDE, WIDE_DECIMALS, b'123456789012345'], [b'-1', b'0.5', b'1']]),
    }
    for name, content in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as table:
            table.write(content)
    paradox = [table for table in tables_in(folders) if table.lower().endswith('.db')]
    if paradox:
        shutil.copyfile(paradox[0], os.path.join(root, 'a', 'CUSTOMER.DB'))
    return len(files) + bool(paradox)


def check_tree(report, server, folders, failures):
    """Every table of a tree in one script, into both databases; then the wide numbers' rows."""
    root = tempfile.mkdtemp(prefix='tabulix-sql-')
    try:
        count = make_clashing_tree(root, folders)
        for dialect in ('sqlite', 'postgresql'):
            script = run_report(report, f'--sql={dialect}', '-r', '--', root)
            for line in script.splitlines():
                if line.startswith('DROP'):
                    failures.append(f'{dialect} tree: a path ended its comment: {line}')
            if dialect == 'sqlite':
                database = sqlite_loaded(script, 'tree', failures)
                if not database:
                    continue
                names = [row[0] for row in database.execute(
                    "SELECT name FROM sqlite_master WHERE type = 'table'")]
                database.execute('INSERT INTO wide VALUES (?, ?, ?)',
                                 (WIDE.decode(), WIDE_DECIMALS.decode(), '123456789012345'))
                back = database.execute('SELECT "BIG", "MONEY", "SMALL" FROM wide').fetchone()
                if back != (WIDE.decode(), WIDE_DECIMALS.decode(), 123456789012345):
                    failures.append(f'sqlite tree: wide numbers came back as {back}')
            elif server:
                code, out, err = server.psql(
                    f'BEGIN;\n{script}INSERT INTO wide VALUES '
                    f"('{WIDE.decode()}', '{WIDE_DECIMALS.decode()}', 123456789012345);\n"
                    'SELECT "BIG"::text, "MONEY"::text FROM wide;\n'
                    "SELECT relname FROM pg_class WHERE relkind = 'r' AND "
                    "relnamespace = 'public'::regnamespace;\nROLLBACK;\n")
                if code != 0:
                    failures.append(f'postgresql tree: {err.strip()}\n{script}')
                    continue
                lines = out.splitlines()
                if lines[0] != f'{WIDE.decode()}|{WIDE_DECIMALS.decode()}':
                    failures.append(f'postgresql tree: wide numbers came back as {lines[0]}')
                names = lines[1:]
            else:
                continue
            if len(names) != count or len({name.lower() for name in names}) != count:
                failures.append(f'{dialect} tree: {len(names)} tables of {count}: {names}')
    finally:
        shutil.rmtree(root, ignore_errors=True)


# --- Keys, indexes and foreign keys, as each catalogue holds them ----------------------------
# Every entry of a table's JSON `indexes` and `references` is accounted for: an index or
# constraint in the catalogue, or a comment of the script that names it as not written.
PG_INDEXES = (
    "SELECT json_build_object('table', t.relname, 'name', c.relname, 'unique', i.indisunique, "
    "'primary', i.indisprimary, 'partial', i.indpred IS NOT NULL, 'columns', "
    "(SELECT json_agg(coalesce(a.attname, '') ORDER BY k.n) FROM unnest(i.indkey::int2[]) "
    "WITH ORDINALITY k(att, n) LEFT JOIN pg_attribute a ON a.attrelid = t.oid "
    "AND a.attnum = k.att), 'constraint', (SELECT string_agg(contype::text, '') FROM "
    "pg_constraint WHERE conindid = i.indexrelid AND conrelid = t.oid AND contype IN ('p', 'u'))) "
    "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
    "WHERE t.relnamespace = 'public'::regnamespace;")
PG_FOREIGN_KEYS = (
    "SELECT json_build_object('table', t.relname, 'parent', p.relname, 'columns', "
    "(SELECT json_agg(a.attname ORDER BY k.n) FROM unnest(f.conkey) WITH ORDINALITY k(att, n) "
    "JOIN pg_attribute a ON a.attrelid = f.conrelid AND a.attnum = k.att), "
    "'update', f.confupdtype, 'delete', f.confdeltype) "
    "FROM pg_constraint f JOIN pg_class t ON t.oid = f.conrelid "
    "JOIN pg_class p ON p.oid = f.confrelid WHERE f.contype = 'f';")

PG_ACTIONS = {'c': 'cascade', 'r': 'restrict'}


def new_tally():
    return {'unique': 0, 'plain': 0, 'commented': 0, 'header keys': 0, 'foreign': 0,
            'foreign commented': 0, 'foreign elsewhere': 0}


def quoted_name(text):
    """The first quoted identifier of a statement's text, unquoted."""
    start = text.index('"') + 1
    name, i = '', start
    while True:
        end = text.index('"', i)
        name += text[i:end]
        if text[end + 1:end + 2] != '"':
            return name
        name += '"'
        i = end + 2


def created_table(section):
    line = next((line for line in section.splitlines() if line.startswith('CREATE TABLE ')), None)
    return quoted_name(line) if line else None


def postgresql_catalogue(rows):
    """Indexes and foreign keys by table, from the JSON lines of PG_INDEXES and PG_FOREIGN_KEYS."""
    indexes, foreign = {}, {}
    for row in map(json.loads, rows):
        if 'parent' in row:
            foreign.setdefault(row['table'], []).append(
                (row['columns'], row['parent'], PG_ACTIONS.get(row['update']),
                 PG_ACTIONS.get(row['delete'])))
        else:
            indexes.setdefault(row['table'], []).append(
                {'name': row['name'], 'unique': row['unique'], 'primary': row['primary'],
                 'partial': row['partial'], 'columns': row['columns'] or [],
                 'constraint': row['constraint'] or ''})
    return indexes, foreign


def sqlite_catalogue(database, table):
    """The table's indexes (its UNIQUE and PRIMARY KEY autoindexes too, and an INTEGER PRIMARY
    KEY, which is the row id and has none) and its foreign keys."""
    quoted = '"' + table.replace('"', '""') + '"'
    indexes = []
    for _, name, unique, origin, partial in database.execute(f'PRAGMA index_list({quoted})'):
        info = database.execute('PRAGMA index_info("' + name.replace('"', '""') + '")').fetchall()
        indexes.append({'name': name, 'unique': bool(unique), 'primary': origin == 'pk',
                        'partial': bool(partial),
                        'constraint': {'pk': 'p', 'u': 'u'}.get(origin, ''),
                        'columns': [column if cid >= 0 else '' for _, cid, column in info]})
    key = [row[1] for row in sorted(database.execute(f'PRAGMA table_info({quoted})'),
                                    key=lambda row: row[5]) if row[5]]
    if key and not any(index['primary'] for index in indexes):
        indexes.append({'name': '(row id)', 'unique': True, 'primary': True, 'partial': False,
                        'constraint': 'p', 'columns': key})
    foreign = {}
    for number, _, parent, column, _, update, delete, _ in database.execute(
            f'PRAGMA foreign_key_list({quoted})'):
        foreign.setdefault(number, ([], parent, update.lower(), delete.lower()))[0].append(column)
    foreign = {number: (columns, parent, *(rule if rule in ('cascade', 'restrict') else None
                                           for rule in rules))
               for number, (columns, parent, *rules) in foreign.items()}
    return indexes, list(foreign.values())


def column_names(facts, names):
    """The SQL names of columns as the JSON names them (short or long), or None."""
    found = []
    for name in names:
        field = next((field for field in listed(facts)
                      if name.lower() in (field['name'].lower(),
                                          (field.get('longName') or '').lower())), None)
        if field is None:
            return None
        found.append(sql_name(field))
    return found


def index_label(index):
    return f'index {index["tag"] or index["file"]} of {index["file"]}'


def expected_unique(facts, index):
    """A Paradox key or unique index and a Visual FoxPro candidate or primary key refuse repeated
    keys; an xBase "unique" tag only skips them when it is built."""
    return index['primary'] or index['candidate'] or \
        (facts['format'] == 'paradox' and index['unique'])


def only_deleted(condition):
    """A filter that leaves out deleted records only: the loaded rows never hold any."""
    return condition is not None and \
        condition.replace(' ', '').upper() in ('.NOT.DELETED()', '!DELETED()')


def account_indexes(facts, section, table, catalogue, tally):
    """Failures of one table: each JSON index found in the catalogue (by its columns, else by the
    tag in its name) with the right uniqueness, or named by a comment as not translated; and no
    index in the catalogue that no entry explains."""
    failures = []
    found = commented = 0
    claimed = set()
    problems = []
    for index in facts.get('indexes', []):
        unique = expected_unique(facts, index)
        if f'-- {index_label(index)} not translated: ' in section:
            commented += 1
            continue
        columns = column_names(facts, index['fields']) if index['fields'] else None
        filtered = index['filter'] and not only_deleted(index['filter'])
        if columns and not filtered:
            def fits(entry):
                same = sorted(entry['columns']) == sorted(columns) if unique \
                    else entry['columns'] == columns
                return same and not entry['partial']
            what = f'on ({", ".join(columns)})'
        else:
            tag = (index['tag'] or '').lower()

            def fits(entry):
                return bool(tag) and entry['name'].lower().endswith(('_' + tag, '_' + tag + '_key'))
            what = f'named for its tag, key {index["expression"]}'
        matches = [i for i, entry in enumerate(catalogue) if fits(entry)]
        right = [i for i in matches if catalogue[i]['unique'] == unique and
                 (not unique or catalogue[i]['constraint'] or not (columns and not filtered))
                 and (catalogue[i]['primary'] or not (index['primary'] and index['type'] == 'px'))]
        if right:
            found += 1
            tally['unique' if unique else 'plain'] += 1
            # A unique key made once stands for each tag on the same columns; an ordinary
            # index is made once per tag.
            free = [i for i in right if i not in claimed]
            claimed.update(right if unique else (free or right)[:1])
        elif matches:
            entry = catalogue[matches[0]]
            problems.append(f'{index_label(index)} {what}: {entry["name"]} is '
                            f'{"" if entry["unique"] else "not "}unique'
                            f'{" (primary key)" if entry["primary"] else ""} in the catalogue, '
                            f'should {"" if unique else "not "}be'
                            f'{" the primary key" if index["primary"] else ""}')
        else:
            problems.append(f'{index_label(index)} {what}: no such index in the catalogue and no '
                            'comment naming it')
    tally['commented'] += commented
    # Paradox key fields in the header make the primary key, with or without their .px.
    header_key = [sql_name(field) for field in listed(facts) if field['key']]
    if header_key:
        keys = [i for i, entry in enumerate(catalogue)
                if entry['primary'] and entry['columns'] == header_key]
        if keys:
            tally['header keys'] += 1
            claimed.update(keys)
        else:
            problems.append(f'key fields {header_key}: no primary key on them in the catalogue')
    stray = [entry['name'] for i, entry in enumerate(catalogue) if i not in claimed]
    total = len(facts.get('indexes', []))
    if problems or stray:
        failures.append(f'{table}: of {total} indexes {found} found in the catalogue, {commented} '
                        f'commented as not translated, {len(problems)} wrong: '
                        + '; '.join(problems) +
                        (f'; {len(stray)} in the catalogue that no index explains: {stray}'
                         if stray else ''))
    return failures


def reference_label(reference):
    return f'foreign key ({", ".join(reference["fields"])}) references {reference["table"]}'


def reference_key(named):
    """The table a reference names, as the tables' keys hold it: no folder, no .db/.dbf."""
    base = named.replace('\\', '/').replace(':', '/').rsplit('/', 1)[-1]
    stem, extension = os.path.splitext(base)
    return (stem if extension.lower() in ('.db', '.dbf') else base).lower()


def account_references(facts, notes, table, foreign, parent_of, tally):
    """Failures of one table: each JSON reference a foreign key in the catalogue on the columns
    it names with its update and delete rules, to the table of that name in the child's folder
    (else the only one of that name), or a comment saying why it was not written; as many
    foreign keys as references."""
    problems = []
    found = commented = 0
    left = list(foreign)
    for reference in facts.get('references', []):
        columns = column_names(facts, reference['fields'])
        match = next((key for key in left if key[0] == columns and
                      key[2:] == (reference['onUpdate'], reference['onDelete'])), None)
        if match:
            left.remove(match)
            parent, mine = parent_of(facts, reference)
            if parent is not None and match[1] != parent:
                where = 'of its own folder' if mine else 'of that name'
                problems.append(f'{reference_label(reference)}: tied to {match[1]}, not to '
                                f'{parent}, the table {where}')
                tally['foreign elsewhere'] += 1
                continue
            found += 1
            continue
        note = next((line for line in notes
                     if line.startswith(f'-- {reference_label(reference)}: not written, ')), None)
        if note:
            notes.remove(note)
            commented += 1
            continue
        problems.append(f'{reference_label(reference)}: no foreign key on {columns} (on update '
                        f'{reference["onUpdate"]}, on delete {reference["onDelete"]}) in the '
                        'catalogue and no comment saying why')
    tally['foreign'] += found
    tally['foreign commented'] += commented
    total = len(facts.get('references', []))
    if problems or left:
        return [f'{table}: of {total} references {found} are foreign keys, {commented} commented, '
                f'{len(problems)} missing or wrong: ' + '; '.join(problems) +
                (f'; {len(left)} foreign keys that no reference explains: {left}' if left else '')]
    return []


def account_script(dialect, script, all_facts, catalogue_of, failures):
    """Indexes and references of every table of a whole -r script, against the catalogue of the
    database it was loaded into; returns the tallies."""
    chunks = script.split('\n\n')
    tally = new_tally()
    if len(chunks) < len(all_facts):
        failures.append(f'{dialect} folders as one script: {len(chunks)} statements for '
                        f'{len(all_facts)} tables')
        return tally
    # PostgreSQL's foreign keys follow all tables: a line naming the child, then the clause.
    late = {}
    tail = '\n'.join(chunks[len(all_facts):]).splitlines()
    for path_line, clause in zip(tail[0::2], tail[1::2]):
        late.setdefault(path_line, []).append(clause)
    # Each table's SQL name under its folder and the names a reference may give it.
    named = {}
    for facts, section in zip(all_facts, chunks):
        keys = {os.path.splitext(os.path.basename(facts['path']))[0].lower()}
        if facts.get('database') and facts['database'].get('longName'):
            keys.add(facts['database']['longName'].lower())
        for key in keys:
            named.setdefault(key, []).append((os.path.dirname(facts['path']),
                                              created_table(section)))

    def parent_of(child, reference):
        """(SQL name, in the child's folder) of the parent, or (None, False) when no one
        table is it."""
        tables = named.get(reference_key(reference['table']), [])
        mine = [name for folder, name in tables if folder == os.path.dirname(child['path'])]
        if mine:
            return mine[0], True
        return (tables[0][1], False) if len(tables) == 1 else (None, False)

    for facts, section in zip(all_facts, chunks):
        table = created_table(section)
        if table is None:
            continue
        where = f'{dialect} folders as one script, {ascii(facts["path"])}'
        indexes, foreign = catalogue_of(table)
        failures += [f'{where}: {failure}'
                     for failure in account_indexes(facts, section, table, indexes, tally)]
        notes = [line for line in section.splitlines() if line.startswith('-- foreign key (')]
        notes += [clause for clause in late.get(section.splitlines()[0], [])
                  if clause.startswith('-- foreign key (')]
        failures += [f'{where}: {failure}'
                     for failure in account_references(facts, notes, table, foreign, parent_of,
                                                       tally)]
    return tally


def check_folders_as_one_script(report, server, opened, folders, failures):
    """The folders given (the corpus, the samples) as one -r script: every table that opened is
    created in one database, each of its indexes and references accounted for in the catalogue.
    Returns the tallies of each dialect checked."""
    want = {'sqlite': sum(1 for _, facts, _, _ in opened if listed(facts)),
            'postgresql': len(opened)}
    all_facts = [facts for facts in map(json.loads, run_report(report, '--json', '-r', '--',
                                                                *folders).splitlines())
                 if 'error' not in facts]
    count_tables = ("SELECT count(*) FROM sqlite_master WHERE type = 'table';",
                    "SELECT count(*) FROM pg_class WHERE relkind = 'r' AND "
                    "relnamespace = 'public'::regnamespace;")
    tallies = {}
    for dialect in ('sqlite', 'postgresql'):
        script = run_report(report, f'--sql={dialect}', '-r', '--', *folders)
        if dialect == 'sqlite':
            database = sqlite_loaded(script, 'folders as one script', failures)
            if not database:
                continue
            got = database.execute(count_tables[0]).fetchone()[0]

            def catalogue_of(table, database=database):
                return sqlite_catalogue(database, table)
        elif server:
            code, out, err = server.psql(f'BEGIN;\n{script}{count_tables[1]}\n'
                                         f'{PG_INDEXES}\n{PG_FOREIGN_KEYS}\nROLLBACK;\n')
            if code != 0:
                failures.append(f'postgresql folders as one script: {err.strip()}')
                continue
            lines = out.splitlines()
            got = int(lines[0])
            indexes, foreign = postgresql_catalogue(lines[1:])

            def catalogue_of(table, indexes=indexes, foreign=foreign):
                return indexes.get(table, []), foreign.get(table, [])
        else:
            continue
        if got != want[dialect]:
            failures.append(f'{dialect} folders as one script: {got} tables, not {want[dialect]}')
        tallies[f'{dialect}, folders as one script'] = account_script(dialect, script, all_facts,
                                                                      catalogue_of, failures)
    return tallies


# --- Hand-built schemas: keys, indexes, rules and references ---------------------------------
SAMPLE_COUNTS = {
    # Indexes that are not unique (made by CREATE INDEX), and foreign keys.
    'sqlite': "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql LIKE "
              "'CREATE INDEX%'), (SELECT count(*) FROM sqlite_master m, "
              "pragma_foreign_key_list(m.name) WHERE m.type = 'table');",
    'postgresql': "SELECT (SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = "
                  "i.indexrelid WHERE c.relnamespace = 'public'::regnamespace AND NOT "
                  "i.indisunique), (SELECT count(*) FROM pg_constraint WHERE contype = 'f');",
}


# Rows the hand-built orders table must take: keys LAST+FIRST apart only by their padding, and a
# wide number (kept as text in SQLite) that a filter WIDE > 5 must compare as a number.
SAMPLE_ROWS = ('INSERT INTO "order_book" ("ID", "customer_name", "LAST", "FIRST", "WIDE") '
               "VALUES (1, 'x', 'A', 'BC', '10'), (2, 'y', 'AB', 'C', '3');\n")


def sqlite_filter_covers(database, index, want, failures):
    """The rows the partial index's WHERE holds, counted by SQLite itself."""
    statement = database.execute('SELECT sql FROM sqlite_master WHERE name = ?',
                                 (index,)).fetchone()
    if not statement or ' WHERE ' not in statement[0]:
        failures.append(f'sqlite samples: no partial index {index}')
        return
    condition = statement[0].split(' WHERE ', 1)[1]
    got = database.execute(f'SELECT count(*) FROM "order_book" WHERE {condition}').fetchone()[0]
    if got != want:
        failures.append(f'sqlite samples: {index} WHERE {condition} holds {got} rows, not {want}')


def check_samples(program, server, failures):
    """Loads the hand-built schemas and their rows; each script's trailing comment says how many
    indexes (not unique) and foreign keys each database must then hold."""
    for dialect in ('sqlite', 'postgresql'):
        result = subprocess.run([program, dialect], capture_output=True, timeout=60, check=False)
        script = result.stdout.decode('utf-8')
        want = [int(n) for n in script.strip().splitlines()[-1].split()[-2:]]
        if dialect == 'sqlite':
            database = sqlite_loaded(script + SAMPLE_ROWS, 'samples', failures)
            if not database:
                continue
            sqlite_filter_covers(database, 'order_book_BIG', 1, failures)
            got = list(database.execute(SAMPLE_COUNTS[dialect]).fetchone())
        elif server:
            code, out, err = server.psql(
                f'BEGIN;\n{script}{SAMPLE_ROWS}{SAMPLE_COUNTS[dialect]}\nROLLBACK;\n')
            if code != 0:
                failures.append(f'postgresql samples: {err.strip()}\n{script}')
                continue
            got = [int(n) for n in out.split('|')]
        else:
            continue
        if got != want:
            failures.append(f'{dialect} samples: {got} indexes and foreign keys, not {want}')


def main():
    report, folders = sys.argv[1], sys.argv[2:]
    samples = None
    if folders[:1] == ['--samples']:
        samples, folders = folders[1], folders[2:]
    opened = opened_tables(report, tables_in(folders))
    failures = []
    seen = {(facts['format'], field['nativeType']) for _, facts, _, _ in opened
            for field in listed(facts)}
    missing = [f'xbase {letter}' for letter in XBASE if ('xbase', letter) not in seen] + \
              [f'paradox {code:#04x}' for code in PARADOX if ('paradox', code) not in seen]
    if missing:
        failures.append(f'no table has these native types: {missing}')
    tallies = {'sqlite, each table alone': check_sqlite(opened, failures)}
    rows = check_rows_sqlite(opened, failures)
    server = PostgreSql()
    postgres = 'not checked'
    if not server.available():
        failures.append('no PostgreSQL server binaries: scripts/install-deps.sh installs postgresql')
        check_tree(report, None, folders, failures)
        tallies.update(check_folders_as_one_script(report, None, opened, folders, failures))
        if samples:
            check_samples(samples, None, failures)
    else:
        try:
            server.start()
            tallies['postgresql, each table alone'] = check_postgresql(server, opened, failures)
            check_rows_postgresql(server, opened, failures)
            check_tree(report, server, folders, failures)
            tallies.update(check_folders_as_one_script(report, server, opened, folders, failures))
            if samples:
                check_samples(samples, server, failures)
            postgres = 'checked'
        except (RuntimeError, OSError, subprocess.SubprocessError) as error:
            failures.append(f'postgresql: {error}')
        finally:
            server.stop()
    for failure in failures:
        print('FAIL', failure)
    for what, tally in tallies.items():
        print(f'{what}: {tally["unique"]} unique and {tally["plain"]} '
              f'other indexes found in the catalogue, {tally["commented"]} commented as not '
              f'translated, {tally["header keys"]} primary keys from Paradox key fields' +
              (f'; {tally["foreign"]} foreign keys found, {tally["foreign commented"]} '
               'commented as not written' if 'one script' in what else ''))
    print(f'{len(opened)} tables, rows of {rows} loaded; PostgreSQL {postgres}; '
          f'{len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
