#pragma once

#include <optional>
#include <string>
#include <string_view>

class CAudioCodec;
struct g723_options_t;

// The codecs the programs send and decode with, and their names on zorvi-cli's command line
// and in its events.

// The codec selection for a command-line name (g711u, g711a, g723-5.3, g723-6.3, g729).
std::optional<int> CodecSelectionForName(std::string_view name);
// The name of a codec selection or id ("g723" for either G.723.1 rate as decoded).
std::string CodecName(int id);
// A closed encoder for a codec selection holding one reference, or null.
CAudioCodec* MakeAudioEncoder(int selection);
// The same with the G.723.1 options (other codecs have none).
CAudioCodec* MakeAudioEncoder(int selection, const g723_options_t& options);
// A closed decoder for a decoder id (0, 4, 8, 18) holding one reference, or null.
CAudioCodec* MakeAudioDecoder(int codecId);
