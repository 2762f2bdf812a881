#pragma once

#include <sys/types.h>
#include <cstddef>

// Whole-block transfers over pipes. A pipe may hand over fewer bytes than asked and a signal
// may interrupt a call; both loop here, so a block never arrives split and the stream never
// slips out of step with the block boundaries.

// Reads until `size` bytes have arrived or the input ends. Returns the number of bytes read
// (less than `size` only at end of input), or -1 on a read error.
ssize_t read_block(int fd, void* buffer, size_t size);

// Writes all `size` bytes. Returns 0 when they all went out, -1 on a write error (errno set;
// EPIPE when the reader has gone).
int write_block(int fd, const void* buffer, size_t size);
