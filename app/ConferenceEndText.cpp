/*
 * Turns a conference end reason, with its detail text, into what the user reads.
 * ConferenceEndAlert gives the alert text, or nothing for ends that need no alert.
 * ConferenceEndChatLine writes its own lines for the ends the user caused or already saw. For
 * other ends it reuses the alert, and falls back to a generic line, so both outputs agree.
 */
#include "app/ConferenceEndText.h"

#include <QCoreApplication>

#include "framework/MacRomanText.h"

namespace {

// These are free functions with no QObject behind them, so the translation context is passed
// explicitly. Every string here falls under "ConferenceEndText".
QString tr(const char* text) {
    return QCoreApplication::translate("ConferenceEndText", text);
}

}  // namespace

QString ConferenceEndAlert(EConferenceEnd reason, std::string_view detail,
                           const end_context_t& context) {
    // The description is converted once because several cases put it in their text.
    const QString name = MacRomanToQString(context.sessionName);
    switch (reason) {
        case EConferenceEnd::kHostNotFound:
            return tr("The reflector's host \"%1\" could not be found. Check its name and "
                      "your network connection.")
                .arg(MacRomanToQString(detail.empty() ? context.sessionHost : detail));
        case EConferenceEnd::kNoInterface:
            return tr("No network connection reaches the reflector \"%1\". Check that this "
                      "computer is connected.")
                .arg(name);
        case EConferenceEnd::kPortInUse:
            return tr(
                "Zorvi could not open a network port for the session: other programs use "
                "them. Quit another conference program and try again.");
        case EConferenceEnd::kRtpPortTaken:
            return tr(
                "The RTP port 24032 is taken by another program. Quit it, or turn RTP off "
                "in the preferences, and connect again.");
        case EConferenceEnd::kNoResources:
            return tr(
                "Zorvi could not start the session: the system has no room for more "
                "threads.");
        case EConferenceEnd::kPortUnreachable:
            return tr("Nothing answers at the reflector \"%1\": its computer says nothing "
                      "listens on that port. Check the port number, or try again later.")
                .arg(name);
        // With the name "Lab" and a connectTimeout of 30, this reads: The reflector "Lab" did not
        // answer within 30 seconds.
        case EConferenceEnd::kNoAnswer:
            return tr("The reflector \"%1\" did not answer within %2 seconds.")
                .arg(name)
                .arg(context.connectTimeout);
        // Uses sessionTimeout rather than connectTimeout. That sets a reflector that answered and
        // then fell quiet apart from one that never answered.
        case EConferenceEnd::kTimedOut:
            return tr("The reflector \"%1\" went silent: nothing was heard for %2 seconds, so "
                      "the session ended.")
                .arg(name)
                .arg(context.sessionTimeout);
        // These reasons leave the switch and return the empty string below.
        case EConferenceEnd::kNone:
        case EConferenceEnd::kCancelled:
        case EConferenceEnd::kRefused:          // its text was shown
        case EConferenceEnd::kAddressMismatch:  // the user answered its dialog
        case EConferenceEnd::kRemoteClosed:
        case EConferenceEnd::kClosedByUser:
            break;
    }
    return {};
}

QString ConferenceEndChatLine(EConferenceEnd reason, std::string_view detail,
                              const end_context_t& context) {
    // These reasons get chat wording of their own because the alert has none for them.
    switch (reason) {
        case EConferenceEnd::kCancelled:
            return tr("You cancelled the connection.");
        case EConferenceEnd::kRefused:
            return detail.empty() ? tr("The reflector refused the connection.")
                                  : tr("The reflector refused the connection: %1")
                                        .arg(MacRomanToQString(detail));
        case EConferenceEnd::kAddressMismatch:
            return tr("Not connected: the reflector knows this computer by another address.");
        case EConferenceEnd::kRemoteClosed:
            return tr("The session ended.");
        case EConferenceEnd::kClosedByUser:
            return tr("You disconnected.");
        // Any other reason uses the alert text. kNone, for example, gets an empty alert and so
        // becomes "The session ended."
        default:
            break;
    }
    const QString alert = ConferenceEndAlert(reason, detail, context);
    return alert.isEmpty() ? tr("The session ended.") : alert;
}
