#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CGWorld;

// Snapshots of a participant's picture as JPEG files named after the participant. The name
// is another participant's choice, so it is made into a plain file name that stays inside
// the folder, and the file is always a new one: nothing already there is followed,
// replaced or written into.

// The participant's name (Mac Roman, as it travels) as a file name without its ".jpg": UTF-8,
// no '/', no control characters, no leading '.', never empty, short enough that
// "<name> <number>.jpg" fits the file system's limit on a name.
std::string make_file_name(std::string_view macRomanName);

// Creates "<name>.jpg" in the open folder `folderFd`, or while that exists "<name> 1.jpg",
// "<name> 2.jpg" and so on, without following a symbolic link: the open file (write only)
// and its name in `file`, or -1 (errno says why).
int create_jpeg_file(int folderFd, const std::string& name, std::string& file);

// `image` as a baseline JPEG file of `quality` (1 to 100); empty on failure.
std::vector<uint8_t> EncodeJpeg(const CGWorld& image, int quality);

// Writes `image` as a JPEG of quality 50 into the open file `fd`: 0, or -1.
int write_jpeg(int fd, const CGWorld& image);

struct snapshot_result_t {
    std::string path;   // the file written; empty on failure
    std::string error;  // why it failed; empty on success
};

// Saves `image` as a new JPEG file in `folder`, named after the participant. A file whose
// JPEG could not be written is removed again.
snapshot_result_t TakeSnapshot(const std::string& folder, std::string_view macRomanName,
                               const CGWorld& image);
