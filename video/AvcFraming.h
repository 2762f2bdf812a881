#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// H.264 as it travels: an optional parameter block ('avcC', u32 length, the decoder
// configuration record) and a data block ('avc1', u32 length, NAL units each prefixed by its
// 32-bit big-endian length).

// Splits a start-code stream into its NAL units (without start codes).
std::vector<std::vector<uint8_t>> SplitAnnexB(const uint8_t* data, size_t size);
// The decoder configuration record for the parameter sets of a start-code stream, with
// 4-byte NAL lengths; empty when the stream lacks a sequence or picture parameter set.
std::vector<uint8_t> BuildAvcDecoderConfiguration(const uint8_t* data, size_t size);
// Rewrites a start-code stream with 4-byte length prefixes.
std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size);
// Appends tag, u32 big-endian length and the bytes.
void AppendTaggedBlock(std::vector<uint8_t>& out, uint32_t tag, const uint8_t* data, size_t size);
