#!/usr/bin/env python3
"""Runs `tabulix-report --json` over every table of the companion corpus and compares what it
says of the tables' index files, rules, foreign keys and database containers with
expected-companions.json.

usage: check-companions.py REPORT COMPANIONS_FOLDER

Compared per table: `indexes` (the tags of one index file as a set when their order differs),
per column the rule keys (`longName`, `comment`, `default`, `required`, `minimum`, `maximum`,
`picture`, `rule`, by position, hidden columns included), `references` (as a set) and
`database`. Only keys the expected entry has are compared; "?" there matches anything. Prints a
block per table that differs, naming each difference, and exits 1 when any does.
"""
import json
import os
import subprocess
import sys

UNDECIDED = '?'

# Where the bytes say otherwise than expected-companions.json: the differences each table must
# show, exactly, and why ours is right.
JUDGED_FROM_THE_BYTES = {
    # The header has no terminator; the third "column" is junk after the second descriptor.
    'dbd-xbase-perl/rooms.dbf': ['3 columns expected, got 2'],
    # The tag's options byte is 0x61: unique, no candidate bit (0x04).
    'gen-harbour/cdx/people.dbf': [
        'index expected, not found: {"file": "people.cdx", "type": "cdx", "tag": "UNIQ", '
        '"expression": "FIELD->NAME", "filter": null, "fields": null, "unique": true, '
        '"descending": false, "primary": false, "candidate": true}',
        'index not expected:        {"file": "people.cdx", "type": "cdx", "tag": "UNIQ", '
        '"expression": "FIELD->NAME", "filter": null, "fields": null, "unique": true, '
        '"candidate": false, "descending": false, "primary": false}'],
    # The master B.db is not in the folder, and C.VAL names the master's field only by its
    # position; "B" there is the child's own field.
    'paradoxdriver/joins/C.DB': [
        'reference expected, not found: {"fields": ["B"], "table": "B.db", "tableFields": ["B"], '
        '"onUpdate": "cascade", "onDelete": null}',
        'reference not expected:        {"fields": ["B"], "table": "B.db", "tableFields": null, '
        '"onUpdate": "cascade", "onDelete": null}'],
}


def matches(expected, got):
    if expected == UNDECIDED:
        return True
    if isinstance(expected, dict):
        return isinstance(got, dict) and all(
            key in got and matches(value, got[key]) for key, value in expected.items())
    if isinstance(expected, list):
        return isinstance(got, list) and len(expected) == len(got) and all(
            matches(e, g) for e, g in zip(expected, got))
    return expected == got and type(expected) is type(got)


def unmatched(expected, got):
    """-> (expected items no got item matches, got items left over), each got item used once."""
    left = list(got)
    missing = []
    for item in expected:
        found = next((i for i, candidate in enumerate(left) if matches(item, candidate)), None)
        if found is None:
            missing.append(item)
        else:
            left.pop(found)
    return missing, left


def safe(text):
    """The text with DEL and the C1 controls escaped (JSON escapes the C0 ones): nothing from a
    table reaches the terminal raw."""
    return ''.join('\\u%04x' % ord(c) if 0x7F <= ord(c) <= 0x9F else c for c in text)


def shown(value):
    return safe(json.dumps(value, ensure_ascii=False, separators=(', ', ': ')))


def by_file(indexes):
    files = {}
    for index in indexes:
        files.setdefault(index.get('file') if isinstance(index, dict) else None, []).append(index)
    return files


def compare_indexes(expected, got):
    if matches(expected, got):
        return []
    lines = []
    # Files in the same order; the tags of one file as a set.
    expected_files, got_files = by_file(expected), by_file(got)
    if [f for f in expected_files] != [f for f in got_files]:
        lines.append(f'index files {shown(list(expected_files))} expected, '
                     f'got {shown(list(got_files))}')
    for name in dict.fromkeys(list(expected_files) + list(got_files)):
        missing, extra = unmatched(expected_files.get(name, []), got_files.get(name, []))
        lines += [f'index expected, not found: {shown(item)}' for item in missing]
        lines += [f'index not expected:        {shown(item)}' for item in extra]
    return lines


def compare_fields(expected, got):
    lines = []
    if len(expected) != len(got):
        lines.append(f'{len(expected)} columns expected, got {len(got)}')
    for number, (want, have) in enumerate(zip(expected, got), start=1):
        for key, value in want.items():
            if not matches(value, have.get(key, '(no such key)')):
                lines.append(f'column {number} {want.get("name")}: {key} expected {shown(value)}, '
                             f'got {shown(have.get(key, "(no such key)"))}')
    return lines


def compare_references(expected, got):
    missing, extra = unmatched(expected, got)
    return ([f'reference expected, not found: {shown(item)}' for item in missing] +
            [f'reference not expected:        {shown(item)}' for item in extra])


def compare_database(expected, got):
    if expected is None or got is None:
        return [] if expected is got or expected == UNDECIDED else \
            [f'database expected {shown(expected)}, got {shown(got)}']
    return [f'database {key} expected {shown(value)}, got {shown(got.get(key))}'
            for key, value in expected.items() if not matches(value, got.get(key))]


def differences(expected, facts):
    if 'error' in facts:
        return [f'could not be read: {shown(facts["error"])}']
    lines = []
    if 'indexes' in expected:
        lines += compare_indexes(expected['indexes'], facts.get('indexes'))
    if 'fields' in expected:
        lines += compare_fields(expected['fields'], facts.get('fields', []))
    if 'references' in expected:
        lines += compare_references(expected['references'], facts.get('references', []))
    if 'database' in expected:
        lines += compare_database(expected['database'], facts.get('database'))
    return lines


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split('\n\n')[1])
    report, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(os.path.join(folder, 'expected-companions.json'), encoding='utf-8') as f:
        expected = json.load(f)
    tables = sorted(os.path.relpath(os.path.join(root, name), folder)
                    for root, _, names in os.walk(folder) for name in names
                    if name.lower().endswith(('.dbf', '.db')))
    # A session of its own: no terminal to ask for a password on.
    result = subprocess.run([report, '--json', '--'] + [os.path.join(folder, t) for t in tables],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                            start_new_session=True, check=False)
    lines = result.stdout.decode('utf-8').splitlines()
    if len(lines) != len(tables):
        print(f'FAIL {len(tables)} tables gave {len(lines)} lines')
        print(result.stderr.decode('utf-8', 'replace'))
        return 1
    failed = 0
    for table, line in zip(tables, lines):
        if table not in expected:
            failed += 1
            print(f'FAIL {shown(table)}\n  not in expected-companions.json')
            continue
        found = differences(expected[table], json.loads(line))
        if table in JUDGED_FROM_THE_BYTES and found == JUDGED_FROM_THE_BYTES[table]:
            continue
        if found:
            failed += 1
            print(f'FAIL {shown(table)}')
            for difference in found:
                print('  ' + difference)
    for table in sorted(set(expected) - set(tables)):
        failed += 1
        print(f'FAIL {shown(table)}\n  expected, but no such table in the folder')
    print(f'{len(tables)} tables, {failed} differ from expected-companions.json')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
