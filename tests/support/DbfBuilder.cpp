#include "DbfBuilder.h"
