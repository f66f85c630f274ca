// Writes the sample Parquet files (parquet-samples FOLDER) and reads every one back with DuckDB
// and with hyparquet, an independent reader: every value, the types and nullability each reader
// sees, the statistics of every column chunk, the encodings, the key-value metadata.
// Usage: node read-back.mjs PARQUET-SAMPLES FOLDER. Prints "FAIL ..." for each difference.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import {
  duckCanonical, duckTypes, fromDuck, hyparquetMetadata, literal, loadReaders, readWithDuckDB,
  readWithHyparquet,
} from './parquet-readers.mjs';

const readers = await loadReaders();
const [generator, folder] = process.argv.slice(2);
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder, { recursive: true });
execFileSync(generator, [folder], { stdio: 'inherit' });
const expected = JSON.parse(readFileSync(join(folder, 'expected.json'), 'utf8'));

let failures = 0;
function fail(message) {
  ++failures;
  console.log(`FAIL ${message}`);
}
function same(actual, wanted, where) {
  if (actual !== wanted) fail(`${where}: got ${JSON.stringify(actual)}, expected ${JSON.stringify(wanted)}`);
}

// The one form in which values are compared: integers and decimals as exact text, doubles as
// JavaScript's shortest text, binary as lower-case hex, dates in days, times and timestamps in
// milliseconds.
function canonicalExpected(column, value) {
  if (value === null) return null;
  if (column.meaning === 'double') return String(Number(value));
  return value;
}

function compareRows(rows, file, where) {
  same(rows.length, file.rows.length, `${where}: row count`);
  rows.forEach((row, r) => {
    file.columns.forEach((column, c) => {
      same(row[c], canonicalExpected(column, file.rows[r][c]), `${where}: row ${r + 1}, ${column.name}`);
    });
  });
}

// Order of values in Parquet's statistics, per meaning; null when the value takes no part.
function statisticsKey(column, value) {
  if (value === null) return null;
  switch (column.meaning) {
    case 'boolean': return value ? 1n : 0n;
    case 'double': return Number.isNaN(Number(value)) ? null : Number(value);
    case 'decimal': return BigInt(value.replace('.', ''));
    case 'string': return Buffer.from(value, 'utf8');
    case 'binary': return Buffer.from(value, 'hex');
    default: return BigInt(value);
  }
}
function less(a, b) {
  return Buffer.isBuffer(a) ? Buffer.compare(a, b) < 0 : a < b;
}

const MaxStatisticsBytes = 512;

async function checkDuckDB(connection, file) {
  const path = join(folder, file.file);
  const where = `${file.file} (DuckDB)`;
  const from = `read_parquet(${literal(path)})`;
  const describe = (await connection.runAndReadAll(`DESCRIBE SELECT * FROM ${from}`)).getRowObjectsJson();
  same(describe.length, file.columns.length, `${where}: column count`);
  file.columns.forEach((column, index) => {
    same(describe[index]?.column_name, column.name, `${where}: name of column ${index + 1}`);
    same(describe[index]?.column_type, duckTypes[column.meaning](column), `${where}: type of ${column.name}`);
  });
  const schema = (await connection.runAndReadAll(
    `SELECT name, repetition_type FROM parquet_schema(${literal(path)}) WHERE type IS NOT NULL`)).getRowObjectsJson();
  file.columns.forEach((column, index) => {
    same(schema[index]?.repetition_type, column.required ? 'REQUIRED' : 'OPTIONAL',
      `${where}: nullability of ${column.name}`);
  });

  compareRows(await readWithDuckDB(connection, path, file.columns), file, where);

  const metadata = (await connection.runAndReadAll(
    `SELECT row_group_id, row_group_num_rows, column_id, compression, stats_null_count,
            stats_min_value, stats_max_value
       FROM parquet_metadata(${literal(path)}) ORDER BY row_group_id, column_id`)).getRowObjectsJson();
  if (file.rows.length === 0) same(metadata.length, 0, `${where}: row groups of an empty table`);
  // The first row of each row group, from the row counts of those before it.
  const firstRows = [];
  const rowCounts = [];
  for (const chunk of metadata) {
    const group = Number(chunk.row_group_id);
    if (firstRows[group] === undefined) firstRows[group] = group === 0 ? 0 : firstRows[group - 1] + rowCounts[group - 1];
    rowCounts[group] = Number(chunk.row_group_num_rows);
  }
  const rowGroups = firstRows.length;
  for (const chunk of metadata) {
    const column = file.columns[Number(chunk.column_id)];
    const firstRow = firstRows[Number(chunk.row_group_id)];
    const rowCount = Number(chunk.row_group_num_rows);
    const chunkWhere = `${where}: row group ${chunk.row_group_id}, ${column.name}`;
    same(chunk.compression, file.checks.codec ?? 'ZSTD', `${chunkWhere}: compression`);
    const values = file.rows.slice(firstRow, firstRow + rowCount).map((row) => row[Number(chunk.column_id)]);
    same(chunk.stats_null_count, String(values.filter((v) => v === null).length), `${chunkWhere}: null count`);
    let min = null; let max = null;
    for (const value of values) {
      const key = statisticsKey(column, value);
      if (key === null) continue;
      if (min === null || less(key, min.key)) min = { key, value };
      if (max === null || less(max.key, key)) max = { key, value };
    }
    const tooLong = (bound) => Buffer.isBuffer(bound?.key) && bound.key.length > MaxStatisticsBytes;
    if (min === null || tooLong(min) || tooLong(max)) {
      same(chunk.stats_min_value, null, `${chunkWhere}: min statistic`);
      same(chunk.stats_max_value, null, `${chunkWhere}: max statistic`);
      continue;
    }
    // The bounds as DuckDB decodes them, in the canonical form.
    const type = duckTypes[column.meaning](column);
    const bound = (text) => text === null ? 'NULL' : duckCanonical(column, `CAST(${literal(text)} AS ${type})`);
    const [decoded] = (await connection.runAndReadAll(
      `SELECT ${bound(chunk.stats_min_value)}, ${bound(chunk.stats_max_value)}`)).getRows();
    // DuckDB leaves out a bound that is infinite; hyparquet checks those.
    if (!(column.meaning === 'double' && min.key === -Infinity)) {
      same(fromDuck(column, decoded[0]), canonicalExpected(column, min.value), `${chunkWhere}: min statistic`);
    }
    same(fromDuck(column, decoded[1]), canonicalExpected(column, max.value), `${chunkWhere}: max statistic`);
  }
  if (file.checks.minRowGroups && rowGroups < file.checks.minRowGroups) {
    fail(`${where}: ${rowGroups} row groups, expected at least ${file.checks.minRowGroups}`);
  }

  const keyValues = (await connection.runAndReadAll(
    `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata(${literal(path)})`)).getRowObjectsJson();
  same(JSON.stringify(keyValues.map((kv) => [kv.key, kv.value])), JSON.stringify([file.keyValue]),
    `${where}: key-value metadata`);
}

const logicalTypes = {
  int16: { type: 'INTEGER', bitWidth: 16, isSigned: true },
  int32: { type: 'INTEGER', bitWidth: 32, isSigned: true },
  int64: { type: 'INTEGER', bitWidth: 64, isSigned: true },
  date: { type: 'DATE' },
  time: { type: 'TIME', isAdjustedToUTC: false, unit: 'MILLIS' },
  timestamp: { type: 'TIMESTAMP', isAdjustedToUTC: false, unit: 'MILLIS' },
  string: { type: 'STRING' },
};

async function checkHyparquet(file) {
  const where = `${file.file} (hyparquet)`;
  const { metadata } = await hyparquetMetadata(readers, join(folder, file.file));
  same(Number(metadata.num_rows), file.rows.length, `${where}: row count`);
  const leaves = metadata.schema.slice(1);
  file.columns.forEach((column, index) => {
    const element = leaves[index];
    same(element?.name, column.name, `${where}: name of column ${index + 1}`);
    same(element?.repetition_type, column.required ? 'REQUIRED' : 'OPTIONAL', `${where}: nullability of ${column.name}`);
    const logical = column.meaning === 'decimal'
      ? { type: 'DECIMAL', scale: column.scale, precision: column.precision } : logicalTypes[column.meaning];
    same(JSON.stringify(element?.logical_type), JSON.stringify(logical), `${where}: logical type of ${column.name}`);
  });
  same(JSON.stringify(metadata.key_value_metadata), JSON.stringify([{ key: file.keyValue[0], value: file.keyValue[1] }]),
    `${where}: key-value metadata`);
  for (const [r, group] of metadata.row_groups.entries()) {
    for (const [c, chunk] of group.columns.entries()) {
      const column = file.columns[c];
      const pages = (chunk.meta_data.encoding_stats ?? [])
        .filter((s) => s.page_type === 'DATA_PAGE').map((s) => s.encoding).sort().join(',');
      const chunkWhere = `${where}: row group ${r}, ${column.name}`;
      if (file.checks.noDictionary) same(pages, 'PLAIN', `${chunkWhere}: data page encodings`);
      if (file.checks.dictionaryAndPlain === column.name && r === 0) same(pages, 'PLAIN,RLE_DICTIONARY', `${chunkWhere}: data page encodings`);
      if (file.checks.dictionaryOnly === column.name) same(pages, 'RLE_DICTIONARY', `${chunkWhere}: data page encodings`);
      if (column.meaning === 'double' && file.rows.some((row) => row[c] === '-Infinity')) {
        same(chunk.meta_data.statistics?.min_value, -Infinity, `${chunkWhere}: min statistic`);
      }
    }
  }
  compareRows(await readWithHyparquet(readers, join(folder, file.file)), file, where);
}

const connection = readers.duckdb;
for (const file of expected.files) {
  await checkDuckDB(connection, file);
  await checkHyparquet(file);
  console.log(`${file.file}: ${file.rows.length} rows read back`);
}
console.log(failures ? `${failures} differences` : 'every value read back equal');
process.exit(failures ? 1 : 0);
