// A stored overlay record, any bytes (the settings files are the user's and may be damaged or
// written by another version): it is refused or read into values the dialog and the camera
// accept, and a record read writes back to the same bytes' meaning.
#include <cstdint>
#include <cstdlib>

#include "video/OverlayData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<OverlayData_t> read = ParseOverlayData(data, size);
    if (!read)
        return 0;
    if (read->overlay_position < OverlayData_t::kTopLeft ||
        read->overlay_position > OverlayData_t::kCentred ||
        read->overlay_size < OverlayData_t::kWholePicture ||
        read->overlay_size > OverlayData_t::kSmallestSize)
        abort();
    if (!read->overlay_file.empty() && read->overlay_file[0] != '/')
        abort();
    const std::vector<uint8_t> written = OverlayDataBytes(*read);
    const std::optional<OverlayData_t> again = ParseOverlayData(written.data(), written.size());
    if (!again || !(*again == *read))
        abort();
    // The geometry stays inside a picture for every size step and position read.
    const Rect picture = MakeRect(0, 0, 576, 704);
    const Rect overlay = SetOverlayRect(read->overlay_size, picture);
    const Point at = GetOverlayPosition(read->overlay_position, overlay, picture);
    if (at.h < 0 || at.v < 0 || at.h + overlay.Width() > picture.Width() ||
        at.v + overlay.Height() > picture.Height())
        abort();
    return 0;
}
