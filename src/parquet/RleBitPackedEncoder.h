// The RLE/bit-packed hybrid of Parquet's definition levels and dictionary indices: runs of
// eight or more equal values as (count, value), everything else bit-packed eight at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Appends the encoding of values, each below 2^bitWidth, to out. The last bit-packed group is
// padded with zeros; readers stop at the count of values they were told.
void appendRleBitPacked(std::string& out, std::span<const std::uint32_t> values, int bitWidth);

// Bits needed for the values 0 to largest; at least one.
int bitWidthFor(std::uint32_t largest);
