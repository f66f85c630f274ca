// Writes the sample Parquet files (parquet-samples FOLDER) and reads every one back with DuckDB
// and with hyparquet, an independent reader: every value, the types and nullability each reader
// sees, the statistics of every column chunk, the encodings, the key-value metadata, and the page
// index of every chunk (each page's place, first row, bounds and nulls).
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

// The smallest and largest of values in the column's order ({ key, value } each, null when no
// value takes part), and whether both may be written (bounds of bytes are left out when long).
function bounds(column, values) {
  let min = null; let max = null;
  for (const value of values) {
    const key = statisticsKey(column, value);
    if (key === null) continue;
    if (min === null || less(key, min.key)) min = { key, value };
    if (max === null || less(max.key, key)) max = { key, value };
  }
  const tooLong = (bound) => Buffer.isBuffer(bound?.key) && bound.key.length > MaxStatisticsBytes;
  return { min, max, written: min !== null && !tooLong(min) && !tooLong(max) };
}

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
    const { min, max, written } = bounds(column, values);
    if (!written) {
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

// A value's PLAIN bytes, as statistics and the column index carry its bounds.
function plainBytes(column, value, bound) {
  const little = (bytes, number) => {
    const out = Buffer.alloc(bytes);
    if (bytes === 4) out.writeInt32LE(Number(number)); else out.writeBigInt64LE(BigInt(number));
    return out;
  };
  switch (column.meaning) {
    case 'boolean': return Buffer.from([value ? 1 : 0]);
    case 'double': {
      const out = Buffer.alloc(8);
      // Zero bounds are -0 and +0, so that no reader skips the other zero.
      const number = Number(value);
      out.writeDoubleLE(number === 0 ? (bound === 'min' ? -0 : 0) : number);
      return out;
    }
    case 'string': return Buffer.from(value, 'utf8');
    case 'binary': return Buffer.from(value, 'hex');
    case 'int64': case 'timestamp': return little(8, value);
    case 'decimal': {
      const unscaled = BigInt(value.replace('.', ''));
      if (column.precision <= 9) return little(4, unscaled);
      if (column.precision <= 18) return little(8, unscaled);
      let length = 1;
      while (length < 16 && ((10n ** BigInt(column.precision) - 1n) >> BigInt(8 * length - 1)) !== 0n) ++length;
      const out = Buffer.alloc(length);
      let rest = BigInt.asUintN(8 * length, unscaled);
      for (let at = length - 1; at >= 0; --at, rest >>= 8n) out[at] = Number(rest & 0xFFn);
      return out;
    }
    default: return little(4, value);
  }
}

// Each chunk's offset index chains its data pages from the first to the chunk's end, row by
// row; its column index gives each page's nulls and bounds, as the page's rows have them.
async function checkPageIndex(file) {
  const path = join(folder, file.file);
  const { metadata } = await hyparquetMetadata(readers, path);
  const bytes = readFileSync(path);
  const at = (offset) => ({ view: new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), offset: Number(offset) });
  let groupStart = 0;
  for (const [r, group] of metadata.row_groups.entries()) {
    const groupRows = Number(group.num_rows);
    for (const [c, chunk] of group.columns.entries()) {
      const column = file.columns[c];
      const where = `${file.file} (page index): row group ${r}, ${column.name}`;
      if (!chunk.offset_index_offset) {
        fail(`${where}: no offset index`);
        continue;
      }
      const meta = chunk.meta_data;
      const pages = readers.hyparquet.readOffsetIndex(at(chunk.offset_index_offset)).page_locations;
      const firstRows = pages.map((page) => Number(page.first_row_index));
      same(Number(pages[0]?.offset), Number(meta.data_page_offset), `${where}: first page`);
      same(firstRows[0], 0, `${where}: first row of the first page`);
      pages.slice(1).forEach((page, i) => {
        same(Number(page.offset), Number(pages[i].offset) + pages[i].compressed_page_size, `${where}: page ${i + 2} offset`);
        if (firstRows[i + 1] <= firstRows[i]) fail(`${where}: page ${i + 2} starts at row ${firstRows[i + 1]}`);
      });
      const last = pages[pages.length - 1];
      same(Number(last.offset) + last.compressed_page_size,
        Number(meta.dictionary_page_offset ?? meta.data_page_offset) + Number(meta.total_compressed_size), `${where}: end of the last page`);

      // Each page's rows, nulls and bounds, as the statistics of the chunk are worked out.
      const expectedPages = firstRows.map((first, i) => {
        const values = file.rows.slice(groupStart + first, groupStart + (firstRows[i + 1] ?? groupRows)).map((row) => row[c]);
        const { min, max, written } = bounds(column, values);
        const nulls = values.filter((v) => v === null).length;
        return { nulls, nullPage: nulls === values.length, min, max, bounded: nulls === values.length || written };
      });
      if (!expectedPages.every((page) => page.bounded)) {
        same(chunk.column_index_offset, undefined, `${where}: a column index without every bound`);
        continue;
      }
      if (!chunk.column_index_offset) {
        fail(`${where}: no column index`);
        continue;
      }
      const index = readers.hyparquet.readColumnIndex(at(chunk.column_index_offset), { type: 'FIXED_LEN_BYTE_ARRAY' });
      expectedPages.forEach((page, i) => {
        const pageWhere = `${where}: page ${i + 1}`;
        same(index.null_pages[i], page.nullPage, `${pageWhere}: null page`);
        same(Number(index.null_counts?.[i]), page.nulls, `${pageWhere}: null count`);
        if (page.nullPage) return;
        const hex = (value) => Buffer.from(value ?? []).toString('hex');
        same(hex(index.min_values[i]), plainBytes(column, page.min.value, 'min').toString('hex'), `${pageWhere}: min`);
        same(hex(index.max_values[i]), plainBytes(column, page.max.value, 'max').toString('hex'), `${pageWhere}: max`);
      });
    }
    groupStart += groupRows;
  }
}

const connection = readers.duckdb;
for (const file of expected.files) {
  await checkDuckDB(connection, file);
  await checkHyparquet(file);
  await checkPageIndex(file);
  console.log(`${file.file}: ${file.rows.length} rows read back`);
}
console.log(failures ? `${failures} differences` : 'every value read back equal');
process.exit(failures ? 1 : 0);
