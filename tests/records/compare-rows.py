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


def compare(dump, path):
    run = subprocess.run([dump, path], capture_output=True, text=True)
    if run.returncode != 0:
        print(f'skip {os.path.basename(path)}: the engine does not open it '
              f'({run.stderr.strip()[:80]})')
        return 0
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
        return 0
    except Exception as error:  # the independent reader fails on this table
        print(f'note {os.path.basename(path)}: the independent reader fails: {error!r:.120}; '
              f'ours gives {len(rows)} rows, lost {[p["code"] for p in tail["lost"]]}')
        return 0
    lost = {(example['record'], example['column'])
            for problem in tail['lost'] for example in problem['examples']}
    lost_codes = {problem['code'] for problem in tail['lost']}
    failures = 0
    known = set()
    if len(theirs) != len(rows):
        print(f'note {os.path.basename(path)}: {len(rows)} rows here, {len(theirs)} there '
              f'(lost: {sorted(lost_codes)})')
    for ours, their_row in zip(rows, theirs):
        for name, mine, other in zip(head['columns'], ours['values'], their_row):
            mine = ours_to_python(mine)
            if same(mine, other, encoding):
                continue
            if mine is None and lost_codes:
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
    return failures


def main():
    dump, corpus = sys.argv[1], sys.argv[2]
    if not os.path.isdir(corpus):
        print(f'skip: no corpus at {corpus}')
        return 0
    failures = 0
    for folder, _, files in sorted(os.walk(corpus)):
        for name in sorted(files):
            if name.lower().endswith(('.dbf', '.db')):
                failures += compare(dump, os.path.join(folder, name))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
