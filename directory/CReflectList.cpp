/*
 * Keeps reflector entries as an in-memory array of fixed-size reflector_t records, mirrored in a
 * B-tree database keyed by entry name. LoadReflectors must run first: it opens the database, adds
 * the built-in entries and hands every stored record to the owner or to the array. StoreReflector
 * and DeleteRef update both copies and sync the database. Imports parse text lines from a file or
 * a fetched body. Export writes one line per entry through a temporary file. Dialogs go through
 * the optional UI; without one, Import does nothing and Export fails.
 */
#include "directory/CReflectList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "directory/ReflectorListFetch.h"
#include "directory/ReflectorSort.h"
#include "directory/ReflectorText.h"
#include "foundation/AppPaths.h"
#include "foundation/Cdb.h"
#include "foundation/ResourceStrings.h"

namespace {

// This is the string-list resource and the indices of the local entry name and the suggested
// export name. The defaults below apply when those strings are empty.
constexpr int kStringList = 1000;
constexpr int kLocalEntryString = 33;
constexpr int kExportNameString = 7;
constexpr const char* kDefaultLocalEntryName = "Local Reflector";
constexpr const char* kDefaultExportName = "Reflectors.txt";
constexpr const char* kDefaultHomeReflector = "home.zorvi.org";
constexpr const char* kHomeReflectorVariable = "ZORVI_HOME_REFLECTOR";

// Seconds since the epoch, cut to 32 bits for the last_access field.
int32_t Now() {
    return static_cast<int32_t>(std::time(nullptr));
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Loops over partial writes and retries after EINTR. Any error or zero-byte write returns -1.
int WriteAll(int fd, const std::string& text) {
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// A new file beside `path`, created with the usual permissions (umask applied).
int CreateBeside(const std::string& path, std::string* temporary) {
    // Tries names such as path.new-<pid>-0 through path.new-<pid>-99. O_EXCL never opens an
    // existing file. Any error other than EEXIST returns at once with errno set, and -1 follows if
    // all 100 names are taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

// Either pointer may be null. Without an owner, records go into this list's own array; without a
// UI, dialogs are skipped.
CReflectList::CReflectList(IReflectListOwner* owner, IReflectListUI* ui) : fOwner(owner), fUI(ui) {}

CReflectList::~CReflectList() {
    ReleaseDatabase();
}

// After this, database reads and writes return -1 until LoadReflectors opens a database again.
void CReflectList::ReleaseDatabase() {
    fDb.Reset();
}

// The holder can be set while the database itself failed to open, so both are checked.
bool CReflectList::HasDatabase() const {
    return fDb && fDb->IsOpen();
}

// The path is empty when there is no config folder.
std::string CReflectList::DefaultDatabasePath() {
    const std::string folder = AppFolderPath(AppFolder::kConfig);
    return folder.empty() ? std::string() : folder + "/reflectors.db";
}

std::string CReflectList::LocalEntryName() {
    std::string name = getrestring(kStringList, kLocalEntryString);
    return name.empty() ? kDefaultLocalEntryName : name;
}

// An unset or empty ZORVI_HOME_REFLECTOR falls back to the built-in host.
std::string CReflectList::HomeReflectorHost() {
    const char* host = std::getenv(kHomeReflectorVariable);
    return host && *host ? host : kDefaultHomeReflector;
}

// The steps run in order: drop the old database, empty the array, open or create the file with
// mode 0600, write the built-in entries, then walk every stored record from the first. Returns the
// nonzero code that ended the walk.
int CReflectList::LoadReflectors(const char* path) {
    ReleaseDatabase();
    Resize(0);
    fDb = CRefHolder<Cdb>::Adopt(new Cdb(path, O_RDWR | O_CREAT, 0600, Cdb::kBTree, nullptr));
    AddBuiltInEntries();

    reflector_t record;
    int result = ReflectorNext(true, &record);
    while (result == 0) {
        Hand(record);
        result = ReflectorNext(false, &record);
    }
    return result;
}

void CReflectList::AddBuiltInEntries() {
    reflector_t record;
    const std::string localName = LocalEntryName();
    // The local entry is created with limits 20 and 60 only when missing; a stored one is left as
    // it is.
    if (ReflectorRead(localName, &record) != 0) {
        std::memset(&record, 0, sizeof(record));
        SetReflectorText(record.name, localName);
        SetReflectorText(record.address, "localhost");
        record.max_send = 20;
        record.max_recv = 60;
        ReflectorWrite(record);
    }

    if (ReflectorRead(kHomeEntryName, &record) != 0) {
        std::memset(&record, 0, sizeof(record));
        SetReflectorText(record.name, kHomeEntryName);
        SetReflectorText(record.address, HomeReflectorHost());
        record.max_send = 15;
        record.max_recv = 40;
        record.access_count = kHomeAccessBase;
    }
    // The home entry, whether new or stored, gets its last_access set to now and is rewritten at
    // each load.
    record.last_access = Now();
    ReflectorWrite(record);
    SyncDatabase();
}

int CReflectList::ReflectorRead(std::string_view name, reflector_t* record) {
    if (!fDb)
        return -1;
    // The name is cut to kReflectorTextMax bytes before the lookup. The stored bytes are then
    // decoded using their actual length.
    name = name.substr(0, std::min(name.size(), kReflectorTextMax));
    unsigned char stored[sizeof(reflector_t)];
    size_t length = 0;
    const int result = fDb->Get(name.data(), name.size(), stored, sizeof(stored), &length);
    if (result != 0)
        return result;
    ReadStoredReflector(stored, length, record);
    return 0;
}

// The record is stored under its own name, with texts terminated and fields put in network order
// by reflector_hton. An empty name is refused with -1, and the caller syncs.
int CReflectList::ReflectorWrite(const reflector_t& record) {
    if (!fDb)
        return -1;
    const std::string_view name = ReflectorName(record);
    if (name.empty())
        return -1;
    reflector_t stored = record;
    TerminateReflectorTexts(&stored);
    reflector_hton(&stored);
    return fDb->Put(name.data(), name.size(), &stored, sizeof(stored));
}

int CReflectList::ReflectorNext(bool first, reflector_t* record) {
    if (!fDb)
        return -1;
    const void* key = nullptr;
    const void* data = nullptr;
    size_t keyLength = 0;
    size_t dataLength = 0;
    // Passing first as true restarts the database cursor. The key is not used; the name comes from
    // the stored record.
    const int result = fDb->Seq(&key, &keyLength, &data, &dataLength, first);
    if (result != 0)
        return result;
    ReadStoredReflector(data, dataLength, record);
    return 0;
}

void CReflectList::SyncDatabase() {
    if (fDb)
        fDb->Sync(0);
}

// An owner receives every record, even one without a name. The list's own array skips nameless
// records.
void CReflectList::Hand(const reflector_t& record) {
    if (fOwner)
        fOwner->AddNewReflectorEntry(record);
    else if (!ReflectorName(record).empty())
        AddNewReflectorEntry(record);
}

void CReflectList::AddNewReflectorEntry(const reflector_t& record) {
    reflector_t copy = record;
    TerminateReflectorTexts(&copy);
    Append(&copy, sizeof(copy));
}

reflector_t* CReflectList::Records() {
    return static_cast<reflector_t*>(GetArrayPtr());
}

const reflector_t* CReflectList::GetRecords() const {
    return static_cast<const reflector_t*>(GetArrayPtr());
}

size_t CReflectList::GetCount() const {
    return GetArraySize() / sizeof(reflector_t);
}

long CReflectList::FindByName(std::string_view name) const {
    const reflector_t* records = GetRecords();
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        if (CompareReflectorNames(ReflectorName(records[i]), name) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

// Returns 0 when stored, 1 when the trimmed name is empty or already present without overwrite,
// and -1 when the database write failed. Without a database, only memory changes, and that still
// counts as success.
int CReflectList::StoreReflector(const reflector_t& record, bool overwrite) {
    reflector_t entry = record;
    TerminateReflectorTexts(&entry);
    TrimReflectorName(&entry);
    const std::string_view name = ReflectorName(entry);
    if (name.empty())
        return 1;

    const long found = FindByName(name);
    if (found < 0) {
        Hand(entry);
        const int written = fDb ? ReflectorWrite(entry) : 0;
        SyncDatabase();
        return written == 0 ? 0 : -1;
    }
    if (!overwrite) {
        SyncDatabase();
        return 1;
    }
    // The reference points into the array, and nothing resizes the array before the assignment
    // below.
    reflector_t& existing = Records()[found];
    // Names equal to the user may differ in letter case; the old key would otherwise come
    // back as a second entry at the next start.
    if (fDb && ReflectorName(existing) != name) {
        const std::string_view oldName = ReflectorName(existing);
        fDb->Del(oldName.data(), oldName.size());
    }
    existing = entry;
    const int written = fDb ? ReflectorWrite(entry) : 0;
    SyncDatabase();
    return written == 0 ? 0 : -1;
}

void CReflectList::DeleteRef(const reflector_t& record) {
    reflector_t entry = record;
    TerminateReflectorTexts(&entry);
    const std::string_view name = ReflectorName(entry);
    if (fDb && !name.empty())
        fDb->Del(name.data(), name.size());

    // The array is rebuilt without every entry whose name compares equal, not just the first. It
    // is resized only when something was removed.
    std::vector<reflector_t> kept;
    const reflector_t* records = GetRecords();
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        if (CompareReflectorNames(ReflectorName(records[i]), name) != 0)
            kept.push_back(records[i]);
    }
    if (kept.size() != count) {
        Resize(kept.size() * sizeof(reflector_t));
        if (!kept.empty())
            std::memcpy(Records(), kept.data(), kept.size() * sizeof(reflector_t));
    }
    SyncDatabase();
}

// The copy comes from the in-memory array, not from the database.
int CReflectList::GetReflectorByName(std::string_view name, reflector_t* record) const {
    const long found = FindByName(name);
    if (found < 0)
        return -1;
    *record = GetRecords()[found];
    return 0;
}

void CReflectList::Sort(IReflectListView* view, int32_t order) {
    // An unknown order leaves the array as it is, but the view is still rebuilt.
    switch (order) {
        case kSortByName:
            CArray::Sort(sizeof(reflector_t), sortbyname);
            break;
        case kSortByAccessCount:
            CArray::Sort(sizeof(reflector_t), sortbyaccesscount);
            break;
        case kSortByAccessDate:
            CArray::Sort(sizeof(reflector_t), sortbyaccessdate);
            break;
        default:
            break;
    }
    if (view)
        view->Rebuild(GetRecords(), GetCount());
}

int CReflectList::LoadImportFileRecord(std::string_view line, bool overwrite) {
    reflector_t record;
    // An unparsable line returns 1; otherwise the result of StoreReflector is returned.
    if (!ParseReflectorLine(line, &record))
        return 1;
    return StoreReflector(record, overwrite);
}

// Returns -1 for a null or unopenable path and 0 otherwise; the results of individual lines are
// ignored. Mode "re" opens for reading with close-on-exec.
int CReflectList::ImportReflectorList(const char* file, bool overwrite) {
    FILE* input = file ? std::fopen(file, "re") : nullptr;
    if (!input)
        return -1;
    char line[kReflectorLineMax + 1];
    while (std::fgets(line, sizeof(line), input))
        LoadImportFileRecord(line, overwrite);
    std::fclose(input);
    SyncDatabase();
    return 0;
}

void CReflectList::ImportWebList(const uint8_t* bytes, size_t length, bool overwrite) {
    ForEachWebListLine(bytes, length,
                       [&](std::string_view line) { LoadImportFileRecord(line, overwrite); });
    SyncDatabase();
}

// Returns 0 when the body was imported. Without a UI, a failure returns 1. With a UI, cancelling
// the error message returns 0, which ends the import loop, and anything else returns 1, which
// shows the dialog again.
int CReflectList::LoadFromURL(const std::string& url, bool overwrite) {
    std::vector<uint8_t> body;
    const int fetched = fUI ? fUI->FetchWithNotice(url, &body) : FetchReflectorList(url, &body);
    if (fetched != 0 || body.empty()) {
        if (!fUI)
            return 1;
        return fUI->ShowFetchError(url) == kMessageCancel ? 0 : 1;
    }
    ImportWebList(body.data(), body.size(), overwrite);
    return 0;
}

// The dialog is shown again when the file chooser is cancelled or a web load returns 1. Any other
// message ends the loop, and the dialog is closed once at the end.
void CReflectList::Import() {
    if (!fUI)
        return;
    for (;;) {
        bool overwrite = false;
        std::string url;
        const MessageT message = fUI->RunImportDialog(&overwrite, &url);
        if (url.size() > kReflectorTextMax)
            url.resize(kReflectorTextMax);
        if (message == kMsgImportFile) {
            std::string path;
            if (!fUI->ChooseFileToOpen(&path))
                continue;
            ImportReflectorList(path.c_str(), overwrite);
            break;
        }
        if (message == kMsgImportWeb) {
            if (LoadFromURL(url, overwrite) == 0)
                break;
            continue;
        }
        break;
    }
    fUI->CloseImportDialog();
}

// Returns 1 when the save chooser is cancelled, 0 when the file is written, and -1 on failure
// (after showing the reason) or without a UI.
int CReflectList::Export() {
    if (!fUI)
        return -1;
    std::string suggested = getrestring(kStringList, kExportNameString);
    if (suggested.empty())
        suggested = kDefaultExportName;
    std::string path;
    if (!fUI->ChooseFileToSave(suggested, &path))
        return 1;
    std::string reason;
    if (ExportTo(path, &reason) == 0)
        return 0;
    fUI->ShowExportError(path, reason);
    return -1;
}

// The whole text is built first, then written to a new file beside the target, flushed with fsync,
// closed and renamed over the target. On any failure the temporary file is removed and the reason
// is the text for the saved errno.
int CReflectList::ExportTo(const std::string& path, std::string* reason) const {
    std::string text;
    const reflector_t* records = GetRecords();
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i)
        text += FormatReflectorLine(records[i]);

    std::string temporary;
    const int fd = CreateBeside(path, &temporary);
    if (fd < 0) {
        if (reason)
            *reason = ErrorText(errno);
        return -1;
    }
    // An existing file keeps its permissions.
    struct stat existing;
    // A new file keeps the umask-applied mode from CreateBeside.
    if (stat(path.c_str(), &existing) == 0)
        fchmod(fd, existing.st_mode & 07777);

    int result = WriteAll(fd, text);
    if (result == 0)
        result = fsync(fd);
    // errno is saved before close, which could overwrite it.
    int error = errno;
    if (close(fd) != 0 && result == 0) {
        result = -1;
        error = errno;
    }
    // The rename happens only after the data was written, flushed and closed without error.
    if (result == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
        result = -1;
        error = errno;
    }
    if (result != 0) {
        unlink(temporary.c_str());
        if (reason)
            *reason = ErrorText(error);
    }
    return result;
}
