#include "ParadoxBuilder.h"
