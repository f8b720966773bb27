// Plug-in SDK stand-in: the chunk record in which a plug-in's state is saved with the host's project.
//
// A 56-byte header followed by fSize bytes of data. The host allocates header and data in one block of
// `AAX_ChunkBytes(size)` bytes; fData is the first byte of the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kits/aax/aax_types.h"

struct AAX_SPlugInChunk {
  int32_t fSize;          // bytes of data following the header
  int32_t fVersion;
  AAX_CTypeID fManID;     // the host's
  AAX_CTypeID fProdID;
  AAX_CTypeID fPlugID;
  AAX_CTypeID fChunkID;
  unsigned char fName[32];  // length-prefixed name
  char fData[1];            // first byte of fSize bytes
};

constexpr std::size_t AAX_ChunkHeaderBytes = offsetof(AAX_SPlugInChunk, fData);
static_assert(AAX_ChunkHeaderBytes == 56, "chunk data starts at byte 56");
constexpr std::size_t AAX_ChunkBytes(uint32_t data_size) {
  return AAX_ChunkHeaderBytes + (data_size > 0 ? data_size : 1);
}
