#include "video/Snapshot.h"

#include <fcntl.h>
#include <limits.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/MacRoman.h"
#include "video/CGWorld.h"

namespace {

constexpr int kQuality = 50;
// Numbered names are tried this far; a folder holding them all gets no snapshot.
constexpr int kMaxNumber = 9999;
// What a numbered name adds to the base: " 9999.jpg".
constexpr size_t kSuffixRoom = 9;

// Cuts UTF-8 `text` to at most `bytes` bytes without splitting a character.
void CutUtf8(std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return;
    size_t end = bytes;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

std::string ErrorText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

std::string make_file_name(std::string_view macRomanName) {
    std::string plain;
    plain.reserve(macRomanName.size());
    for (const char c : macRomanName) {
        const auto byte = uint8_t(c);
        plain += (byte < 0x20 || byte == 0x7F || c == '/') ? '_' : c;
    }
    // A leading dot would hide the file, and "." or ".." name folders.
    for (char& c : plain) {
        if (c != '.')
            break;
        c = '_';
    }
    std::string name = MacRomanToUtf8(plain);
    CutUtf8(name, NAME_MAX - kSuffixRoom);
    if (name.empty())
        name = "Participant";
    return name;
}

int create_jpeg_file(int folderFd, const std::string& name, std::string& file) {
    for (int number = 0; number <= kMaxNumber; ++number) {
        const std::string candidate =
            number == 0 ? name + ".jpg" : name + " " + std::to_string(number) + ".jpg";
        // O_EXCL refuses any entry of that name, a dangling symbolic link included.
        const int fd = ::openat(folderFd, candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            file = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::vector<uint8_t> EncodeJpeg(const CGWorld& image, int quality) {
    if (!image.Initialised() || image.Width() <= 0 || image.Height() <= 0)
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Native 0xAARRGGBB words are B, G, R, A bytes in memory on a little-endian machine.
    constexpr int kFormat = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? TJPF_BGRX : TJPF_XRGB;
    const int failed = tjCompress2(
        handle, reinterpret_cast<const unsigned char*>(image.GetBaseAddress()), image.Width(),
        image.GetRowBytes(), image.Height(), kFormat, &jpeg, &size, TJSAMP_420, quality, 0);
    std::vector<uint8_t> bytes;
    if (failed == 0 && jpeg)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

int write_jpeg(int fd, const CGWorld& image) {
    const std::vector<uint8_t> jpeg = EncodeJpeg(image, kQuality);
    if (jpeg.empty() || !WriteAll(fd, jpeg.data(), jpeg.size()))
        return -1;
    return 0;
}

snapshot_result_t TakeSnapshot(const std::string& folder, std::string_view macRomanName,
                               const CGWorld& image) {
    if (!image.Initialised())
        return {{}, "there is no picture yet"};
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return {{}, ErrorText("cannot open " + folder, errno)};
    std::string file;
    const int fd = create_jpeg_file(folderFd, make_file_name(macRomanName), file);
    if (fd < 0) {
        const int error = errno;
        ::close(folderFd);
        return {{}, ErrorText("cannot create a file in " + folder, error)};
    }
    const bool written = write_jpeg(fd, image) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // A partial file must not pass for a snapshot.
        ::unlinkat(folderFd, file.c_str(), 0);
        ::close(folderFd);
        return {{}, "cannot write the picture into " + folder + "/" + file};
    }
    ::close(folderFd);
    return {folder + "/" + file, {}};
}
