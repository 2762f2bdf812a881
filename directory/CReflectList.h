#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "directory/IReflectListOwner.h"
#include "directory/IReflectListUI.h"
#include "directory/IReflectListView.h"
#include "directory/ReflectorRecord.h"
#include "foundation/CArray.h"
#include "foundation/CRefHolder.h"

class Cdb;

// The name of the built-in entry for the maker's home reflector.
constexpr const char* kHomeEntryName = "** Zorvi Home **";
// Its access count starts here so that it sorts first by count; displays subtract it.
constexpr int32_t kHomeAccessBase = 100000000;

// The reflector directory: the entries in display order (consecutive reflector_t records in
// the array) and the database file `reflectors.db` that keeps them, keyed by name. Runs on
// the main thread; a fetched web list arrives here as bytes.
class CReflectList : public CArray {
public:
    // Without an owner the list appends loaded and stored entries itself; without a UI the
    // import and export commands have nobody to ask and do nothing.
    explicit CReflectList(IReflectListOwner* owner = nullptr, IReflectListUI* ui = nullptr);
    ~CReflectList() override;

    void SetUI(IReflectListUI* ui) { fUI = ui; }

    // Opens (creating) the database, makes sure of the two built-in entries and hands every
    // stored entry to the owner in key order. The result of the last iteration step: 1 after
    // a complete load, -1 without a database.
    int LoadReflectors(const char* path);
    bool HasDatabase() const;

    // Database records, converted to and from network order. Read: 0 found (the output
    // filled), 1 missing, -1 without a database. Write: 0 or -1 (also for an empty name).
    // Next: 0 while records come, 1 at the end.
    int ReflectorRead(std::string_view name, reflector_t* record);
    int ReflectorWrite(const reflector_t& record);
    int ReflectorNext(bool first, reflector_t* record);

    // Adds an entry or, with `overwrite`, replaces the one of the same name, in memory and in
    // the database. 0 stored, 1 nothing to do (a blank name, or an existing one without
    // overwrite), -1 the database write failed.
    int StoreReflector(const reflector_t& record, bool overwrite);
    // Appends to memory only.
    void AddNewReflectorEntry(const reflector_t& record);
    void DeleteRef(const reflector_t& record);
    // 0 and the first entry of that name copied out, or -1.
    int GetReflectorByName(std::string_view name, reflector_t* record) const;

    // Sorts by a refsortorder_t (other values leave the order alone) and rebuilds the view.
    void Sort(IReflectListView* view, int32_t order);

    size_t GetCount() const;
    // The entries, valid until the list changes.
    const reflector_t* GetRecords() const;

    // The import command: runs the import dialog until a file or a web list was imported or
    // the user cancelled.
    void Import();
    // The export command: 0 written, 1 cancelled, -1 failed (the UI was told why).
    int Export();

    // Writes the directory as text into a new file renamed over `path`. 0, or -1 with the
    // system's reason.
    int ExportTo(const std::string& path, std::string* reason) const;
    // Imports every line of a text file. 0, or -1 when it cannot be opened.
    int ImportReflectorList(const char* file, bool overwrite);
    // 0 fetched and imported; after a failed fetch 1 when the user asks to try again, 0 when
    // they cancel.
    int LoadFromURL(const std::string& url, bool overwrite);
    // Imports a fetched web list.
    void ImportWebList(const uint8_t* bytes, size_t length, bool overwrite);
    // Imports one text line: StoreReflector's result, or 1 when the line is not an entry.
    int LoadImportFileRecord(std::string_view line, bool overwrite);

    // reflectors.db in the settings folder ("" when that folder cannot be had).
    static std::string DefaultDatabasePath();
    // The built-in local entry's name (string 33 of list 1000, or a default).
    static std::string LocalEntryName();
    // The maker's home reflector: ZORVI_HOME_REFLECTOR, or the built-in host.
    static std::string HomeReflectorHost();

private:
    void ReleaseDatabase();
    void AddBuiltInEntries();
    void Hand(const reflector_t& record);
    reflector_t* Records();
    long FindByName(std::string_view name) const;
    void SyncDatabase();

    IReflectListOwner* fOwner;
    IReflectListUI* fUI;
    CRefHolder<Cdb> fDb;
};
