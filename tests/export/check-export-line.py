#!/usr/bin/python3
"""The --json lines of --export against docs/export-line.schema.json, in every form: on standard
output, or on standard error where standard output carries the rows; one line per table that
exports, and a path that is not UTF-8 given back byte for byte in pathBytes.

check-export-line.py REPORT LINE_SCHEMA MANIFEST_SCHEMA CORPUS"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print(f'FAIL {message}')


def lines_of(stream):
    return [json.loads(line) for line in stream.decode('utf-8').splitlines() if line.startswith('{')]


def main():
    report, line_schema, manifest_schema, corpus = sys.argv[1:5]
    schemas = []
    for path in (line_schema, manifest_schema):
        with open(path, encoding='utf-8') as schema_file:
            schemas.append(json.load(schema_file))
    # Debian's jsonschema resolves the references to the manifest's schema by its $id.
    resolver = jsonschema.RefResolver.from_schema(
        schemas[0], store={schema['$id']: schema for schema in schemas})
    validator = jsonschema.Draft202012Validator(schemas[0], resolver=resolver)

    with tempfile.TemporaryDirectory() as work:
        # A table under a name that is not UTF-8, beside the corpus's own.
        odd = os.path.join(os.fsencode(work), b'odd \xe9')
        os.mkdir(odd)
        shutil.copy(os.path.join(corpus, 'dbf', sorted(os.listdir(os.path.join(corpus, 'dbf')))[0]),
                    os.path.join(odd, b'T\xe9ST.DBF'))
        tables = [os.path.join(corpus, 'dbf'), os.path.join(corpus, 'px'), odd]
        runs = {
            # form: (output, whether the lines go to standard error)
            'postgresql': (None, True),
            'sqlite': (os.path.join(work, 'all.sqlite'), False),
            'csv': (os.path.join(work, 'csv'), False),
        }
        os.mkdir(os.path.join(work, 'csv'))
        any_lost = False
        for form, (output, on_error) in runs.items():
            command = [report, '-r', '--json', '--no-password', f'--export={form}']
            if output:
                command.append(f'--output={output}')
            completed = subprocess.run(command + ['--'] + tables, capture_output=True, check=False)
            lines = lines_of(completed.stderr if on_error else completed.stdout)
            if not lines:
                fail(f'{form}: no --json line at all')
            for line in lines:
                for error in validator.iter_errors(line):
                    fail(f'{form}: {line.get("path")}: {error.message}')
                any_lost = any_lost or bool(line['export']['lost'])
            paths = [line['path'] for line in lines]
            if len(paths) != len(set(paths)):
                fail(f'{form}: a table has more than one line')
            named = [line for line in lines if line['pathBytes'] is not None]
            wanted = os.path.join(odd, b'T\xe9ST.DBF')
            if [base64.b64decode(line['pathBytes']) for line in named] != [wanted]:
                fail(f'{form}: pathBytes of the table named in Latin-1: {named}')
            print(f'{form}: {len(lines)} lines')
        if not any_lost:
            fail('no table of the corpus reported a lost value: the problems were not checked')
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
