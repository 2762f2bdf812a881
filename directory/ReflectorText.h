#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "directory/ReflectorRecord.h"

// The directory's text form: one entry per line, nine comma-separated fields
// (name, address, conf_id, reserved1, reserved2, reserved4, max_recv, reserved3, max_send).
// Texts are Mac Roman bytes and are neither converted nor escaped.

constexpr size_t kReflectorLineMax = 1023;  // longer lines continue as the next line

// Reads one line into `record` (zeroed first; access fields stay 0). Fields are separated by
// any run of comma, CR and LF, so an empty field cannot be written; fewer than nine fields
// give false, extra fields are ignored. Numbers read like atoi, wrapping instead of
// overflowing; `conf_id` keeps the low 16 bits. Texts are cut to 255 bytes.
bool ParseReflectorLine(std::string_view line, reflector_t* record);

// The line of one entry, ending in LF; `last_access` and `access_count` are not written.
std::string FormatReflectorLine(const reflector_t& record);

// Splits a fetched web list into lines: runs of printing bytes (anything but the control
// characters 0-31 and 127) of at most kReflectorLineMax; a longer run goes on as the next
// line. Control characters separate lines and are dropped.
void ForEachWebListLine(const uint8_t* bytes, size_t length,
                        const std::function<void(std::string_view)>& line);
