// The multi-tag .nsx index of the SIx driver family (also written by Harbour).
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are an .nsx root header: its signature, at most 50 tags.
HeaderFault checkNsxHeader(std::span<const std::uint8_t> head);

// One tag per entry of the root header's tag list, in its order (creation order).
void readNsx(IndexSource& source, std::span<const std::uint8_t> head, IndexFileBytes& out);
