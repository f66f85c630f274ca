"""Independent readers of a table's rows, for comparing Tabulix's exports with.

xbase_rows(path, encoding): the live records of a .dbf through Debian's python3-dbfread, numbers
kept as decimal.Decimal. paradox_rows(path, encoding): the records of an unencrypted Paradox
.db (and its .mb), read here from the file layout alone. Both yield lists of Python values:
None, int, bool, decimal.Decimal, float, str, bytes, datetime.date/.time/.datetime.
"""

import datetime
import decimal
import os
import struct

import dbfread
from dbfread.field_parser import FieldParser


class _ExactParser(FieldParser):
    """dbfread's parser with N and F kept exact: Decimal, never float."""

    def parseN(self, field, data):
        text = data.strip(b' \0')
        if not text or text.strip(b'*') == b'':
            return None
        return decimal.Decimal(text.replace(b',', b'.').decode('ascii'))

    parseF = parseN


def xbase_rows(path, encoding=None):
    # Rows as lists: a table may name two columns alike.
    table = dbfread.DBF(path, encoding=encoding, load=False, parserclass=_ExactParser,
                        ignore_missing_memofile=True, char_decode_errors='strict',
                        recfactory=lambda items: [value for _, value in items])
    shown = [i for i, field in enumerate(table.fields) if field.type != '0']
    flags_at = [i for i, field in enumerate(table.fields) if field.type == '0']
    # Visual FoxPro: a bit of _NullFlags for each varying-length column, then one for each
    # nullable column (flag 0x02), in column order; dbfread leaves them to the caller.
    null_bits, bit = {}, 0
    for i in shown:
        field = table.fields[i]
        if field.type in 'VQ':
            bit += 1
        if field.reserved1 & 0x02:  # the low byte: the descriptor's flags (byte 18)
            null_bits[i] = bit
            bit += 1
    for record in table:
        flags = record[flags_at[0]] if flags_at else b''
        if isinstance(flags, str):
            flags = flags.encode('latin-1')
        row = []
        for i in shown:
            at = null_bits.get(i)
            is_null = at is not None and at // 8 < len(flags) and flags[at // 8] >> (at % 8) & 1
            row.append(None if is_null else record[i])
        yield row


_EPOCH_DAY1 = datetime.date(1, 1, 1)


def _sortable_int(raw):
    value = int.from_bytes(raw, 'big') ^ (1 << (len(raw) * 8 - 1))
    if value >= 1 << (len(raw) * 8 - 1):
        value -= 1 << (len(raw) * 8)
    return value


def _sortable_double(raw):
    bits = int.from_bytes(raw, 'big')
    bits = bits & ~(1 << 63) if bits >> 63 else ~bits & (2 ** 64 - 1)
    return struct.unpack('>d', bits.to_bytes(8, 'big'))[0]


def _bcd(raw):
    head = raw[0]
    places = head & 0x3F
    flip = 0 if head & 0x80 else 0xF
    digits = ''
    for i in range(32):
        nibble = (raw[1 + i // 2] >> (4 if i % 2 == 0 else 0)) & 0xF
        digits += str(nibble ^ flip)
    value = decimal.Decimal(digits[:32 - places] + '.' + digits[32 - places:])
    return -value if flip else value


def _blob(mb, pointer_bytes, leader_bytes):
    offset, length = struct.unpack('<II', pointer_bytes[:8])
    if length == 0:
        return None
    if length <= len(leader_bytes):
        return leader_bytes[:length]
    start, slot = offset & ~0xFF, offset & 0xFF
    mb.seek(start)
    block = mb.read(4096)
    if block[0] == 2:
        mb.seek(start + 9)
        return mb.read(length)
    if block[0] == 3:
        entry = 12 + slot * 5
        return block[block[entry] * 16:block[entry] * 16 + length]
    raise ValueError('the blob pointer names no blob')


def paradox_rows(path, encoding='cp1252'):
    with open(path, 'rb') as table:
        data = table.read()
    record_size, header_size = struct.unpack_from('<HH', data, 0)
    block_size = data[5] * 1024
    first_block, = struct.unpack_from('<H', data, 0x0E)
    fields, = struct.unpack_from('<h', data, 0x21)
    version, file_type = data[0x39], data[4]
    extended = version >= 5 and file_type in (0, 2, 3, 5, 6, 8)
    start = 0x78 if extended else 0x58
    if extended and struct.unpack_from('<I', data, 0x5C)[0] != 0:
        raise NotImplementedError('encrypted')
    if not extended and version <= 4 and struct.unpack_from('<I', data, 0x25)[0] != 0:
        raise NotImplementedError('encrypted')
    types = [(data[start + 2 * i], data[start + 2 * i + 1]) for i in range(fields)]
    widths = [17 if kind == 0x17 else length for kind, length in types]
    memo_path = None
    for extension in ('.mb', '.MB'):
        candidate = os.path.splitext(path)[0] + extension
        if os.path.exists(candidate):
            memo_path = candidate
    mb = open(memo_path, 'rb') if memo_path else None
    try:
        block = first_block
        seen = set()
        while block and block not in seen:
            seen.add(block)
            at = header_size + (block - 1) * block_size
            nxt, _, last = struct.unpack_from('<HHh', data, at)
            count = last // record_size + 1 if last >= 0 else 0
            for r in range(count):
                record = data[at + 6 + r * record_size:at + 6 + (r + 1) * record_size]
                row, pos = [], 0
                for (kind, length), width in zip(types, widths):
                    raw = record[pos:pos + width]
                    pos += width
                    row.append(_paradox_value(kind, length, raw, mb, encoding))
                yield row
            block = nxt
    finally:
        if mb:
            mb.close()


def _paradox_value(kind, length, raw, mb, encoding):
    if 0x0C <= kind <= 0x10:
        value = _blob(mb, raw[-10:], raw[:-10]) if (mb or struct.unpack_from(
            '<I', raw, len(raw) - 6)[0] <= len(raw) - 10) else None
        if value is not None and kind == 0x0C:
            return value.rstrip(b'\0').decode(encoding)
        return value
    if kind == 0x18:
        return bytes(raw)
    if kind == 0x01:
        text = raw.split(b'\0', 1)[0].rstrip(b' ')
        return text.decode(encoding) if text else None
    if not any(raw):
        return None
    if kind == 0x02:
        return _EPOCH_DAY1 + datetime.timedelta(days=_sortable_int(raw) - 1)
    if kind in (0x03, 0x04, 0x16):
        return _sortable_int(raw)
    if kind == 0x05:
        return decimal.Decimal(repr(_sortable_double(raw)))
    if kind == 0x06:
        return _sortable_double(raw)
    if kind == 0x09:
        return raw[0] == 0x81
    if kind == 0x14:
        ms = _sortable_int(raw)
        return (datetime.datetime.min + datetime.timedelta(milliseconds=ms)).time()
    if kind == 0x15:
        ms = _sortable_double(raw)
        return datetime.datetime(1, 1, 1) + datetime.timedelta(milliseconds=ms - 86400000)
    if kind == 0x17:
        return _bcd(raw)
    return bytes(raw)
