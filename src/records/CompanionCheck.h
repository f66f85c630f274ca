// The companion files a deep check also weighs: those that have fallen out of step with the
// table (a stale validity file, an index that holds a different number of keys).
#pragma once

#include <cstdint>

#include "TableCheck.h"

// A validity file written for an older state of the table, as the header readers found it.
void addStaleVal(const TableFacts& facts, CheckResult& result);

// Each index file whose header states its key count, and that holds one index, against the
// records the check read and those the header states (stale: neither): Paradox secondary
// indexes (.Xnn, .XGn) keep one key per record.
// The xBase formats state no key count in any header (only per node of the tree), so they are
// not weighed. folderFd: the table's folder held open, or NoFolder. An index file that cannot
// be read now is left alone (the header readers said so already).
void addStaleIndexes(const TableFacts& facts, int folderFd, CheckResult& result);
