/*
 * Drives a capture device for the headless client. Open checks the input device by name, or takes
 * the backend's default, and builds an audio station over the backend with an encoder factory and
 * this object as its bandwidth-warning receiver. It then sets unity gain and the codec and starts
 * the microphone before any session exists. Attach and Detach give the station a link to a session
 * or none, Obey switches the live state on talk and untalk, and Poll flushes a held warning and
 * reports a lost device. Each state change goes out as one JSON line with the running counts, and
 * the other methods use the station that Open creates, so Open comes first.
 */
#include "cli/CCliMicrophone.h"

#include "audio/CAudioStation.h"
#include "audio/IAudioBackend.h"
#include "audio/codecs/AudioCodecs.h"
#include "cli/JsonLine.h"
#include "session/engine/CAudioSessionLink.h"

namespace {

// Builds the tail of an error message from the input-device list: with devices a and b it gives
// "there are 'a', 'b'", and with no devices it gives "there is none".
std::string InputDeviceNames(IAudioBackend& backend) {
    std::vector<std::string> names;
    GetAudioDeviceList(backend, names, true);
    if (names.empty())
        return "there is none";
    std::string list = "there are ";
    for (size_t i = 0; i < names.size(); ++i)
        list += (i > 0 ? ", '" : "'") + names[i] + "'";
    return list;
}

}  // namespace

CCliMicrophone::CCliMicrophone(std::unique_ptr<IAudioBackend> backend, Emitter emit)
    : fBackend(std::move(backend)), fEmit(std::move(emit)) {}

CCliMicrophone::~CCliMicrophone() {
    fStation.reset();  // stops the microphone thread and the codec while the backend lives
}

int CCliMicrophone::Open(const std::string& device, int selection, bool live, std::string* error) {
    // The device layer falls back to the default for a name it does not know: a name that
    // was given must exist, or the user would talk into another microphone unawares.
    int id = -1;
    // FindDeviceByName returns nonzero when no input device has that name, and fills id on
    // success.
    if (!device.empty() && FindDeviceByName(*fBackend, device, true, &id) != 0) {
        *error = "--microphone: no input device called '" + device + "' (" +
                 InputDeviceNames(*fBackend) + ")";
        return -1;
    }
    // With no name given, the backend's default input is used, and a negative id means the sound
    // system has none.
    if (device.empty()) {
        id = fBackend->GetDefaultDevice(true);
        if (id < 0) {
            *error = "--microphone: the sound system offers no input device";
            return -1;
        }
    }
    // On either path id is at least zero here, and it indexes the device list for the name that
    // every report carries.
    fDeviceName = fBackend->GetDevices()[size_t(id)].name;
    fSelection = selection;
    // The station gets the backend, a factory that makes an encoder for a codec number and its
    // options, and this object, whose ShowBandwidthWarning receives the station's warnings.
    fStation = std::make_unique<CAudioStation>(
        *fBackend,
        [](int codec, const g723_options_t& options) { return MakeAudioEncoder(codec, options); },
        static_cast<IAudioBandwidthWarning&>(*this));
    fStation->SetMicGain(kUnityGain);
    // The outcome of SelectCodec is checked through HasSendingCodec, because without an encoder
    // nothing could be sent.
    fStation->SelectCodec(selection);
    if (!fStation->HasSendingCodec()) {
        *error = "cannot open the " + CodecName(selection) + " encoder";
        return -1;
    }
    // A nonzero result is an error code that the backend turns into text. The name is passed as
    // typed, so an empty name keeps the default device.
    if (const int failed = fStation->StartMicrophone(device)) {
        *error = "--microphone: cannot open '" + fDeviceName + "': " + fBackend->ErrorText(failed);
        return -1;
    }
    // Live is set only once the device runs, and false keeps the microphone silent until a talk
    // command.
    fStation->SetMicLive(live);
    Report("ready");
    return 0;
}

void CCliMicrophone::Attach(CConnection& session) {
    // Each Attach wraps the session in a new link that the station holds shared.
    fStation->SetConnection(std::make_shared<CAudioSessionLink>(session));
}

void CCliMicrophone::Detach() {
    // Clearing the connection stops the station from sending into a session that is about to
    // close.
    fStation->SetConnection(nullptr);
}

bool CCliMicrophone::Obey(const std::string& verb) {
    // Any other verb leaves the station untouched, so the caller can try it elsewhere.
    if (verb != "talk" && verb != "untalk")
        return false;
    fStation->SetMicLive(verb == "talk");
    // The verb itself becomes the reported state, e.g. state "talk" with live true.
    Report(verb.c_str());
    return true;
}

void CCliMicrophone::Poll(int64_t nowMs) {
    fStation->ShowPendingWarning();
    // CheckDevices returns a set of flags, and only the lost-microphone flag leads to a report.
    if (fStation->CheckDevices(nowMs) & CAudioStation::kLostMicrophone)
        Report("lost");
}

// Reports the state, the device name, the codec name for the selection, the live flag, and the
// station's counts of coded blocks and sent datagrams, widened to 64 bits.
void CCliMicrophone::Report(const char* state) {
    fEmit(JsonLine("microphone")
              .Text("state", state)
              .Text("device", fDeviceName)
              .Text("codec", CodecName(fSelection))
              .Bool("live", fStation->IsMicLive())
              .Integer("blocks", int64_t(fStation->GetBlocksCoded()))
              .Integer("datagrams", int64_t(fStation->GetDatagramsSent()))
              .Finish());
}

// Goes out as an error line. With a limit of 5 and a codec that needs 6, it reads "the send limit
// of 5 kbit/s is below the 6 kbit/s that … needs: nothing is sent".
void CCliMicrophone::ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) {
    fEmit(JsonLine("error")
              .Text("error", "the send limit of " + std::to_string(warning.sessionKbps) +
                                 " kbit/s is below the " + std::to_string(warning.codecKbps) +
                                 " kbit/s that " + CodecName(warning.codecSelection) +
                                 " needs: nothing is sent")
              .Finish());
}
