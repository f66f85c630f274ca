// Reads the output folders of export runs (shards) under FOLDER as a pipeline would, and as two
// readers: for each manifest line with an output, one JSON line with the table's path, its
// facts (from the file's key-value metadata), the columns, and the rows as DuckDB and as
// hyparquet read them; then one line of the whole tree read at once by DuckDB, joined with the
// manifests, by the query docs/parquet-archives.md gives.
// Usage: node dump-parquet.mjs FOLDER
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import {
  columnsOf, duckTypes, hyparquetMetadata, literal, loadReaders, readWithDuckDB, readWithHyparquet,
} from './parquet-readers.mjs';

const readers = await loadReaders();
const folder = process.argv[2];
// Each line's output made relative to FOLDER.
const manifest = readdirSync(folder, { recursive: true })
  .filter((name) => name === 'manifest.jsonl' || name.endsWith('/manifest.jsonl')).sort()
  .flatMap((name) => readFileSync(join(folder, name), 'utf8').split('\n').filter(Boolean).map(JSON.parse)
    .map((line) => ({ ...line, output: line.output === null ? null : join(dirname(name), line.output) })));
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
    // DESCRIBE says YES for every column of a query; the file's schema as DuckDB reads it.
    duckdbNullable: (await readers.duckdb.runAndReadAll(
      `SELECT repetition_type FROM parquet_schema(${literal(path)}) WHERE num_children IS NULL`))
      .getRows().map(([repetition]) => repetition !== 'REQUIRED'),
    duckdb: await readWithDuckDB(readers.duckdb, path, columns),
    hyparquet: await readWithHyparquet(readers, path),
  }) + '\n');
}

// The whole tree at once, by the documented query.
const documented = readFileSync(join(import.meta.dirname, '..', '..', 'docs', 'parquet-archives.md'), 'utf8');
const query = documented.match(/```sql\n([\s\S]*?)```/)[1].replaceAll('OUT/', `${folder.replaceAll("'", "''")}/`);
const tree = (await readers.duckdb.runAndReadAll(query)).getRowObjectsJson();
process.stdout.write(toJson({ tree }) + '\n');
