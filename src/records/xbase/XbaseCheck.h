// The deep check of a dBASE, FoxPro or Visual FoxPro table.
#pragma once

#include "TableCheck.h"

CheckResult checkXbase(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                       const CheckControl& control);
