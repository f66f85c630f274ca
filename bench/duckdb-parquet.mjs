// DuckDB writes the Parquet file that bench-parquet.py compares ours with: the same rows, from
// our CSV, compressed with zstd. Usage: node duckdb-parquet.mjs CSV PARQUET
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(join(import.meta.dirname, '..', 'tests', 'parquet', 'package.json'));
const { DuckDBInstance } = await import(require.resolve('@duckdb/node-api'));
const [csv, parquet] = process.argv.slice(2);
const literal = (text) => `'${text.replaceAll("'", "''")}'`;
const connection = await (await DuckDBInstance.create(':memory:')).connect();
await connection.run(`COPY (SELECT * FROM read_csv(${literal(csv)}, header = true))
                      TO ${literal(parquet)} (FORMAT parquet, COMPRESSION zstd)`);
