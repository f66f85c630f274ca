// The deep check of a Paradox table: its chain of data blocks, every record in them, and the
// blobs they point to.
#pragma once

#include "TableCheck.h"

CheckResult checkParadox(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                         const CheckControl& control);
