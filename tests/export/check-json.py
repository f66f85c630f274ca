#!/usr/bin/env python3
"""Runs `tabulix-report --json` over folders of tables and checks every line it prints.

usage: check-json.py REPORT SCHEMA [--expected FILE] FOLDER...

Each table gets one JSON object, in argument order, that validates against SCHEMA. Counts and
version read back from the header bytes here must agree with the facts. With --expected (the
corpus's expected.json) the listed columns must agree with the expected ones too, a table
expected to fail must fail, and the damaged tables named below must carry their warning.
Exits 1 on any failure.
"""
import argparse
import json
import os
import struct
import subprocess
import sys

import jsonschema

# Tables of the corpus that are damaged in a way a warning names.
DAMAGED = {
    'dbf/javadbf_continents_no_header_record_terminator.dbf': 'no-terminator',
    'dbf/laishuol_dbase3_invalid_terminator.dbf': 'no-terminator',
    'dbf/laishuol_dbase3_invalid_fields.dbf': 'record-length-mismatch',
    'dbf/infused_dbase_03.dbf': 'duplicate-name',
    'dbf/infused_dbase_8c.dbf': 'memo-missing',
    'dbf/yellowfeather_client.dbf': 'file-too-long',  # 0x1A padding after the records
    'dbf/yellowfeather_FolderRoot.dbf': 'unknown-type',
    'px/malformed/m12_fieldtype_0x07.db': 'unknown-type',
    'px/malformed/m14_recordsize_0.db': 'record-length-mismatch',
    'px/malformed/m15_recordsize_mismatch.db': 'record-length-mismatch',
}


def header_facts(path):
    """versionCode, recordCount, headerLength and recordLength straight from the bytes."""
    with open(path, 'rb') as table:
        head = table.read(0x60)
    if path.lower().endswith('.db'):
        return {'versionCode': head[0x39], 'recordCount': struct.unpack_from('<I', head, 6)[0],
                'headerLength': struct.unpack_from('<H', head, 2)[0],
                'recordLength': struct.unpack_from('<H', head, 0)[0]}
    if head[0] == 0x02:
        return {'versionCode': 2, 'recordCount': struct.unpack_from('<H', head, 1)[0],
                'headerLength': 521, 'recordLength': struct.unpack_from('<H', head, 6)[0]}
    return {'versionCode': head[0], 'recordCount': struct.unpack_from('<I', head, 4)[0],
            'headerLength': struct.unpack_from('<H', head, 8)[0],
            'recordLength': struct.unpack_from('<H', head, 10)[0]}


def tables_in(folder):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.lower().endswith(('.dbf', '.db')):
                found.append(os.path.abspath(os.path.join(root, name)))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('report')
    parser.add_argument('schema')
    parser.add_argument('--expected')
    parser.add_argument('folders', nargs='+')
    args = parser.parse_args()

    with open(args.schema, encoding='utf-8') as schema_file:
        schema = json.load(schema_file)
    validator = jsonschema.Draft202012Validator(schema)
    expected = {}
    corpus = None
    if args.expected:
        with open(args.expected, encoding='utf-8') as expected_file:
            expected = json.load(expected_file)
        corpus = os.path.dirname(os.path.abspath(args.expected))

    tables = [table for folder in args.folders for table in tables_in(folder)]
    # A session of its own: no terminal to ask for a password on.
    result = subprocess.run([args.report, '--json', '--', *tables], stdin=subprocess.DEVNULL,
                            start_new_session=True, capture_output=True, timeout=120, check=False)
    lines = result.stdout.decode('utf-8').splitlines()
    failures = []
    if len(lines) != len(tables):
        failures.append(f'{len(tables)} tables gave {len(lines)} lines')
    any_error = False
    for table, line in zip(tables, lines):
        facts = json.loads(line)
        for error in validator.iter_errors(facts):
            failures.append(f'{table}: {error.message} at {list(error.absolute_path)}')
        if facts.get('path') != table:
            failures.append(f'{table}: line names {facts.get("path")}')
        relative = os.path.relpath(table, corpus) if corpus else None
        if 'error' in facts:
            any_error = True
            if relative in expected and 'fields' in expected[relative] \
                    and 'password' not in expected[relative]:
                failures.append(f'{table}: failed: {facts["error"]}')
            continue
        if 'error' in expected.get(relative, {}):
            failures.append(f'{table}: read, though it cannot be: {expected[relative]["error"]}')
            continue
        for key, value in header_facts(table).items():
            if facts[key] != value:
                failures.append(f'{table}: {key} {facts[key]}, header says {value}')
        listed = [[field['name'], field['kind'], field['size'], field['precision']]
                  for field in facts['fields'] if not field['system']]
        if relative in expected and expected[relative].get('fields') not in (None, listed):
            failures.append(f'{table}: columns {listed} differ from {expected[relative]["fields"]}')
        codes = [warning['code'] for warning in facts['warnings']]
        if relative in DAMAGED and DAMAGED[relative] not in codes:
            failures.append(f'{table}: no {DAMAGED[relative]} warning among {codes}')
    if result.returncode != (1 if any_error else 0):
        failures.append(f'exit status {result.returncode}')
    for failure in failures:
        print('FAIL', failure)
    print(f'{len(tables)} tables, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
