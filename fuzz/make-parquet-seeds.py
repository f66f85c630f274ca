"""Writes the seeds of fuzz_parquet_writer (see FuzzParquetWriter.cpp for the input's layout):
every column kind with values in range, out of range and null, under each choice of page, row
group and dictionary size. Usage: python3 make-parquet-seeds.py FOLDER"""

import os
import struct
import sys

KINDS = ['null', 'integer', 'decimal', 'double', 'date', 'time', 'timestamp', 'boolean',
         'text', 'bytes']


def column(kind, required=False, integer_bytes=8, precision=0, scale=0):
    flags = (1 if required else 0) | (integer_bytes << 1)
    return bytes([KINDS.index(kind), flags, scale * 42 + precision])


def value(kind, row):
    """A tag and a value: every seventh row null, every eleventh out of its column's range."""
    if row % 7 == 3:
        return b'\x00'
    wide = row % 11 == 5
    if kind in ('integer', 'date', 'timestamp'):
        number = (1 << 40) + row if wide else row * 1009 - 20000
        return b'\x01' + struct.pack('<q', number)
    if kind == 'time':
        return b'\x01' + struct.pack('<q', 86_400_000 + row if wide else row * 60_000)
    if kind == 'double':
        return b'\x01' + struct.pack('<d', row / 7 - 3)
    if kind == 'boolean':
        return b'\x01' + bytes([row & 1])
    if kind == 'decimal':
        text = (f'{row * 12345}.{row % 100:02d}' if not wide else '1' * 40).encode()
    else:
        text = f'value {row % 13}'.encode() * (1 + row % 3)
    return b'\x01' + bytes([len(text)]) + text


def seed(choices, columns, rows):
    body = bytes([choices, len(columns) - 1]) + b''.join(column(*c[:1], **c[1]) for c in columns)
    for row in range(rows):
        body += b''.join(value(c[0], row) for c in columns)
    return body


SEEDS = {
    'scalars-dictionary-zstd': (0x03, [('integer', {'integer_bytes': 2}), ('decimal', {'precision': 10, 'scale': 2}),
                                       ('double', {}), ('date', {}), ('time', {}), ('timestamp', {}),
                                       ('boolean', {}), ('text', {})], 60),
    'wide-kinds-plain': (0x00, [('bytes', {}), ('decimal', {'precision': 30, 'scale': 4}),
                                ('decimal', {}), ('integer', {'integer_bytes': 4}),
                                ('integer', {}), ('null', {})], 60),
    'small-pages-and-groups': (0x41, [('text', {}), ('integer', {'integer_bytes': 4}),
                                      ('decimal', {'precision': 18, 'scale': 0})], 200),
    'required-null-retried': (0x2B, [('integer', {'required': True, 'integer_bytes': 4}),
                                     ('text', {'required': True})], 40),
}

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for name, (choices, columns, rows) in SEEDS.items():
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(seed(choices, columns, rows))
