#include "RleBitPackedEncoder.h"

#include <vector>

namespace {

// Runs shorter than this go into the bit-packed groups: a run header costs more than it saves.
constexpr std::size_t MinRepeatedRun = 8;
constexpr std::size_t GroupSize = 8;
// Bit-packed runs are written at most this long (64 groups), so the values waiting for one stay
// few however long the page.
constexpr std::size_t MaxPackedRun = 64 * GroupSize;

void appendVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

void appendRepeated(std::string& out, std::uint32_t value, std::size_t count, int bitWidth) {
    appendVarint(out, static_cast<std::uint64_t>(count) << 1);
    for (int byte = 0; byte < (bitWidth + 7) / 8; ++byte) {
        out += static_cast<char>((value >> (8 * byte)) & 0xFF);
    }
}

// Packs the values (a multiple of eight, the last group padded) low bit first.
void appendPacked(std::string& out, std::vector<std::uint32_t>& literals, int bitWidth) {
    if (literals.empty()) {
        return;
    }
    literals.resize((literals.size() + GroupSize - 1) / GroupSize * GroupSize, 0);
    appendVarint(out, ((literals.size() / GroupSize) << 1) | 1);
    std::uint64_t pending = 0;
    int pendingBits = 0;
    for (const std::uint32_t value : literals) {
        pending |= static_cast<std::uint64_t>(value) << pendingBits;
        pendingBits += bitWidth;
        while (pendingBits >= 8) {
            out += static_cast<char>(pending & 0xFF);
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    literals.clear();
}

}  // namespace

int bitWidthFor(std::uint32_t largest) {
    int width = 1;
    while (width < 32 && (largest >> width) != 0) {
        ++width;
    }
    return width;
}

void appendRleBitPacked(std::string& out, std::span<const std::uint32_t> values, int bitWidth) {
    std::vector<std::uint32_t> literals;
    literals.reserve(MaxPackedRun);
    auto addLiteral = [&](std::uint32_t value) {
        literals.push_back(value);
        if (literals.size() == MaxPackedRun) {
            appendPacked(out, literals, bitWidth);
        }
    };
    std::size_t at = 0;
    while (at < values.size()) {
        std::size_t runEnd = at + 1;
        while (runEnd < values.size() && values[runEnd] == values[at]) {
            ++runEnd;
        }
        std::size_t run = runEnd - at;
        if (run >= MinRepeatedRun) {
            // A repeated run may only start where the bit-packed groups before it are full:
            // fill the open group from the run first.
            while (literals.size() % GroupSize != 0) {
                addLiteral(values[at]);
                ++at;
                --run;
            }
        }
        if (run >= MinRepeatedRun) {
            appendPacked(out, literals, bitWidth);
            appendRepeated(out, values[at], run, bitWidth);
        } else {
            for (std::size_t next = at; next < runEnd; ++next) {
                addLiteral(values[next]);
            }
        }
        at = runEnd;
    }
    appendPacked(out, literals, bitWidth);
}
