#pragma once

// The two companion programs' main loops, over any pair of descriptors. Each reads one block,
// codes it and writes one block straight to the descriptor (nothing is buffered), until its
// input ends. A partial last block is dropped.
//
// Returns the exit status: 0 at end of input or when the reader of the output has gone,
// 1 on any other read or write error.

int run_voxpack(int inFd, int outFd);
int run_voxunpack(int inFd, int outFd);
