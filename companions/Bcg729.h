#pragma once

// bcg729's headers declare C functions without extern "C".
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
