// dBASE III single indexes (.ndx).
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are an .ndx header: a key length of 1 to 100, a known key type, an
// entry size of the key rounded up to 4 bytes and its two pointers.
HeaderFault checkNdxHeader(std::span<const std::uint8_t> head);

// One nameless tag.
void readNdx(std::span<const std::uint8_t> head, IndexFileBytes& out);
