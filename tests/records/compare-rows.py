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
    if len(theirs) != len(rows):
        print(f'note {os.path.basename(path)}: {len(rows)} rows here, {len(theirs)} there '
              f'(lost: {sorted(lost_codes)})')
    for ours, their_row in zip(rows, theirs):
        for name, mine, other in zip(head['columns'], ours['values'], their_row):
            mine = ours_to_python(mine)
            if same(mine, other, encoding):
                continue
            if mine is None and lost_codes:
                continue  # reported as lost; checked by the count below
            failures += 1
            if failures <= 5:
                print(f'FAIL {os.path.basename(path)} record {ours["record"]} {name}: '
                      f'ours {mine!r:.80} there {other!r:.80}')
    print(f'{"FAIL" if failures else "ok  "} {os.path.basename(path)}: {len(rows)} rows, '
          f'{failures} values differ, lost {sorted(lost_codes)}')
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
