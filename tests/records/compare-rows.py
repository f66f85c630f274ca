"""Compares every corpus table's rows as tabulix_dump_rows gives them with an independent
reader's (independent_rows.py). Usage: compare-rows.py DUMP_PROGRAM CORPUS_FOLDER.
Prints FAIL lines for values that differ; exits 1 when there is any."""

import datetime
import decimal
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import independent_rows  # noqa: E402


# Where dbfread is wrong, by the bytes of the files (the note of the row export says more).
DBASE4_MEMO_LENGTH = ('dbfread reads a dBASE IV memo as if its stated length left out the 8-byte '
                      'block header (FF FF 08 00, then the length): it adds 8 bytes past the text')
KNOWN = {
    ('TD_L4.dbf', 'NOTES'): DBASE4_MEMO_LENGTH,
    ('yellowfeather_client.dbf', 'CLIEN_HIST'): DBASE4_MEMO_LENGTH,
    ('infused_dbase_8b.dbf', 'MEMO'): DBASE4_MEMO_LENGTH + ' (cut at the 0x1F that follows)',
    ('XB4BOTH.DBF', 'NOTES'): 'dbfread takes 512-byte blocks where the .dbt states 1024 at '
                              'offset 20, and reads each memo from the wrong place',
    ('XB4MDX.DBF', 'NOTES'): 'dbfread takes 512-byte blocks where the .dbt states 1024 at '
                             'offset 20, and reads each memo from the wrong place',
    ('infused_dbase_32.dbf', 'NAME'): 'the V column states 250 bytes in a 121-byte record: '
                                      'dbfread reads past the record',
}


def ours_to_python(value):
    if not isinstance(value, dict):
        return value
    (kind, text), = value.items()
    if kind == 'decimal':
        return decimal.Decimal(text)
    if kind == 'double':
        return float(text)
    if kind == 'date':
        return datetime.date.fromisoformat(text)
    if kind == 'time':
        return datetime.time.fromisoformat(text)
    if kind == 'timestamp':
        return datetime.datetime.fromisoformat(text)
    if kind == 'hex':
        return bytes.fromhex(text)
    raise ValueError(kind)


def same(ours, theirs, encoding):
    if isinstance(theirs, str) and isinstance(ours, bytes):
        # A binary character column: the bytes as stored, padding and all, where the other
        # reader decodes and trims them.
        return ours.rstrip(b' \0') == theirs.encode(encoding).rstrip(b' \0')
    if isinstance(theirs, datetime.datetime) and isinstance(ours, datetime.datetime):
        return abs((theirs - ours).total_seconds()) < 0.001
    if isinstance(theirs, float) and isinstance(ours, float):
        return theirs == ours or (theirs != theirs and ours != ours)
    return ours == theirs


# Tables the engine refuses on purpose that the corpus's expected.json does not list.
KNOWN_UNOPENED = {
    'people.dbf': 'a Harbour version byte (0xE5) that no dBASE or FoxPro writer uses',
    'm14_recordsize_0.db': 'a record size of 0: the header reads, no record does',
}

# Damage to a table as a whole that makes its row count differ from another reader's.
ROW_COUNT_CODES = {'record-count', 'partial-record', 'deletion-flag', 'block-outside',
                   'block-revisited', 'block-link', 'block-records', 'block-count',
                   'block-unreached', 'partial-block'}


def expectations(corpus):
    """The corpus's expected.json entries (an error, a password), by path."""
    try:
        with open(os.path.join(corpus, 'expected.json'), encoding='utf-8') as file:
            expected = json.load(file)
    except FileNotFoundError:
        return {}
    return {os.path.normpath(os.path.join(corpus, name)): entry
            for name, entry in expected.items()}


class Excuses:
    """Which nulls the lost report accounts for: a (record, column) its examples name, or, for
    a code whose examples were cut at their limit, a column they name, up to its count."""

    def __init__(self, lost):
        self.named = {(example['record'], example['column'])
                      for problem in lost for example in problem['examples']}
        self.budgets = []  # [columns, nulls left] per code whose examples were cut
        for problem in lost:
            if problem['count'] > len(problem['examples']):
                columns = {example['column'] for example in problem['examples']}
                self.budgets.append([columns, problem['count'] - len(problem['examples'])])

    def excuse(self, record, column):
        if (record, column) in self.named:
            return True
        for budget in self.budgets:
            if column in budget[0] and budget[1] > 0:
                budget[1] -= 1
                return True
        return False


def compare(dump, path, expected):
    entry = expected.get(os.path.normpath(path), {})
    password = [f'--password={entry["password"]}'] if 'password' in entry else []
    run = subprocess.run([dump, *password, path], capture_output=True, text=True)
    if run.returncode != 0:
        why = entry.get('error') or KNOWN_UNOPENED.get(os.path.basename(path))
        if why:
            print(f'ok   {os.path.basename(path)}: not opened, as expected ({why})')
            return 0, 0
        print(f'FAIL {os.path.basename(path)}: the engine does not open it '
              f'({run.stderr.strip()[:80]})')
        return 1, 0
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    head, rows, tail = lines[0], lines[1:-1], lines[-1]
    encoding = head['codePage']
    try:
        if path.lower().endswith('.db'):
            theirs = list(independent_rows.paradox_rows(path, encoding))
        else:
            theirs = list(independent_rows.xbase_rows(path, encoding))
    except NotImplementedError as reason:
        print(f'skip {os.path.basename(path)}: the independent reader does not read it '
              f'({reason})')
        return 0, 0
    except Exception as error:  # the independent reader fails on this table
        print(f'note {os.path.basename(path)}: the independent reader fails: {error!r:.120}; '
              f'ours gives {len(rows)} rows, lost {[p["code"] for p in tail["lost"]]}')
        return 0, 0
    excuses = Excuses(tail['lost'])
    lost_codes = {problem['code'] for problem in tail['lost']}
    failures = 0
    known = set()
    if len(theirs) != len(rows):
        explained = lost_codes & ROW_COUNT_CODES
        print(f'{"note" if explained else "FAIL"} {os.path.basename(path)}: {len(rows)} rows '
              f'here, {len(theirs)} there (lost: {sorted(lost_codes)})')
        if not explained:
            failures += 1
    for ours, their_row in zip(rows, theirs):
        for name, mine, other in zip(head['columns'], ours['values'], their_row):
            mine = ours_to_python(mine)
            if same(mine, other, encoding):
                continue
            if mine is None and excuses.excuse(ours['record'], name):
                continue  # reported as lost
            reason = KNOWN.get((os.path.basename(path), name))
            if reason:
                known.add(reason)
                continue
            failures += 1
            if failures <= 5:
                print(f'FAIL {os.path.basename(path)} record {ours["record"]} {name}: '
                      f'ours {mine!r:.80} there {other!r:.80}')
    print(f'{"FAIL" if failures else "ok  "} {os.path.basename(path)}: {len(rows)} rows, '
          f'{failures} values differ, lost {sorted(lost_codes)}')
    for reason in sorted(known):
        print(f'     known: {reason}')
    return failures, 1


def main():
    dump, corpus = sys.argv[1], sys.argv[2]
    if not os.path.isdir(corpus):
        print(f'FAIL: no corpus at {corpus}')
        return 1
    expected = expectations(corpus)
    failures = 0
    compared = 0
    for folder, _, files in sorted(os.walk(corpus)):
        for name in sorted(files):
            if name.lower().endswith(('.dbf', '.db')):
                failed, done = compare(dump, os.path.join(folder, name), expected)
                failures += failed
                compared += done
    if compared == 0:
        print(f'FAIL: no table of {corpus} was compared')
        return 1
    print(f'{compared} tables compared')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
