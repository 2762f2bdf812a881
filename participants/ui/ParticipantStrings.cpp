/*
 * Supplies the participant menu's texts. All are translated under the "CClientListView" context,
 * and the toggled items take their text from resource string list 1000 when that list has it.
 */
#include "participants/ui/ParticipantStrings.h"

#include <QCoreApplication>

#include "foundation/ResourceStrings.h"
#include "framework/MacRomanText.h"

namespace {

constexpr int kStringList = 1000;

const char* BuiltIn(int index) {
    switch (index) {
        case kStringShowVideo:
            return "Show Video";
        case kStringHideVideo:
            return "Hide Video";
        case kStringFilterChat:
            return "Filter Chat";
        case kStringUnfilterChat:
            return "Unfilter Chat";
        case kStringCloseMyVideo:
            return "Ask to Close My Video";
        case kStringShowMyVideo:
            return "Let See My Video Again";
        default:
            return "";
    }
}

QString Tr(const char* text) {
    // A text without a translation comes back as the source text.
    return QCoreApplication::translate("CClientListView", text);
}

}  // namespace

QString ListString(int index) {
    // An installed list string takes precedence and is converted from Mac Roman; an empty result
    // falls back to the translated built-in text.
    const std::string text = getrestring(kStringList, index);
    if (text.empty())
        return Tr(BuiltIn(index));
    return MacRomanToQString(text);
}

QString ParticipantInfoText() {
    return Tr("Participant &Info");
}

QString ChatPrivatelyText() {
    return Tr("Chat &Privately");
}

QString AddressText(const QString& dotted) {
    return Tr("Address: %1").arg(dotted);
}

QString OwnVideoNeededText() {
    return Tr(
        "Others send video only to those who send their own: choose a picture or camera "
        "to see theirs.");
}

QString ChooseSourceText() {
    return Tr("Choose &Picture or Camera…");
}
