#!/usr/bin/env python3
"""Runs `tabulix-report --check --json --recursive` over folders of tables and checks each line.

usage: check-json.py REPORT SCHEMA FOLDER...

Every line validates against SCHEMA; every table read carries a `check` object whose `sound`
agrees with its problems and whose counts add up. Exits 1 on any failure."""
import json
import subprocess
import sys

import jsonschema


def main():
    report, schema_path, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding='utf-8') as schema_file:
        validator = jsonschema.Draft202012Validator(json.load(schema_file))
    run = subprocess.run([report, '--check', '--json', '--recursive', '--', *folders],
                         capture_output=True, check=False)
    failures = 0
    checked = 0
    for number, line in enumerate(run.stdout.decode('utf-8').splitlines(), 1):
        item = json.loads(line)
        errors = list(validator.iter_errors(item))
        if 'error' not in item:
            check = item.get('check')
            if check is None:
                errors.append('no check object')
            else:
                checked += 1
                if check['sound'] != (not check['problems']):
                    errors.append('sound disagrees with the problems')
                if any(problem['count'] < len(problem['examples'])
                       for problem in check['problems']):
                    errors.append('fewer problems counted than examples shown')
        for error in errors:
            failures += 1
            print('FAIL line %d (%s): %s' % (number, item.get('path'), getattr(error, 'message',
                                                                               error)))
    print('%d tables checked, %d failures' % (checked, failures))
    if checked == 0:
        print('FAIL no table checked')
        return 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
