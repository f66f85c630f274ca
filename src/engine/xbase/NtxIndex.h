// Clipper and Harbour single indexes (.ntx).
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are an .ntx header: a known signature, a key size of 1 to 256, an
// item size of the key size and its two pointers.
HeaderFault checkNtxHeader(std::span<const std::uint8_t> head);

// One tag, named when the file stores a tag name (Clipper 5.3, Harbour).
void readNtx(std::span<const std::uint8_t> head, IndexFileBytes& out);
