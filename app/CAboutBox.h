#pragma once

#include <string>

#include "foundation/CPeriodical.h"
#include "framework/CDialogBox.h"
#include "framework/FourCharCode.h"

class QFrame;
class QTextBrowser;

// Dialog 142, the about box: the version ('VER1'), the maker's web address ('VER2'), the
// build ('VER3', 'DATE'), the video library's identification ('MPEG') and the contact
// address ('MAIL'). OK closes it; 'UPDT' asks for the download page; 'SHOW' shows the
// credits ('THNK' in its frame 'WELL'), which start scrolling two seconds later.
class CAboutBox : public CDialogBox, public CPeriodical {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 142;
    static constexpr MessageT kMsgUpdate = static_cast<MessageT>(FourCC("UPDT"));
    static constexpr MessageT kMsgShowCredits = static_cast<MessageT>(FourCC("SHOW"));

    explicit CAboutBox(CCommander* superCommander);

    // Runs the box until it is closed.
    static void ShowAboutBox(CCommander* commander);

    void ToggleCredits();
    bool CreditsShown() const { return fCreditsShown; }
    void DoSpendTime() override;

    // "Lavc" and the version of the video library the program runs with.
    static std::string VideoLibraryIdentification();

private:
    void ShowCredits();
    void HideCredits();

    QFrame* fWell = nullptr;
    QTextBrowser* fCredits = nullptr;
    bool fCreditsShown = false;
    bool fCreditsLoaded = false;
    uint32_t fShownTicks = 0;
};
