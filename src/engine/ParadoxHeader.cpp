#include "ParadoxHeader.h"

#include "EngineError.h"

ParadoxHeader readParadoxHeader(std::span<const std::uint8_t>, std::uint64_t) {
    throw EngineError("Paradox tables are not read yet");
}
