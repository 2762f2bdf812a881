/*
 * Appends a session's chat events to a text file named after the reflector, in the folder from
 * Settings or the application's log folder. Open(name) remembers the name. Each Log method checks
 * the logging preference, opens the remembered file if needed, builds one line, writes it and
 * flushes. Close forgets the name, so entries are dropped until the next Open(name).
 */
#include "chat/core/CChatLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include "chat/core/ChatBytes.h"
#include "chat/core/ChatServices.h"
#include "foundation/AppPaths.h"
#include "foundation/MacRoman.h"
#include "foundation/ResourceStrings.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

constexpr int kStringList = 1000;
constexpr std::size_t kMaxFileNameBytes = 255;

std::string ListString(int index) {
    return getrestring(kStringList, index);
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// Opens for appending without following a link at the final component, and only a plain
// file (a FIFO planted there must not block the chat).
std::FILE* OpenForAppending(const std::string& path) {
    // O_NONBLOCK stops the open of a FIFO from waiting for a reader; 0600 applies only when the
    // file is created.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // fstat checks the object that was actually opened, not whatever the path names now.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Leaves O_APPEND as the only status flag, which drops O_NONBLOCK so later writes block
    // normally.
    fcntl(fd, F_SETFL, O_APPEND);
    std::FILE* file = fdopen(fd, "a");
    // On success the FILE owns the descriptor and fclose closes it; only when fdopen fails is it
    // closed here.
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

CChatLog::CChatLog(const IPreferences& preferences, Settings settings)
    : fPreferences(preferences), fSettings(std::move(settings)) {}

CChatLog::~CChatLog() {
    Close();
}

bool CChatLog::LoggingOn() const {
    return fPreferences.GetLogChat();
}

std::string CChatLog::DateTime() const {
    return fSettings.dateTime ? fSettings.dateTime() : LogDateTime();
}

std::string CChatLog::LogFolder() {
    return AppFolderPath(AppFolder::kLogs);
}

std::string CChatLog::SafeFileName(std::string_view name) {
    std::string text = MacRomanToUtf8(name.substr(0, kMaxNameLength));
    for (char& c : text) {
        const uint8_t byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F || c == '/')
            c = '_';
    }
    // A leading dot would hide the file, and "." or ".." would leave the folder.
    if (!text.empty() && text[0] == '.')
        text[0] = '_';
    // Example: "../x" becomes ".._x" by the slash rule and then "_._x" by the leading dot rule; an
    // empty name becomes "_".
    if (text.empty())
        text = "_";
    // Mac Roman bytes above 0x7F take several bytes in UTF-8, so the converted name can grow past
    // 255 bytes.
    return CutUtf8(std::move(text), kMaxFileNameBytes);
}

std::string CChatLog::LogDateTime() {
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));  // the time zone
    // trimmed drops the spaces left where the zone was removed; the result is Mac Roman like every
    // other log text.
    const QString text = locale.toString(QDate::currentDate(), QLocale::LongFormat) +
                         QLatin1Char(' ') +
                         locale.toString(QTime::currentTime(), timeFormat.trimmed());
    return Utf8ToMacRoman(text.toStdString());
}

std::string CChatLog::LogPath() const {
    if (fName.empty())
        return {};
    const std::string folder = fSettings.folder ? fSettings.folder() : LogFolder();
    if (folder.empty())
        return {};
    return folder + "/" + SafeFileName(fName);
}

int CChatLog::Open(std::string_view name) {
    // Closing first means the previous file is closed and its name replaced even when this open
    // fails. A name kept while logging is off lets Ready open the file once logging turns on.
    Close();
    fName = std::string(name.substr(0, kMaxNameLength));
    if (fName.empty() || !LoggingOn())
        return -1;
    return Open();
}

int CChatLog::Open() {
    if (fFile)
        return 0;
    const std::string path = LogPath();
    if (path.empty())
        return -1;
    fFile = OpenForAppending(path);
    return fFile ? 0 : -1;
}

void CChatLog::Close() {
    if (fFile)
        std::fclose(fFile);
    fFile = nullptr;
    fName.clear();
}

bool CChatLog::Ready() {
    if (!LoggingOn())
        return false;
    return Open() == 0;
}

// fFile is not checked here; every caller first gets 0 from Open or true from Ready.
void CChatLog::Write(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), fFile);
}

void CChatLog::LogConnection(std::string_view host, int conferenceID, bool connected) {
    if (!Ready())
        return;
    // A blank line before each connection separates sessions in the appended file.
    if (connected)
        Write("\n");
    std::string entry = "<<";
    entry += ListString(connected ? kConnectedString : kDisconnectedString);
    entry += ' ';
    entry += host;
    // The finished line is <<, list text 13 or 14, the host, " : ", the conference number, the
    // date and >>.
    entry += " : " + std::to_string(conferenceID) + ' ' + DateTime() + ">>\n";
    Write(entry);
    std::fflush(fFile);
}

void CChatLog::LogParticipant(std::string_view name, uint32_t networkAddress, bool arrived) {
    if (!Ready())
        return;
    std::string entry = DateTime() + ' ';
    entry += arrived ? ">> " : "<< ";
    entry += name;
    entry += ' ';
    if (CPreferences::HasCMV()) {
        char address[32];
        CPreferences::ClientAddressStr(address, sizeof(address), networkAddress);
        entry += '(';
        entry += address;
        entry += ") ";
    }
    entry += ListString(arrived ? kArrivedString : kLeftString);
    entry += '\n';
    Write(entry);
    std::fflush(fFile);
}

int CChatLog::LogChat(std::string_view name, std::optional<std::string_view> target,
                      const char* text, std::size_t length) {
    // Logging off is not a failure and returns 0. A filtered sender is turned away before the file
    // is opened, so such a line never creates the file.
    if (!LoggingOn())
        return 0;
    if (fSettings.filter && fSettings.filter->IsFiltered(name))
        return -1;
    if (Open() != 0)
        return -1;
    std::string entry = DateTime() + ' ';
    if (target)
        entry += '<' + ListString(kPrivateString) + '>';
    entry += name;
    if (target && !target->empty()) {
        entry += '(' + ListString(kPrivateTargetString) + ' ';
        entry += *target;
        entry += ')';
    }
    entry += ": ";
    // A null text keeps nothing. At most 65535 bytes are read, and only those that IsPrintingByte
    // accepts, plus newlines, are written.
    const std::size_t kept = text ? std::min(length, kMaxTextLength) : 0;
    for (std::size_t index = 0; index < kept; ++index) {
        const uint8_t byte = uint8_t(text[index]);
        if (IsPrintingByte(byte) || byte == '\n')
            entry += char(byte);
    }
    entry += '\n';
    Write(entry);
    std::fflush(fFile);
    return 0;
}
