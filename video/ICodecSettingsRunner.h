#pragma once

#include <optional>

#include "video/CodecSettings.h"

// Shows the compression settings dialog for a compressor. The compressors stay free of any
// window system: the application installs a runner that puts up its own dialog, tests a
// scripted one.
class ICodecSettingsRunner {
public:
    virtual ~ICodecSettingsRunner() = default;
    // The settings the user confirmed, or none when the dialog was cancelled.
    virtual std::optional<CodecSettings> RunCodecSettings(const CodecSettings& current) = 0;
};
