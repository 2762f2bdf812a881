/*
 * Keeps the still-picture choice, the background colour, the chosen camera and the codec settings
 * in two stores: the property list through CPref, and a legacy CPreferences file. Each load reads
 * the property-list key first, and the legacy handle or item only when that key does not read.
 * Each store writes both stores and then syncs the property list, and each delete clears both. The
 * blocks are encoded and decoded by image_options_block and codec_settings_block, and the
 * picture's whole file and folder paths are kept under keys of their own.
 */
#include "app/VideoSettingsStore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "video/CodecSettingsBlock.h"
#include "video/ImageOptionsBlock.h"

namespace video_settings {

namespace {

constexpr const char* kImageSettingsKey = "kImageSettings";
constexpr const char* kBackgroundKey = "kBGColour";
// The block's path fields are short; the whole paths are kept beside it.
constexpr const char* kImageFileKey = "kImageSettingsFile";
constexpr const char* kImageFolderKey = "kImageSettingsFolder";
constexpr uint32_t kLegacyImageHandle = PrefCode("IMGS");
constexpr const char* kCameraSettingsKey = "kVidSettings";
constexpr uint32_t kLegacyCameraHandle = PrefCode("VIDS");
// A camera's name is a V4L2 card name: 32 bytes at most.
constexpr size_t kLongestCameraName = 32;
constexpr uint32_t kLegacyBackground = PrefCode("BCLR");
constexpr const char* kCodecSettingsKey = "kCodecSettingMessage";
constexpr uint32_t kLegacyCodecHandle = PrefCode("CSET");

// A key that does not read gives an empty string, which ResolveStoredPath then receives as the
// whole path.
std::string ReadWholePath(const char* key) {
    std::vector<uint8_t> bytes;
    if (CPref::Read(key, &bytes) != 0)
        return {};
    return std::string(bytes.begin(), bytes.end());
}

// An empty path deletes the key rather than writing zero bytes, so a cleared choice leaves no old
// whole path behind.
void WriteWholePath(const char* key, const std::string& path) {
    if (path.empty())
        CPref::Delete(key);
    else
        CPref::Write(key, std::vector<uint8_t>(path.begin(), path.end()));
}

}  // namespace

std::optional<image_options_t> LoadImageSettings() {
    std::vector<uint8_t> block;
    // The legacy file is opened only when the property-list key cannot be read. A key that reads
    // but holds a block that does not decode gives none, without trying the legacy handle.
    if (CPref::Read(kImageSettingsKey, &block) != 0) {
        CPreferences legacy;
        if (legacy.GetHandle(kLegacyImageHandle, &block) != 0)
            return std::nullopt;
    }
    std::optional<image_options_t> options =
        image_options_block::Decode(block.data(), block.size());
    if (!options)
        return std::nullopt;
    // The short path held in the block is combined with the whole path stored beside it, by
    // ResolveStoredPath's rule.
    options->file =
        image_options_block::ResolveStoredPath(options->file, ReadWholePath(kImageFileKey));
    options->folder =
        image_options_block::ResolveStoredPath(options->folder, ReadWholePath(kImageFolderKey));
    return options;
}

void StoreImageSettings(const image_options_t& options) {
    // The same encoded block goes to the property list and to the legacy handle.
    const std::vector<uint8_t> block = image_options_block::Encode(options);
    CPref::Write(kImageSettingsKey, block);
    WriteWholePath(kImageFileKey, options.file);
    WriteWholePath(kImageFolderKey, options.folder);
    CPreferences legacy;
    legacy.SaveHandle(kLegacyImageHandle, block);
    // The sync comes last, after both path keys and the legacy handle are written.
    CPref::Sync();
}

std::optional<RGBColor> LoadBackground() {
    std::vector<uint8_t> bytes;
    if (CPref::Read(kBackgroundKey, &bytes) != 0) {
        CPreferences legacy;
        // The legacy read needs a buffer sized to one colour. length goes in as that size and
        // comes back as the bytes read, and the vector is cut to it before decoding.
        bytes.resize(image_options_block::kColourSize);
        size_t length = bytes.size();
        if (legacy.Read(kPrefClassSetting, kLegacyBackground, bytes.data(), &length) != 0)
            return std::nullopt;
        bytes.resize(length);
    }
    // Both sources end in the same decode, which decides whether the bytes make a colour.
    return image_options_block::DecodeColour(bytes.data(), bytes.size());
}

void StoreBackground(RGBColor colour) {
    const std::vector<uint8_t> bytes = image_options_block::EncodeColour(colour);
    CPref::Write(kBackgroundKey, bytes);
    CPreferences legacy;
    legacy.Write(kPrefClassSetting, kLegacyBackground, bytes.data(), bytes.size());
    CPref::Sync();
}

// Both whole-path keys go as well, so a later load cannot pair an old path with a newer block.
void DeleteImageSettings() {
    CPref::Delete(kImageSettingsKey);
    CPref::Delete(kImageFileKey);
    CPref::Delete(kImageFolderKey);
    CPreferences legacy;
    legacy.DeleteHandle(kLegacyImageHandle);
    CPref::Sync();
}

std::string LoadCameraSettings() {
    std::vector<uint8_t> block;
    if (CPref::Read(kCameraSettingsKey, &block) != 0) {
        CPreferences legacy;
        if (legacy.GetHandle(kLegacyCameraHandle, &block) != 0)
            return {};
    }
    // Whatever else is there is not a camera's name: the first camera then.
    if (block.size() > kLongestCameraName)
        return {};
    // The name ends at the first NUL, so a zero-padded block and an unpadded one give the same
    // text. For example, "Cam\0\0" gives "Cam".
    return std::string(block.begin(), std::find(block.begin(), block.end(), uint8_t(0)));
}

void StoreCameraSettings(const std::string& cameraName) {
    // The name's bytes are stored as they are, with no terminating NUL.
    const std::vector<uint8_t> block(cameraName.begin(), cameraName.end());
    CPref::Write(kCameraSettingsKey, block);
    CPreferences legacy;
    legacy.SaveHandle(kLegacyCameraHandle, block);
    CPref::Sync();
}

void DeleteCameraSettings() {
    CPref::Delete(kCameraSettingsKey);
    CPreferences legacy;
    legacy.DeleteHandle(kLegacyCameraHandle);
    CPref::Sync();
}

std::optional<CodecSettings> LoadCodecSettings() {
    std::vector<uint8_t> block;
    if (CPref::Read(kCodecSettingsKey, &block) != 0) {
        CPreferences legacy;
        if (legacy.GetHandle(kLegacyCodecHandle, &block) != 0)
            return std::nullopt;
    }
    // As with the picture settings, a property-list block that does not decode gives none, without
    // trying the legacy handle.
    return codec_settings_block::Decode(block.data(), block.size());
}

void StoreCodecSettings(const CodecSettings& settings) {
    const std::vector<uint8_t> block = codec_settings_block::Encode(settings);
    CPref::Write(kCodecSettingsKey, block);
    CPreferences legacy;
    legacy.SaveHandle(kLegacyCodecHandle, block);
    CPref::Sync();
}

void DeleteCodecSettings() {
    CPref::Delete(kCodecSettingsKey);
    CPreferences legacy;
    legacy.DeleteHandle(kLegacyCodecHandle);
    CPref::Sync();
}

}  // namespace video_settings
