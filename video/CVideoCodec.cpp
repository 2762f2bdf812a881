/*
 * Sizes the picture, records its size, then starts the subclass's decoder.
 */
#include "video/CVideoCodec.h"

int16_t CVideoCodec::Begin(int height, int width) {
    if (InitGWorld(MakeRect(0, 0, height, width)) != 0)
        return -1;
    fHeight = height;
    fWidth = width;
    return BeginSelf();
}
