/*
 * Connects the session engine's direct-call listener to the application. The owned CDirectCalls
 * calls back through the private IDirectCallHost methods to learn whether to listen, on which
 * local address, under which nickname, and how to answer each caller. Answering a call can post a
 * desktop notification. It then runs the incoming-call dialog with the stored rates and, on
 * acceptance, stores the rates the user chose. Rates are read from the property-list store first
 * and the legacy settings file second, and are written to both. The deny adapter passes the
 * listener's questions straight to the chat's deny list.
 */
#include "app/CAppDirectCalls.h"

#include "app/CAppConferenceSettings.h"
#include "app/CIncomingCallDialog.h"
#include "chat/core/CDenyList.h"
#include "framework/CDialogHandler.h"
#include "framework/MacRomanText.h"
#include "session/NetUtils.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

constexpr const char* kKeyTransmitRate = "kDCTransmitRate";
constexpr const char* kKeyReceiveRate = "kDCReceiveRate";
constexpr uint32_t kLegacyTransmitRate = PrefCode("DCTX");
constexpr uint32_t kLegacyReceiveRate = PrefCode("DCRX");

// Returns the first positive rate it finds: the property-list value, then a legacy record that is
// exactly four bytes long, else kDefaultRateKbps. A stored 0 or a negative value falls through, so
// kDCTransmitRate = 0 with a legacy DCTX of 256 gives 256.
int LoadRate(const char* key, uint32_t legacyItem) {
    int rate = 0;
    if (CPref::Read(key, &rate) == 0 && rate > 0)
        return rate;
    CPreferences legacy;
    int32_t stored = 0;
    size_t length = sizeof stored;
    if (legacy.Read(kPrefClassSetting, legacyItem, &stored, &length) == 0 &&
        length == sizeof stored && stored > 0)
        return stored;
    return CAppDirectCalls::kDefaultRateKbps;
}

}  // namespace

// Members start in declaration order, and fDenyList comes before fCalls, so CDirectCalls receives
// an adapter that is already built. The host it receives is this object, seen through its private
// base.
CAppDirectCalls::CAppDirectCalls(CCommander* superCommander, const IPreferences& preferences,
                                 CConference& conference, CDenyList& denyList,
                                 std::function<std::string()> nickname,
                                 std::function<bool()> inFront)
    : fSuperCommander(superCommander),
      fPreferences(preferences),
      fNickname(std::move(nickname)),
      fInFront(std::move(inFront)),
      fDenyList(denyList),
      fCalls(std::make_unique<CDirectCalls>(conference, fDenyList,
                                            static_cast<IDirectCallHost&>(*this))) {}

CAppDirectCalls::~CAppDirectCalls() {
    fCalls.reset();  // its listener's thread asks the deny list until it ends
}

void CAppDirectCalls::LoadRates(int* transmitKbps, int* receiveKbps) {
    *transmitKbps = LoadRate(kKeyTransmitRate, kLegacyTransmitRate);
    *receiveKbps = LoadRate(kKeyReceiveRate, kLegacyReceiveRate);
}

// Writes both stores so that LoadRates finds the new values whichever store it reads first. The
// legacy records are fixed 32-bit integers, which matches the exact length LoadRate requires when
// it reads them back.
void CAppDirectCalls::StoreRates(int transmitKbps, int receiveKbps) {
    CPref::Write(kKeyTransmitRate, transmitKbps);
    CPref::Write(kKeyReceiveRate, receiveKbps);
    CPreferences legacy;
    const int32_t transmit = transmitKbps;
    const int32_t receive = receiveKbps;
    legacy.Write(kPrefClassSetting, kLegacyTransmitRate, &transmit, sizeof transmit);
    legacy.Write(kPrefClassSetting, kLegacyReceiveRate, &receive, sizeof receive);
    CPref::Sync();
}

bool CAppDirectCalls::ListenerEnabled() const {
    return fPreferences.GetEnableListener();
}

// Uses a temporary settings object over the same preferences, so direct calls listen on the same
// local address that conference sessions bind to.
uint32_t CAppDirectCalls::ListenAddress() const {
    return CAppConferenceSettings(fPreferences).BindAddress();
}

// The notification is posted only when an inFront callback exists and reports false. The stored
// rates fill the dialog. If the dialog cannot be obtained, the answer stays default-constructed.
IDirectCallHost::answer_t CAppDirectCalls::AnswerCall(const incoming_call_t& call) {
    const QString caller = MacRomanToQString(call.name);
    if (fInFront && !fInFront())
        fNotification.Post(QObject::tr("Incoming call"),
                           QObject::tr("%1 (%2) calls you directly.")
                               .arg(caller, QString::fromStdString(AddressToDotted(call.address))));
    int transmit = 0;
    int receive = 0;
    LoadRates(&transmit, &receive);

    answer_t answer;
    CDialogHandler handler(CIncomingCallDialog::kDialogID, fSuperCommander);
    auto* dialog = dynamic_cast<CIncomingCallDialog*>(handler.GetDialog());
    if (dialog) {
        dialog->SetUp(call.name, call.address, transmit, receive);
        dialog->raise();
        dialog->activateWindow();
        // Accept, Deny and Ignore become the decision. OK and Cancel end the dialog without
        // setting one. Any other message keeps the dialog running.
        for (;;) {
            const MessageT message = handler.DoDialog();
            if (message == CIncomingCallDialog::kMessageAccept ||
                message == CIncomingCallDialog::kMessageDeny ||
                message == CIncomingCallDialog::kMessageIgnore) {
                answer.decision = uint32_t(message);
                break;
            }
            if (message == kMessageOK || message == kMessageCancel)
                break;
        }
    }
    // Runs on every path, including when no dialog appeared, so the notification posted above is
    // always taken down.
    fNotification.Remove();
    // Rates are read back from the dialog only for an accepted call, and are then stored as the
    // defaults offered for the next call.
    if (dialog && answer.decision == kAccept) {
        answer.transmitKbps = dialog->GetTransmitKbps();
        answer.receiveKbps = dialog->GetReceiveKbps();
        StoreRates(answer.transmitKbps, answer.receiveKbps);
    }
    return answer;
}

bool CAppDirectCalls::CDenyAdapter::Denied(uint32_t networkAddress) {
    return fList.Denied(networkAddress);
}

bool CAppDirectCalls::CDenyAdapter::Denied(std::string_view name) {
    return fList.Denied(name);
}

void CAppDirectCalls::CDenyAdapter::Deny(std::string_view name) {
    fList.Deny(name);
}
