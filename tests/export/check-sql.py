#!/usr/bin/env python3
"""Loads the CREATE TABLE statements of `tabulix-report --sql=...` into a real SQLite and a real
PostgreSQL and checks that each created column has the type the README's mapping gives.

usage: check-sql.py REPORT FOLDER...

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


def expected_type(table, field, dialect):
    """The type the mapping gives this column: 0 PostgreSQL, 1 SQLite."""
    if field['kind'] == 'ftUnknown':
        return BINARY[dialect]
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


def check_sqlite(opened, failures):
    for table, facts, _, statement in opened:
        database = sqlite3.connect(':memory:')
        try:
            database.executescript(statement)
        except sqlite3.Error as error:
            failures.append(f'sqlite {table}: {error}\n{statement}')
            continue
        created = database.execute('SELECT name FROM sqlite_master').fetchone()
        if not created:
            if listed(facts):
                failures.append(f'sqlite {table}: no table created')
            continue
        name = created[0]
        columns = database.execute(f'PRAGMA table_info("{name}")').fetchall()
        fields = listed(facts)
        if [column[1] for column in columns] != [field['name'] for field in fields]:
            failures.append(f'sqlite {table}: columns {[c[1] for c in columns]}')
            continue
        for column, field in zip(columns, fields):
            want = expected_type(facts, field, 1)
            if column[2] != want:
                failures.append(f'sqlite {table}: {field["name"]} is {column[2]}, not {want}')
            if bool(column[5]) != field['key']:
                failures.append(f'sqlite {table}: {field["name"]} key {bool(column[5])}')
            if column[3]:
                failures.append(f'sqlite {table}: {field["name"]} is NOT NULL')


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
    # One session for every table: each statement in a transaction that is rolled back, so the
    # names never collide, after a marker line that says which table the rows belong to.
    query = ("SELECT column_name, format_type(atttypid, atttypmod), is_identity, "
             "attnotnull, coalesce(i.indisprimary, false) "
             "FROM information_schema.columns c JOIN pg_attribute a "
             "ON a.attrelid = (quote_ident(c.table_name))::regclass AND a.attname = c.column_name "
             "LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
             "AND a.attnum = ANY(i.indkey) "
             "WHERE c.table_schema = 'public' ORDER BY c.ordinal_position;")
    script = ''.join(f'\\echo @@{index}\nBEGIN;\n{statement}{query}\nROLLBACK;\n'
                     for index, (_, _, statement, _) in enumerate(opened))
    code, out, err = server.psql(script)
    rows_of = {}
    current = None
    for line in out.splitlines():
        if line.startswith('@@'):
            current = int(line[2:])
            rows_of[current] = []
        elif line and current is not None:
            rows_of[current].append(line.split('|'))
    if code != 0:
        table, _, statement, _ = opened[current if current is not None else 0]
        failures.append(f'postgresql {table}: {err.strip()}\n{statement}')
        return
    for index, (table, facts, _, _) in enumerate(opened):
        rows = rows_of.get(index, [])
        fields = listed(facts)
        if [row[0] for row in rows] != [field['name'] for field in fields]:
            failures.append(f'postgresql {table}: columns {[row[0] for row in rows]}')
            continue
        for row, field in zip(rows, fields):
            want = expected_type(facts, field, 0)
            if row[1] != want:
                failures.append(f'postgresql {table}: {field["name"]} is {row[1]}, not {want}')
            identity = row[2] == 'YES'
            if identity != (field['autoIncrement'] is not None):
                failures.append(f'postgresql {table}: {field["name"]} identity {identity}')
            if (row[4] == 't') != field['key']:
                failures.append(f'postgresql {table}: {field["name"]} key {row[4]}')
            if row[3] == 't' and not field['key'] and not identity:
                failures.append(f'postgresql {table}: {field["name"]} is NOT NULL')


def main():
    report, folders = sys.argv[1], sys.argv[2:]
    opened = opened_tables(report, tables_in(folders))
    failures = []
    seen = {(facts['format'], field['nativeType']) for _, facts, _, _ in opened
            for field in listed(facts)}
    missing = [f'xbase {letter}' for letter in XBASE if ('xbase', letter) not in seen] + \
              [f'paradox {code:#04x}' for code in PARADOX if ('paradox', code) not in seen]
    if missing:
        failures.append(f'no table has these native types: {missing}')
    check_sqlite(opened, failures)
    server = PostgreSql()
    postgres = 'not checked'
    if not server.available():
        failures.append('no PostgreSQL server binaries: scripts/install-deps.sh installs postgresql')
    else:
        try:
            server.start()
            check_postgresql(server, opened, failures)
            postgres = 'checked'
        except (RuntimeError, OSError, subprocess.SubprocessError) as error:
            failures.append(f'postgresql: {error}')
        finally:
            server.stop()
    for failure in failures:
        print('FAIL', failure)
    print(f'{len(opened)} tables; PostgreSQL {postgres}; {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
