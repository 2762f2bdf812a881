/*
 * Holds the compressor plumbing that all compressors share. Initialise keeps the window and the
 * picture. CompressAndSend runs the subclass's Compress and passes a non-empty frame to the
 * window. The factory picks the subclass by codec type.
 */
#include "video/CImageCompression.h"

#include "video/CGWorld.h"
#include "video/CImageCompressionQT.h"
#include "video/CImageCompressionQT7.h"
#include "video/CodecCodes.h"

CImageCompression::CImageCompression() = default;

CImageCompression::~CImageCompression() = default;

int CImageCompression::Initialise(IFrameSender* window, CGWorld* image, int quality) {
    fWindow = window;
    // quality is unused here; a subclass that needs it keeps it itself.
    fImage = CRefHolder<CGWorld>::Share(image);
    return 0;
}

void CImageCompression::GetImageSize(int& width, int& height) const {
    width = fImage ? fImage->Width() : 0;
    height = fImage ? fImage->Height() : 0;
}

int CImageCompression::CompressAndSend() {
    CompressedFrame frame;
    const int error = Compress(frame);
    if (error != 0)
        return error;
    if (frame.length == 0 || !frame.data)
        return 0;
    if (!fWindow)
        return 0;
    return fWindow->SendFrame(frame.data, frame.length, frame.key);
}

CImageCompression* CreateImageCompression(uint32_t codecType) {
    if (codecType == codec::kMjpa)
        return new CImageCompressionQT();
    // Unknown types also land here; the session compressor then fails in Begin when libavcodec has
    // no encoder for them.
    return new CImageCompressionQT7(codecType);
}
