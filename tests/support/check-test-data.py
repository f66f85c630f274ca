#!/usr/bin/env python3
"""Checks that tests/data may stay in the repository and says what the tests expect of it.

usage: check-test-data.py DATA [--corpus SHARED_CORPUS]

Every file of DATA (but its lists) has one row in DATA/SOURCES.tsv with its origin and a licence
that lets it in the repository, and every row names a file. With --corpus (the shared corpus it
was copied from): each file is the corpus's, byte for byte, a table comes with every companion
file the corpus keeps beside it (same folder, same name before the first dot), and the
expectations are the corpus's for the tables copied. Prints one FAIL line per fault.
"""
import argparse
import csv
import filecmp
import json
import os
import re
import sys

LISTS = {'SOURCES.tsv', 'README.md', 'expected.json', 'companions/expected-companions.json'}
# Licences that let a file be copied into the repository as it is.
ALLOWED = re.compile(r'^(MIT|BSD-[23]-Clause|Apache-2\.0|public domain|made for this corpus)\b')


def files_below(folder):
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, '/'))
    return found


def stem(path):
    folder, name = os.path.split(path)
    return folder, name.split('.')[0].lower()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('data')
    parser.add_argument('--corpus')
    args = parser.parse_args()

    failures = []
    present = files_below(args.data) - LISTS
    with open(os.path.join(args.data, 'SOURCES.tsv'), encoding='utf-8', newline='') as sources:
        rows = list(csv.DictReader(sources, delimiter='\t'))
    listed = {}
    for row in rows:
        if row['file'] in listed:
            failures.append(f'{row["file"]}: listed twice')
        listed[row['file']] = row
        if not row['origin'].strip():
            failures.append(f'{row["file"]}: no origin')
        if not ALLOWED.match(row['licence']):
            failures.append(f'{row["file"]}: licence {row["licence"]!r} keeps it out')
    failures += [f'{path}: not in SOURCES.tsv' for path in sorted(present - listed.keys())]
    failures += [f'{path}: listed, but not there' for path in sorted(listed.keys() - present)]

    if args.corpus:
        corpus_files = files_below(args.corpus)
        for path in sorted(present & corpus_files):
            if not filecmp.cmp(os.path.join(args.data, path), os.path.join(args.corpus, path),
                               shallow=False):
                failures.append(f'{path}: differs from the corpus\'s')
        failures += [f'{path}: not in the corpus' for path in sorted(present - corpus_files)]
        kept = {stem(path) for path in present}
        for path in sorted(corpus_files - present - LISTS):
            if stem(path) in kept:
                failures.append(f'{path}: a companion of a copied table left behind')
        for name, prefix in (('expected.json', ''), ('companions/expected-companions.json',
                                                      'companions/')):
            with open(os.path.join(args.data, name), encoding='utf-8') as ours, \
                    open(os.path.join(args.corpus, name), encoding='utf-8') as theirs:
                mine, wanted = json.load(ours), json.load(theirs)
            copied = {key: value for key, value in wanted.items() if prefix + key in present}
            if mine != copied:
                differing = sorted(set(mine) ^ set(copied) |
                                   {key for key in mine.keys() & copied.keys()
                                    if mine[key] != copied[key]})
                failures.append(f'{name}: differs from the corpus\'s for {differing[:5]}')

    for failure in failures:
        print('FAIL', failure)
    print(f'{len(present)} files, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
