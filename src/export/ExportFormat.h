// The forms an export writes a table's rows in.
#pragma once

enum class ExportFormat { PostgreSql, Sqlite, Csv, Parquet };
