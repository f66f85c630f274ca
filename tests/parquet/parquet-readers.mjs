// The two readers the Parquet tests read files back with: DuckDB and hyparquet, an independent
// reader. Both give each value in one canonical form, so that they compare with each other and
// with what was written: integers and decimals as exact text, doubles as JavaScript's shortest
// text, binary as lower-case hex, dates in days, times and timestamps in milliseconds.
import { join } from 'node:path';
import { createRequire } from 'node:module';

// The readers live in node_modules beside this file (scripts/install-deps.sh); a missing one is
// a failure, never a skip.
export async function loadReaders() {
  const require = createRequire(join(import.meta.dirname, 'package.json'));
  try {
    const { DuckDBInstance } = await import(require.resolve('@duckdb/node-api'));
    const hyparquet = await import(require.resolve('hyparquet'));
    const { compressors } = await import(require.resolve('hyparquet-compressors'));
    const duckdb = await (await DuckDBInstance.create(':memory:')).connect();
    return { duckdb, hyparquet, compressors };
  } catch (error) {
    console.log(`FAIL the Parquet readers are not installed (run scripts/install-deps.sh): ${error.message}`);
    process.exit(1);
  }
}

export const duckTypes = {
  boolean: () => 'BOOLEAN', int16: () => 'SMALLINT', int32: () => 'INTEGER', int64: () => 'BIGINT',
  double: () => 'DOUBLE', decimal: (c) => `DECIMAL(${c.precision},${c.scale})`, date: () => 'DATE',
  time: () => 'TIME', timestamp: () => 'TIMESTAMP', string: () => 'VARCHAR', binary: () => 'BLOB',
};

// The meaning of a column from its schema element as hyparquet gives it.
export function meaningOf(element) {
  const logical = element.logical_type;
  switch (logical?.type) {
    case 'INTEGER': return `int${logical.bitWidth}`;
    case 'DECIMAL': return 'decimal';
    case 'DATE': return 'date';
    case 'TIME': return 'time';
    case 'TIMESTAMP': return 'timestamp';
    case 'STRING': return 'string';
  }
  return { BOOLEAN: 'boolean', DOUBLE: 'double', BYTE_ARRAY: 'binary' }[element.type] ?? element.type;
}

export function columnsOf(metadata) {
  return metadata.schema.slice(1).map((element) => ({
    name: element.name, meaning: meaningOf(element), required: element.repetition_type === 'REQUIRED',
    precision: element.precision ?? 0, scale: element.scale ?? 0,
  }));
}

export const quote = (name) => `"${name.replaceAll('"', '""')}"`;
export const literal = (text) => `'${text.replaceAll("'", "''")}'`;

// The DuckDB expression that gives a column's values in the canonical form.
export function duckCanonical(column, sql) {
  switch (column.meaning) {
    case 'boolean': case 'string': case 'double': return sql;
    case 'date': return `CAST(${sql} - DATE '1970-01-01' AS VARCHAR)`;
    case 'time': return `CAST(datediff('millisecond', TIME '00:00:00', ${sql}) AS VARCHAR)`;
    case 'timestamp': return `CAST(epoch_ms(${sql}) AS VARCHAR)`;
    case 'binary': return `lower(hex(${sql}))`;
    default: return `CAST(${sql} AS VARCHAR)`;
  }
}
export function fromDuck(column, value) {
  if (value === null) return null;
  return column.meaning === 'double' ? String(value) : value;
}

export async function readWithDuckDB(duckdb, path, columns) {
  const select = columns.map((column) => duckCanonical(column, quote(column.name))).join(', ');
  const rows = (await duckdb.runAndReadAll(`SELECT ${select} FROM read_parquet(${literal(path)})`)).getRows();
  return rows.map((row) => row.map((value, c) => fromDuck(columns[c], value)));
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

function decimalText(unscaled, scale) {
  const negative = unscaled < 0n;
  let digits = (negative ? -unscaled : unscaled).toString();
  if (scale > 0) {
    digits = digits.padStart(scale + 1, '0');
    digits = `${digits.slice(0, -scale)}.${digits.slice(-scale)}`;
  }
  return (negative ? '-' : '') + digits;
}
function signedBigEndian(bytes) {
  let value = 0n;
  for (const byte of bytes) value = value * 256n + BigInt(byte);
  return bytes.length && bytes[0] & 0x80 ? value - (1n << BigInt(8 * bytes.length)) : value;
}

function fromHyparquet(column, value) {
  if (value === null || value === undefined) return null;
  switch (column.meaning) {
    case 'boolean': return value;
    case 'double': return String(value);
    case 'decimal':
      return decimalText(value instanceof Uint8Array ? signedBigEndian(value) : BigInt(value), column.scale);
    case 'string': return utf8.decode(value);
    case 'binary': return Buffer.from(value).toString('hex');
    default: return String(value);
  }
}

export async function hyparquetMetadata({ hyparquet }, path) {
  const file = await hyparquet.asyncBufferFromFile(path);
  return { file, metadata: await hyparquet.parquetMetadataAsync(file) };
}

// The values as stored: decimals unscaled, dates in days, timestamps in milliseconds, so that no
// conversion of the reader's stands between the bytes and the comparison.
export async function readWithHyparquet({ hyparquet, compressors }, path) {
  const { file, metadata } = await hyparquetMetadata({ hyparquet }, path);
  const columns = columnsOf(metadata);
  for (const element of metadata.schema.slice(1)) {
    if (element.converted_type === 'DECIMAL') {
      element.converted_type = undefined;
      element.logical_type = undefined;
    }
  }
  const rows = await hyparquet.parquetReadObjects({
    file, metadata, compressors, utf8: false,
    parsers: { dateFromDays: (days) => days, timestampFromMilliseconds: (millis) => millis, stringFromBytes: (bytes) => bytes },
  });
  // Objects by name: a table may name two columns alike only if the writer let it, which the
  // comparison of the column count catches.
  return rows.map((row) => columns.map((column) => fromHyparquet(column, row[column.name])));
}
