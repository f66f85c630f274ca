// The columns of Parquet files as DuckDB and hyparquet read their schemas, and the rows as DuckDB
// reads them: one JSON line per file, {"duckdb": [[name, type, repetition], ...],
// "hyparquet": [[name, repetition], ...], "rows": [[value, ...], ...]}.
// Usage: node schema-of.mjs FILE...
import { hyparquetMetadata, literal, loadReaders } from './parquet-readers.mjs';

const readers = await loadReaders();
for (const path of process.argv.slice(2)) {
  const duckdb = (await readers.duckdb.runAndReadAll(
    `SELECT name, type, repetition_type FROM parquet_schema(${literal(path)}) WHERE num_children IS NULL`)).getRows();
  const { metadata } = await hyparquetMetadata(readers, path);
  const hyparquet = metadata.schema.slice(1).map((element) => [element.name, element.repetition_type]);
  const rows = (await readers.duckdb.runAndReadAll(`SELECT * FROM read_parquet(${literal(path)})`)).getRowsJson();
  process.stdout.write(JSON.stringify({ duckdb, hyparquet, rows }) + '\n');
}
