#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "chat/core/ChatRecords.h"
#include "chat/core/ChatServices.h"

class CPrefStore;
class CPreferences;

// The user's keyword styles, in the order they were added. Kept in the preference store
// (kStyleSettings) and the legacy settings file (HNDL STYL). Used on the main thread.
class CChatStyle : public IKeywordStyles {
public:
    static constexpr const char* kSettingsKey = "kStyleSettings";

    // Edits a copy of the table (dialog 146), starting the controls from `defaultStyle`;
    // true when the user accepted the edited table.
    using StyleEditor =
        std::function<bool(std::vector<keyword_style_t>* records, const TextStyle& defaultStyle)>;

    // Loads the table from the stores, which must outlive it.
    CChatStyle(CPrefStore& store, CPreferences& legacy);

    void Load();
    // Writes the table to both stores, or deletes both when it is empty. 0 or -1.
    int Save();

    // The style of the first keyword equal to `word`, ASCII letter case ignored; without
    // one, the default style (the chat window's font and size, plain, black) and false.
    bool GetStyle(std::string_view word, TextStyle* style) const override;
    bool GetStyle(const unsigned char* prefixedWord, TextStyle* style) const;
    bool GetStyle(const char* cWord, TextStyle* style) const;

    // The chat window's font and size: what an unmatched word and the editor start with.
    void SetDefaultStyle(int16_t font, int16_t size);
    const TextStyle& DefaultStyle() const { return fDefault; }

    // Runs the editor on a copy of the table; on OK the table becomes the edited copy and
    // is saved. True on OK.
    bool Edit();
    void SetEditor(StyleEditor editor) { fEditor = std::move(editor); }

    const std::vector<keyword_style_t>& Records() const { return fRecords; }
    // Replaces the table and saves it.
    void SetRecords(std::vector<keyword_style_t> records);

private:
    CPrefStore& fStore;
    CPreferences& fLegacy;
    std::vector<keyword_style_t> fRecords;
    TextStyle fDefault;
    StyleEditor fEditor;
};
