// dBASE IV, 5 and 7 production indexes (.mdx): a tag table in the file header.
#pragma once

#include <cstdint>
#include <span>

#include "xbase/XbaseIndex.h"

// Whether the first bytes are an .mdx header: a block size in whole pages, 32-byte tag
// entries, at most 47 tags in use.
HeaderFault checkMdxHeader(std::span<const std::uint8_t> head);

// One tag per tag table entry in use, in the table's order (creation order); the table name
// the file was made for in out.tableName. head: the file's first bytes.
void readMdx(IndexSource& source, std::span<const std::uint8_t> head, IndexFileBytes& out);
