#pragma once

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "chat/core/ChatRecords.h"
#include "chat/core/ChatServices.h"

class CPrefStore;
class CPreferences;

// The participants whose chat is silenced: neither shown nor logged. Kept in the preference
// store (kFilterSettings) and the legacy settings file (HNDL FILT), both written on every
// change. Changed on the main thread only; IsFiltered may be asked from any thread (the
// session thread announces whose chat we accept), so the list is read and changed under its
// lock.
class CChatFilter : public IChatFilterQuery {
public:
    static constexpr const char* kSettingsKey = "kFilterSettings";

    // Edits a list of names (the list dialog); true when the user accepted the new list.
    using NameListEditor = std::function<bool(std::vector<user_name_t>* names)>;

    // Loads the list from the stores, which must outlive the filter.
    CChatFilter(CPrefStore& store, CPreferences& legacy);

    void Load();
    // Writes the list to both stores, or deletes both when it is empty. 0 or -1.
    int Save();

    // Names are Mac Roman bytes; a stored name is cut to 31 bytes.
    void Add(std::string_view name);
    void Remove(std::string_view name);
    void ToggleFilter(std::string_view name);

    bool IsFiltered(std::string_view name) const override;
    bool IsFiltered(const unsigned char* prefixedName) const;
    bool IsFiltered(const char* cName) const;

    // Runs the editor (dialog 145) on a copy of the list; on OK the list becomes the edited
    // one and is saved. True on OK.
    bool Edit();
    void SetEditor(NameListEditor editor) { fEditor = std::move(editor); }

    // Main thread only.
    const std::vector<user_name_t>& Names() const { return fNames; }

private:
    bool Contains(std::string_view name) const;

    CPrefStore& fStore;
    CPreferences& fLegacy;
    mutable std::mutex fLock;  // guards fNames against readers on other threads
    std::vector<user_name_t> fNames;
    NameListEditor fEditor;
};
