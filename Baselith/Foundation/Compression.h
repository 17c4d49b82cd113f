#pragma once
// Compression helpers on byte sequences, through zlib: the gzip signature
// test, inflation of zlib- or gzip-wrapped streams (header detected), and raw
// DEFLATE (RFC 1951) in both directions.
//
// Every failure gives an absent result. Inflation stops at an output cap so
// that a small hostile input (a "decompression bomb") cannot exhaust memory;
// a refused input is logged with the cap it exceeded.

#include <cstddef>
#include <optional>

#include "Baselith/Foundation/DataHelpers.h"

namespace Baselith {

// The cap on inflated output unless the caller gives another: 64 MiB.
inline constexpr std::size_t defaultInflateLimit = std::size_t{64} << 20;

// True when the data begins with 0x1F 0x8B (RFC 1952).
bool isGzipped(DataView data);

// The contents of a zlib- (RFC 1950) or gzip-wrapped (RFC 1952) stream; bytes
// after the end of the first stream are ignored. Absent for empty input, any
// other format (raw DEFLATE included), a damaged or truncated stream, a
// checksum mismatch, or contents larger than `limit`.
std::optional<Data> gunzipped(DataView data, std::size_t limit = defaultInflateLimit);

// The data compressed as a raw DEFLATE stream (no header, no checksum);
// absent for empty data.
std::optional<Data> deflated(DataView data);

// A raw DEFLATE stream decompressed; absent for empty input, a damaged or
// truncated stream, or contents larger than `limit`.
std::optional<Data> inflated(DataView data, std::size_t limit = defaultInflateLimit);

}  // namespace Baselith
