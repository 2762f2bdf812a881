#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "chat/translate/CTranslatorPool.h"
#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"

class CChatDisplay;
class IChatSettings;
class QCheckBox;
class QComboBox;
class QLabel;

// Window 169: a copy of all chat, received lines translated into the user's language while
// TRAN is on. Five workers run the translator; lines appear in the order their translations
// finish, BUSY shows while any runs, and a line the translator cannot serve stays as it came,
// with one notice per cause. Closing hides it; destroying it waits for the workers. Main
// thread only.
class CTranslateWind : public CWindow, public CPeriodical, public LListener {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 169;
    static constexpr int kWorkers = 5;
    static constexpr double kCheckInterval = 0.05;

    // `translator` and `settings` (may be null: built-in settings) outlive the window.
    CTranslateWind(CCommander* superCommander, ITranslator& translator, IChatSettings* settings);
    ~CTranslateWind() override;

    void ShowWindow();
    // Every chat line: `received` false for the user's own lines (shown at once). `target` as
    // for CChatDisplay::AddChat. Mac Roman.
    void Add(bool received, std::string_view name, std::optional<std::string_view> target,
             const char* text, std::size_t length);
    void EnableTranslation(bool on);
    bool IsTranslating() const;

    void SaveSettings() const;
    CChatDisplay* GetDisplay() const { return fDisplay; }

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    void DoSpendTime() override;

private:
    void BuildPanes();
    void RestoreSettings();
    void Show(const translate_request_t& request);
    void Notice(const translate_request_t& request);

    IChatSettings* fSettings;
    CTranslatorPool fPool;
    std::set<std::string> fNoticesShown;
    CChatDisplay* fDisplay = nullptr;
    QCheckBox* fTranslate = nullptr;
    QComboBox* fSource = nullptr;
    QComboBox* fDestination = nullptr;
    QLabel* fBusy = nullptr;
};
