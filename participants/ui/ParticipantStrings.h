#pragma once

#include <QString>

// Texts of the participant menu. The toggled items read strings of list 1000 (1 and 2 show
// or hide the video, 8 and 9 filter or unfilter the chat, 28 and 29 ask the participant to
// close or to show our video again); the others are the menu's own. A string the installed
// list lacks reads as its built-in text.
enum : int {
    kStringShowVideo = 1,
    kStringHideVideo = 2,
    kStringFilterChat = 8,
    kStringUnfilterChat = 9,
    kStringCloseMyVideo = 28,
    kStringShowMyVideo = 29,
};

QString ListString(int index);

// The menu's own items.
QString ParticipantInfoText();
QString ChatPrivatelyText();
QString AddressText(const QString& dotted);
// Said while our own video is the placeholder: peers send video only to those who send
// theirs. The button under it leads to choosing a picture or camera.
QString OwnVideoNeededText();
QString ChooseSourceText();
