#!/usr/bin/env python3
"""The manual page's list of table families names every family the facts may carry.

usage: check-manual.py MANUAL_PAGE SCHEMA

The schema's enum for "family" is what --json output is validated against, so it holds every
family the program prints; the manual's "family" entry must name each of them, and no other.
"""
import json
import re
import sys


def manual_families(page):
    with open(page, encoding='utf-8') as source:
        lines = source.read().splitlines()
    start = lines.index('.B family')
    entry = []
    for line in lines[start + 1:]:
        if line.startswith(('.TP', '.SH', '.SS')):
            break
        entry.append(line)
    return set(re.findall(r'\\\(dq(.+?)\\\(dq', ' '.join(entry)))


def schema_families(node):
    """The enum of every "family" property, wherever the schema defines one."""
    found = set()
    if isinstance(node, dict):
        family = node.get('family')
        if isinstance(family, dict) and 'enum' in family:
            found.update(family['enum'])
        node = list(node.values())
    if isinstance(node, list):
        for value in node:
            found |= schema_families(value)
    return found


def main():
    page, schema_path = sys.argv[1:3]
    with open(schema_path, encoding='utf-8') as schema_file:
        printed = schema_families(json.load(schema_file))
    named = manual_families(page)
    failures = [f'the manual does not name the family {name!r}' for name in sorted(printed - named)]
    failures += [f'the manual names a family the facts never carry: {name!r}'
                 for name in sorted(named - printed)]
    for failure in failures:
        print('FAIL', failure)
    print(f'{len(printed)} families, {len(failures)} failures')
    return 1 if failures or not printed else 0


if __name__ == '__main__':
    sys.exit(main())
