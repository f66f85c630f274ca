// FoxPro and Visual FoxPro compact indexes: the compound .cdx, whose tag directory is itself a
// compact index keyed by tag name, and the single compact .idx.
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are a compact index header: the compact option set, a key length of
// 1 to 240, a root node on a node boundary.
HeaderFault checkCompactHeader(std::span<const std::uint8_t> head);

// A compound file gives one tag per directory entry, in creation order, with type Cdx; a
// single index gives one nameless tag with type Idx. head: the file's first bytes.
void readCompactIndex(IndexSource& source, std::span<const std::uint8_t> head, IndexFileBytes& out);
