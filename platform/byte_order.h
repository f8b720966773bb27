// Big-endian words of the stored bank and preset formats, whatever the machine's own order.
#pragma once

#include <cstdint>

inline void put_be32(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}
