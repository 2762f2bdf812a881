#pragma once

#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/ui/CDisplay.h"
#include "foundation/CPeriodical.h"

class CRepeaterLoop;
class CTranslatorPool;
class CTypingState;
class ITranslator;
class CWindowRegistry;
class IChatHost;
class ISpellService;
class QAction;
class QMenu;

// The chat input: Return sends, Tab completes the partial participant's name before the caret
// (at the start it makes that participant the private addressee, shown as "name>>" which the
// editing keys protect) and otherwise moves the focus on, as Ctrl+Tab and Shift+Tab always do;
// Escape clears and, pressed again, goes up the command chain. It keeps the typing indicator
// and marks misspelt words.
class CChatInput : public CDisplay, public CPeriodical {
    Q_OBJECT

public:
    static constexpr ResIDT kSpellMenuID = 138;
    // Runs a popup menu at a screen position and returns the chosen action (null if none);
    // tests replace it.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;

    CChatInput(CCommander* superCommander, CTypingState& typing, QWidget* parent = nullptr);
    ~CChatInput() override;

    // Where lines go, and the roster and session the input asks.
    void LinkMainWind(IChatHost* host) { fHost = host; }
    void SetSpellService(ISpellService* spelling) { fSpelling = spelling; }
    // The chat window's SPEL check box.
    void SetSpellingOn(bool on);
    // Dialog 163 is built from this registry and runs this loop (the program's by default).
    void SetDialogSource(const CWindowRegistry* registry, CRepeaterLoop* repeaters);
    void SetMenuRunner(MenuRunner runner) { fMenuRunner = std::move(runner); }

    // Input translation: own lines go through `translator` (may be null: none) before they
    // are sent, while `languages` (the window's TRIN, TSRC and TDST) says so.
    using TranslateLanguages = std::function<bool(int* source, int* destination)>;
    void SetTranslator(ITranslator* translator, TranslateLanguages languages);
    // Starts or stops the worker (the window's periodical passes TRIN).
    void StartTranslate(bool on);
    // Sends every translated line; returns what the user must be told about lines that
    // stayed untranslated (Mac Roman, each cause once per input).
    std::vector<std::string> CheckTranslateQueue();
    // A line is waiting for or in the translator.
    bool Translating() const;

    using CDisplay::HandleKeyPress;
    bool HandleKeyPress(QKeyEvent* event) override;
    void SendMessage();
    // True when a partial name ended the text and was completed.
    bool DoNameCompletion();
    // False when the key would eat into the addressee prefix.
    bool DoBackspace();
    // True when the user chose to send anyway.
    bool WarnMisGeek(const std::string& name);
    void ClearInputText();
    void SpellCheck();
    // Pops up the spelling menu for the selected word; true when something was chosen.
    bool DoSpellMenu(const QPoint& globalPosition);

    bool Delete() override;
    bool Cut() override;
    bool Paste() override;

    const std::string& GetAddressee() const { return fAddressee; }
    // The misspelt ranges of the last check, in pane offsets.
    const std::vector<std::pair<std::size_t, std::size_t>>& GetMisspelled() const {
        return fMisspelled;
    }

    void SetTyping(std::optional<std::string> client, bool on);
    bool IAmTyping(std::string_view client) const;

    // Once a second: the typing indicator times out.
    void DoSpendTime() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Length of "name>>" while an addressee is set and the text still starts with it.
    std::size_t PrefixLength() const;
    bool EditTouchesPrefix() const;
    void RecordKey(uint8_t key);
    bool SpellMenuAt(const QPoint& position, const QPoint& globalPosition);
    void ShowEditMenu(const QPoint& globalPosition);
    void MarkMisspelled();
    void SendTranslated(const std::optional<std::string>& target, const std::string& text);

    CTypingState& fTyping;
    IChatHost* fHost = nullptr;
    ISpellService* fSpelling = nullptr;
    bool fSpellingOn = false;
    const CWindowRegistry* fDialogRegistry = nullptr;
    CRepeaterLoop* fDialogRepeaters = nullptr;
    MenuRunner fMenuRunner;
    TranslateLanguages fTranslateLanguages;
    std::unique_ptr<CTranslatorPool> fTranslatorPool;
    std::vector<std::string> fNoticesShown;
    std::string fAddressee;
    uint8_t fLastKey = 0;
    int64_t fLastKeyMicros = 0;
    std::vector<std::pair<std::size_t, std::size_t>> fMisspelled;
};
