#!/usr/bin/env python3
"""Prints "KEY FILE" for each source file given: a hash of what clang-tidy would see of it (its
preprocessed text under the build's own compile command), the tidy configuration and the
clang-tidy version. usage: tidy-keys.py BUILD_DIR TIDY FILE...

A file the compile database has no command for, or that does not preprocess, gets the key "-".
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def preprocessed(entry):
    arguments = entry.get('arguments') or shlex.split(entry['command'])
    # The compile command with its output and compile-only options replaced by preprocessing.
    command, skip = [], False
    for argument in arguments:
        if skip:
            skip = False
        elif argument == '-o':
            skip = True
        elif argument != '-c':
            command.append(argument)
    command += ['-E', '-P', '-o', '-']
    result = subprocess.run(command, cwd=entry['directory'], capture_output=True, check=False)
    return result.stdout if result.returncode == 0 else None


def main():
    build, tidy, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as database:
        entries = {os.path.realpath(entry['file']): entry for entry in json.load(database)}
    common = hashlib.sha256()
    common.update(subprocess.run([tidy, '--version'], capture_output=True, check=True).stdout)
    with open('.clang-tidy', 'rb') as config:
        common.update(config.read())
    wanted = [(name, entries.get(os.path.realpath(name))) for name in files]
    jobs = int(os.environ.get('TABULIX_TIDY_JOBS', '2'))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        texts = pool.map(lambda item: preprocessed(item[1]) if item[1] else None, wanted)
        for (name, _), text in zip(wanted, texts):
            if text is None:
                print('-', name)
                continue
            key = common.copy()
            key.update(text)
            print(key.hexdigest(), name)


if __name__ == '__main__':
    main()
