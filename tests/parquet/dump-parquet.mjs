// Reads an export's output folder as a pipeline would, and as two readers: for each line of
// FOLDER/manifest.jsonl with an output, one JSON line with the table's path, its facts (from
// the file's key-value metadata), the columns, and the rows as DuckDB and as hyparquet read
// them; then one line of the whole tree read at once by DuckDB and joined with the manifest.
// Usage: node dump-parquet.mjs FOLDER
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  columnsOf, duckTypes, hyparquetMetadata, literal, loadReaders, readWithDuckDB, readWithHyparquet,
} from './parquet-readers.mjs';

const readers = await loadReaders();
const folder = process.argv[2];
const manifest = readFileSync(join(folder, 'manifest.jsonl'), 'utf8').split('\n').filter(Boolean).map(JSON.parse);
const toJson = (value) => JSON.stringify(value, (key, v) => (typeof v === 'bigint' ? String(v) : v));

for (const table of manifest) {
  if (table.output === null) continue;
  const path = join(folder, table.output);
  try {
    await dumpTable(table, path);
  } catch (error) {
    process.stdout.write(toJson({ path: table.path, output: table.output, readError: error.message }) + '\n');
  }
}

async function dumpTable(table, path) {
  const { metadata } = await hyparquetMetadata(readers, path);
  const columns = columnsOf(metadata);
  const facts = metadata.key_value_metadata?.find((kv) => kv.key === 'tabulix.facts')?.value;
  const describe = (await readers.duckdb.runAndReadAll(
    `DESCRIBE SELECT * FROM read_parquet(${literal(path)})`)).getRowObjectsJson();
  const duckTypesSeen = describe.map((column) => column.column_type);
  process.stdout.write(toJson({
    path: table.path, output: table.output, facts: facts ? JSON.parse(facts) : null, columns,
    typesExpected: columns.map((column) => duckTypes[column.meaning]?.(column) ?? null),
    duckdbTypes: duckTypesSeen,
    duckdb: await readWithDuckDB(readers.duckdb, path, columns),
    hyparquet: await readWithHyparquet(readers, path),
  }) + '\n');
}

// The whole tree at once, as an engine over an archive reads it: rows per file against the
// manifest's count.
const tree = (await readers.duckdb.runAndReadAll(`
  WITH files AS (
    SELECT filename, count(*) AS rows
      FROM read_parquet(${literal(join(folder, '**', '*.parquet'))}, union_by_name = true, filename = true)
     GROUP BY filename)
  SELECT m.output, m.rows AS manifest_rows, coalesce(f.rows, 0) AS rows_read
    FROM read_json(${literal(join(folder, 'manifest.jsonl'))}, format = 'newline_delimited') AS m
    LEFT JOIN files AS f ON f.filename = ${literal(folder + '/')} || m.output
   WHERE m.output IS NOT NULL`)).getRowObjectsJson();
process.stdout.write(toJson({ tree }) + '\n');
