#pragma once

#include <optional>
#include <string>

#include "video/CGWorld.h"
#include "video/CImageFile.h"
#include "video/CodecSettings.h"

// The still-picture choice and the colour behind still pictures as the settings keep them:
// under their property-list keys and, for older installations, in the legacy settings file.
// Reading tries the key first; writing writes both. Main thread only.
namespace video_settings {

std::optional<image_options_t> LoadImageSettings();
void StoreImageSettings(const image_options_t& options);
std::optional<RGBColor> LoadBackground();
void StoreBackground(RGBColor colour);
// The still-picture choice is forgotten: the built-in picture again.
void DeleteImageSettings();
// The camera chosen by name (empty: the first one found).
std::string LoadCameraSettings();
void StoreCameraSettings(const std::string& cameraName);
void DeleteCameraSettings();
// The compressor's settings the user confirmed; none when there are none or what is stored is
// not a block we wrote (the codec's defaults apply then).
std::optional<CodecSettings> LoadCodecSettings();
void StoreCodecSettings(const CodecSettings& settings);
void DeleteCodecSettings();

}  // namespace video_settings
