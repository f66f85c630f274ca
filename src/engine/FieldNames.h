// Makes column names unique the way the database layer delivers them.
#pragma once

#include <vector>

#include "FieldDef.h"

// A name that already occurs among the earlier columns (ignoring ASCII case) gets "_" and the
// first number from 1 that makes it unique: CODE, CODE_1, CODE_2; Code, CODE_1.
void renameDuplicateFields(std::vector<TFieldDef>& fields);
