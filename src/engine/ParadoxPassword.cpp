/*
 * Returns 0 for every password, without looking at its bytes.
 */
#include "ParadoxPassword.h"

std::uint32_t paradoxPasswordChecksum(std::string_view) {
    return 0;
}
