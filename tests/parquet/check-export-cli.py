"""tabulix-report --export=parquet as users run it, on corpus tables copied into a tree:
the output mirrors the tree, a table named by itself is written under its name, the file's
footer carries the table's --json facts, a table that cannot be read leaves no file and a
manifest line that says why, nothing is ever overwritten, the same path below two folders
given gives two files of stable names, a key field left empty makes its column nullable (as
DuckDB and hyparquet read the schema), and the options that do not go together are refused.
Usage: check-export-cli.py TABULIX_REPORT CORPUS_FOLDER WORK_FOLDER. Prints FAIL lines."""

import hashlib
import json
import os
import shutil
import subprocess
import sys

failures = 0


def fail(message):
    global failures
    failures += 1
    print(f'FAIL {message}')


def check(condition, message):
    if not condition:
        fail(message)


def run(report, *arguments):
    return subprocess.run([report, *arguments], capture_output=True)


def manifest(folder):
    """The manifest's lines by output, or by the table's name where none was written."""
    with open(os.path.join(folder, 'manifest.jsonl'), encoding='utf-8') as lines:
        return {entry['output'] or os.path.basename(entry['path']): entry
                for entry in map(json.loads, lines)}


def schema_of(*paths):
    """Each file's schema and rows as DuckDB and hyparquet read them (schema-of.mjs)."""
    read = subprocess.run(['node', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                'schema-of.mjs'), *paths],
                          capture_output=True, text=True)
    if read.returncode != 0:
        fail(f'schema-of.mjs: {read.stdout[-300:]} {read.stderr[-300:]}')
        return [{'duckdb': [], 'hyparquet': [], 'rows': []} for _ in paths]
    return [json.loads(line) for line in read.stdout.splitlines()]


def check_same_paths(report, harbour, work):
    """-r a b, both holding x.dbf (and b an X.DBF beside it): every table lands, the names
    follow the order of the tables, and a second run gives the same names."""
    two = os.path.join(work, 'two')
    for folder in ('a', 'b'):
        os.makedirs(os.path.join(two, folder))
    shutil.copy(os.path.join(harbour, 'cdx', 'people.dbf'), os.path.join(two, 'a', 'x.dbf'))
    shutil.copy(os.path.join(harbour, 'cdx', 'people.fpt'), os.path.join(two, 'a', 'x.fpt'))
    shutil.copy(os.path.join(harbour, 'cdx', 'cdxdbt.dbf'), os.path.join(two, 'b', 'x.dbf'))
    shutil.copy(os.path.join(harbour, 'cdx', 'cdxdbt.dbt'), os.path.join(two, 'b', 'x.dbt'))
    shutil.copy(os.path.join(harbour, 'cdx', 'empty.dbf'), os.path.join(two, 'b', 'X.DBF'))
    names = []
    for run_number in (1, 2):
        out = os.path.join(work, f'two-out-{run_number}')
        os.makedirs(out)
        result = run(report, '-r', '--export=parquet', f'--output={out}',
                     os.path.join(two, 'a'), os.path.join(two, 'b'))
        check(result.returncode == 0, f'-r a b: exit {result.returncode}, {result.stderr[:300]!r}')
        with open(os.path.join(out, 'manifest.jsonl'), encoding='utf-8') as lines:
            entries = [json.loads(line) for line in lines]
        outputs = {os.path.relpath(entry['path'], two): entry['output'] for entry in entries}
        written = [output for output in outputs.values() if output is not None]
        check(files_below(out) == sorted(['manifest.jsonl', *written]),
              f'-r a b: files {files_below(out)}, manifest {outputs}')
        check(len(set(outputs.values())) == 3 and None not in outputs.values(),
              f'-r a b: outputs {outputs}')
        check(outputs.get('a/x.dbf') == 'x.parquet', f'-r a b: the first x.dbf went to {outputs}')
        rows = {entry['output']: entry['rows'] for entry in entries}
        check(rows.get(outputs.get('a/x.dbf')) == 294, f'-r a b: rows {rows}')
        names.append(outputs)
    check(names[0] == names[1], f'-r a b: names differ between runs: {names}')


def check_suffix_not_a_table_name(report, harbour, work):
    """X.DBF, x.dbf and x_1.dbf in one folder: the first x and x_1.dbf keep their own names,
    and the second x takes a name no table of the run has as its own (x_1 is x_1.dbf's)."""
    tree = os.path.join(work, 'cases')
    os.makedirs(tree)
    for name in ('X.DBF', 'x.dbf', 'x_1.dbf'):
        shutil.copy(os.path.join(harbour, 'cdx', 'empty.dbf'), os.path.join(tree, name))
    names = []
    for run_number in (1, 2):
        out = os.path.join(work, f'cases-out-{run_number}')
        os.makedirs(out)
        result = run(report, '-r', '--export=parquet', f'--output={out}', tree)
        check(result.returncode == 0, f'X x x_1: exit {result.returncode}, {result.stderr[:300]!r}')
        with open(os.path.join(out, 'manifest.jsonl'), encoding='utf-8') as lines:
            entries = [json.loads(line) for line in lines]
        order = [os.path.basename(entry['path']) for entry in entries]
        outputs = {os.path.basename(entry['path']): entry['output'] for entry in entries}
        check(sorted(order) == ['X.DBF', 'x.dbf', 'x_1.dbf'], f'X x x_1: tables {order}')
        if sorted(order) != ['X.DBF', 'x.dbf', 'x_1.dbf']:
            return
        first, second = [name for name in order if name != 'x_1.dbf']
        own = {name: os.path.splitext(name)[0].lower() + '.parquet' for name in order}
        check(outputs[first] == os.path.splitext(first)[0] + '.parquet',
              f'X x x_1: the first x went to {outputs}')
        check(outputs['x_1.dbf'] == 'x_1.parquet', f'X x x_1: x_1.dbf went to {outputs}')
        check(outputs[second] is not None and outputs[second].lower() not in own.values(),
              f'X x x_1: the second x took a table\'s own name: {outputs}')
        check(files_below(out) == sorted(['manifest.jsonl', *outputs.values()]),
              f'X x x_1: files {files_below(out)}, manifest {outputs}')
        names.append(outputs)
    check(names[0] == names[1], f'X x x_1: names differ between runs: {names}')


def check_empty_key(report, corpus, work):
    """A Paradox key field left empty in one record: the file is written again with the key
    column nullable, every row kept; the untouched table keeps it required."""
    source = os.path.join(corpus, 'companions', 'paradoxdriver', 'fields', 'long.db')
    keys = os.path.join(work, 'keys')
    os.makedirs(keys)
    with open(source, 'rb') as table_file:
        body = bytearray(table_file.read())
    with open(os.path.join(keys, 'whole.db'), 'wb') as whole:
        whole.write(body)
    # The first data block follows the 2048-byte header: 6 bytes of block header, then records
    # of 8 bytes, the key (4 bytes) first. All zero is an empty field.
    body[2048 + 6 + 8:2048 + 6 + 8 + 4] = bytes(4)
    with open(os.path.join(keys, 'emptykey.db'), 'wb') as empty:
        empty.write(body)
    out = os.path.join(work, 'keys-out')
    os.makedirs(out)
    result = run(report, '--export=parquet', f'--output={out}',
                 os.path.join(keys, 'whole.db'), os.path.join(keys, 'emptykey.db'))
    check(result.returncode == 0, f'empty key: exit {result.returncode}, {result.stderr[:300]!r}')
    check(files_below(out) == ['emptykey.parquet', 'manifest.jsonl', 'whole.parquet'],
          f'empty key: files {files_below(out)}')
    whole, empty = schema_of(os.path.join(out, 'whole.parquet'), os.path.join(out, 'emptykey.parquet'))
    check(whole['duckdb'] == [['Id', 'INT32', 'REQUIRED'], ['LONG', 'INT32', 'OPTIONAL']] and
          whole['hyparquet'] == [['Id', 'REQUIRED'], ['LONG', 'OPTIONAL']],
          f'untouched key: {whole}')
    check(empty['duckdb'] == [['Id', 'INT32', 'OPTIONAL'], ['LONG', 'INT32', 'OPTIONAL']] and
          empty['hyparquet'] == [['Id', 'OPTIONAL'], ['LONG', 'OPTIONAL']],
          f'empty key: {empty}')
    check(empty['rows'] == [[1, 1], [None, 2], [3, None]] and len(whole['rows']) == 3,
          f'empty key: rows {empty["rows"]}')


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(at, name), folder)
                  for at, _, names in os.walk(folder) for name in names)


def main():
    report, corpus, work = sys.argv[1:4]
    harbour = os.path.join(corpus, 'companions', 'gen-harbour')
    if not os.path.isdir(harbour):
        print(f'skip: no corpus at {corpus}')
        return 0
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, 'tree')
    os.makedirs(os.path.join(tree, 'sub'))
    for name in ('people.dbf', 'people.fpt'):
        shutil.copy(os.path.join(harbour, 'cdx', name), os.path.join(tree, 'sub', name))
    shutil.copy(os.path.join(harbour, 'cdx', 'cdxdbt.dbf'), tree)
    shutil.copy(os.path.join(harbour, 'cdx', 'cdxdbt.dbt'), tree)
    # Text, not a table: an unknown version byte, and no layout adds up.
    with open(os.path.join(tree, 'broken.dbf'), 'wb') as broken_file:
        broken_file.write(b'This is not a table at all, only a line of text that goes on.\n')

    out = os.path.join(work, 'out')
    os.makedirs(out)
    result = run(report, '-r', '--export=parquet', f'--output={out}', tree)
    check(result.returncode == 1, f'-r with a broken table: exit {result.returncode}, expected 1')
    check(files_below(out) == ['cdxdbt.parquet', 'manifest.jsonl', 'sub/people.parquet'],
          f'-r output tree: {files_below(out)}')
    lines = manifest(out)
    people = lines.get('sub/people.parquet', {})
    check(people.get('rows') == 294 and people.get('error') is None, f'people: {people}')
    memo = os.path.join(tree, 'sub', 'people.fpt')
    with open(memo, 'rb') as memo_file:
        digest = hashlib.sha256(memo_file.read()).hexdigest()
    check([m['sha256'] for m in people.get('memos', [])] == [digest], 'people: memo digest')
    broken = lines.get('broken.dbf', {})
    check(broken.get('output') is None and 'version byte' in (broken.get('error') or ''),
          f'broken table: {broken}')

    # The footer carries the table's facts line as --json gives it (the footer is not
    # compressed, so its bytes stand in the file as they are).
    facts = run(report, '--json', os.path.join(tree, 'cdxdbt.dbf')).stdout.rstrip(b'\n')
    with open(os.path.join(out, 'cdxdbt.parquet'), 'rb') as parquet:
        body = parquet.read()
    check(body.startswith(b'PAR1') and body.endswith(b'PAR1'), 'cdxdbt: not framed by PAR1')
    check(facts and facts in body, 'cdxdbt: the facts line is not in the footer')

    # Never over a file: a second run into the same folder finds the manifest there.
    again = run(report, '-r', '--export=parquet', f'--output={out}', tree)
    check(again.returncode != 0 and b'exists' in again.stderr,
          f'second run into the same folder: exit {again.returncode}, {again.stderr[:200]!r}')
    check(files_below(out) == ['cdxdbt.parquet', 'manifest.jsonl', 'sub/people.parquet'],
          'second run changed the first run\'s files')

    # A table named by itself is written under its name; one whose file exists is left alone
    # and the manifest says why, and the run goes on to the next table.
    single = os.path.join(work, 'single')
    os.makedirs(single)
    with open(os.path.join(single, 'people.parquet'), 'wb') as existing:
        existing.write(b'mine')
    named = run(report, '--export=parquet', f'--output={single}',
                os.path.join(tree, 'sub', 'people.dbf'), os.path.join(tree, 'cdxdbt.dbf'))
    check(named.returncode == 1, f'existing output: exit {named.returncode}, expected 1')
    with open(os.path.join(single, 'people.parquet'), 'rb') as existing:
        check(existing.read() == b'mine', 'an existing file was overwritten')
    check(files_below(single) == ['cdxdbt.parquet', 'manifest.jsonl', 'people.parquet'],
          f'named tables: {files_below(single)}')
    lines = manifest(single)
    check('exists' in (lines.get('people.dbf', {}).get('error') or ''),
          f'existing output: {lines.get("people.dbf")}')

    check_same_paths(report, harbour, work)
    check_suffix_not_a_table_name(report, harbour, work)
    check_empty_key(report, corpus, work)

    for arguments, message in [
        (['--export=parquet', os.path.join(tree, 'cdxdbt.dbf')], b'--export=parquet needs --output FOLDER'),
        (['--export=parquet', '--output=-', os.path.join(tree, 'cdxdbt.dbf')], b'--export=parquet needs --output FOLDER'),
        (['--export=parquet', f'--output={out}', '--check', os.path.join(tree, 'cdxdbt.dbf')], b'--export goes with'),
    ]:
        refused = run(report, *arguments)
        check(refused.returncode == 2 and message in refused.stderr,
              f'{arguments}: exit {refused.returncode}, {refused.stderr[:200]!r}')
    print(f'{failures} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
