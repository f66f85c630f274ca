// FoxBASE and FoxPro single indexes in the older, non-compact layout (.idx). The compact .idx
// is read with the .cdx (CdxIndex.h).
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are a non-compact .idx header: root and free list on node
// boundaries, a key length of 1 to 100, no options but unique and FOR.
HeaderFault checkIdxHeader(std::span<const std::uint8_t> head);

// One nameless tag.
void readIdx(std::span<const std::uint8_t> head, IndexFileBytes& out);
