#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/CRefHolder.h"
#include "foundation/CReference.h"
#include "video/CodecSettings.h"

class CGWorld;
class ICodecSettingsRunner;

// Where compressed frames go: the main window, which passes them to the session.
class IFrameSender {
public:
    virtual ~IFrameSender() = default;
    // The session's answer: 0 sent (or not sending), -1 queue full, 1 nobody watches.
    virtual int SendFrame(const uint8_t* data, uint32_t size, bool key) = 0;
};

// One compressed frame; the bytes stay valid until the next Compress or End.
struct CompressedFrame {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool key = false;
};

// DoCodecSettings' answer when the user cancelled the dialog.
inline constexpr int kCodecSettingsCancelled = -128;

// A compressor of the local source's picture. Created and initialised with the video source,
// started when sending starts, called once per frame from the main thread.
class CImageCompression : public CReference {
public:
    // Both out of line, where the picture's holder sees CGWorld whole.
    CImageCompression();
    ~CImageCompression() override;

    virtual int Initialise(IFrameSender* window, CGWorld* image, int quality);
    virtual void SetQuality(int quality) {}
    virtual int Begin() = 0;
    virtual int Compress(CompressedFrame& frame) = 0;
    virtual int End() = 0;
    virtual int ApplySettings(const CodecSettings* settings) = 0;
    // Shows the settings dialog, starting from `settings` (or a preset for `codecType` at
    // `quality` without one). When the user confirms, `settings` holds the confirmed block and
    // `codecType` the codec chosen, and the compressor applies them as far as it can; when the
    // user cancels (kCodecSettingsCancelled) or no dialog can be shown (-1), nothing changes.
    virtual int DoCodecSettings(uint32_t& codecType, int quality,
                                std::optional<CodecSettings>& settings) = 0;
    virtual uint32_t GetCodecType() const = 0;
    virtual std::string GetDescription() const = 0;

    // Who shows the settings dialog; none means DoCodecSettings fails. Kept by the caller.
    void SetSettingsRunner(ICodecSettingsRunner* runner) { fSettingsRunner = runner; }

    void GetImageSize(int& width, int& height) const;
    // Compresses and hands the frame to the window; the compressor's error, 0 when no frame
    // came out, else the window's answer.
    int CompressAndSend();
    int DoCompress() { return CompressAndSend(); }
    void Close() { RefDel(); }

protected:
    CRefHolder<CGWorld> fImage;
    IFrameSender* fWindow = nullptr;
    ICodecSettingsRunner* fSettingsRunner = nullptr;
};

// 'mjpa' → the Motion JPEG (sequence) compressor; any other type → the session compressor.
CImageCompression* CreateImageCompression(uint32_t codecType);
