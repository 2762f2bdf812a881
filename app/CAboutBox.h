#pragma once

#include <string>

#include "framework/CDialogBox.h"
#include "framework/FourCharCode.h"

// Dialog 142, the about box: the version ('VER1'), the maker's web address ('VER2'), the
// build ('VER3', 'DATE'), the video library's identification ('MPEG') and the contact
// address ('MAIL'). OK closes it; 'UPDT' asks for the download page.
class CAboutBox : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 142;
    static constexpr MessageT kMsgUpdate = static_cast<MessageT>(FourCC("UPDT"));

    explicit CAboutBox(CCommander* superCommander);

    // Runs the box until it is closed.
    static void ShowAboutBox(CCommander* commander);

    // "Lavc" and the version of the video library the program runs with.
    static std::string VideoLibraryIdentification();
};
