/*
 * Builds the application's spoken chat. CChatSpeech runs over the espeak engine, over a voice
 * store kept in both settings stores, and over this object as its audio output. The speech worker
 * calls Play, which turns mono samples into stereo and hands them to the current speaker in 100 ms
 * pieces paced to real time. SetSpeaker replaces that speaker from the main thread under
 * fSpeakerLock. fSpeech is constructed after the engine and the store it uses, and it is reset
 * first in the destructor.
 */
#include "app/CAppSpeech.h"

#include <chrono>
#include <thread>
#include <vector>

#include "chat/dialogs/CChatSpeechWind.h"
#include "chat/speech/CChatSpeech.h"
#include "chat/speech/CEspeakEngine.h"
#include "foundation/FourCC.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"

namespace {

constexpr const char* kSpeechSettings = "kSpeechSettings";
constexpr uint32_t kLegacySpeech = FourCC("Spch");
constexpr std::size_t kPieceFrames = ISpeechOutput::kSampleRate / 10;

}  // namespace

// The voice list: the property list first, the legacy 'HNDL' 'Spch' record second.
class CAppVoiceStore : public IVoiceStore {
public:
    explicit CAppVoiceStore(CPreferences& legacy) : fLegacy(legacy) {}
    // Falls back to the legacy handle only when the property-list read fails. It returns false
    // when neither store has the block, and otherwise copies the bytes unchanged.
    bool Load(std::string* block) const override {
        std::vector<uint8_t> bytes;
        if (CPref::Read(kSpeechSettings, &bytes) != 0 &&
            fLegacy.GetHandle(kLegacySpeech, &bytes) != 0)
            return false;
        block->assign(bytes.begin(), bytes.end());
        return true;
    }
    // Save and Delete act on both stores, so the legacy fallback in Load cannot bring back a list
    // that was replaced or deleted.
    void Save(std::string_view block) override {
        const std::vector<uint8_t> bytes(block.begin(), block.end());
        CPref::Write(kSpeechSettings, bytes);
        fLegacy.SaveHandle(kLegacySpeech, bytes);
    }
    void Delete() override {
        CPref::Delete(kSpeechSettings);
        fLegacy.DeleteHandle(kLegacySpeech);
    }

private:
    CPreferences& fLegacy;
};

CAppSpeech::CAppSpeech(CPreferences& legacy)
    : fEngine(std::make_unique<CEspeakEngine>()),
      fStore(std::make_unique<CAppVoiceStore>(legacy)),
      fSpeech(std::make_unique<CChatSpeech>(*fEngine, static_cast<ISpeechOutput&>(*this),
                                            fStore.get())) {
    // The lambda captures this, so it is valid only while fSpeech lives. It passes CChatSpeech's
    // list pointer through to the voice dialog.
    fSpeech->SetEditor([this](std::vector<user_speech_t>* list) {
        return CChatSpeechWind::EditUsers(*fSpeech, list);
    });
}

CAppSpeech::~CAppSpeech() {
    fSpeech.reset();  // cuts the line being spoken and waits for the worker
}

bool CAppSpeech::IsAvailable() const {
    return fEngine->IsReady();
}

void CAppSpeech::SetSpeaker(Speaker speaker) {
    std::lock_guard<std::mutex> guard(fSpeakerLock);
    fSpeaker = std::move(speaker);
}

void CAppSpeech::SpeakText(std::string_view name, std::string_view text) {
    fSpeech->SpeakText(name, text);
}

void CAppSpeech::StopSpeaking() {
    fSpeech->StopSpeaking();
}

void CAppSpeech::EditVoices() {
    fSpeech->EditUsers();
}

// Pacing runs against an accumulated deadline rather than a sleep per piece, so delays do not add
// up. At 8 kHz a full piece is 800 frames, which adds 100 000 µs to the deadline. A last piece of
// 300 frames adds 37 500 µs. cancel is checked before each piece.
void CAppSpeech::Play(const int16_t* samples, std::size_t count, const std::atomic<bool>& cancel) {
    // The speaker's buffer holds a fraction of a second: hand it speech as it is played.
    std::vector<int16_t> stereo(kPieceFrames * 2);
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < count && !cancel; at += kPieceFrames) {
        const std::size_t frames = std::min(kPieceFrames, count - at);
        for (std::size_t i = 0; i < frames; ++i)
            stereo[2 * i] = stereo[2 * i + 1] = samples[at + i];
        {
            std::lock_guard<std::mutex> guard(fSpeakerLock);
            // The lock covers only the handoff, so SetSpeaker cannot swap the speaker during a
            // call. A piece of 800 frames is passed as 3200 bytes. A speaker that returns false
            // also ends the line.
            if (!fSpeaker || !fSpeaker(stereo.data(), int(frames * 2 * sizeof(int16_t))))
                return;  // no speaker: the rest of the line is not heard
        }
        due += std::chrono::microseconds(frames * 1'000'000 / kSampleRate);
        std::this_thread::sleep_until(due);
    }
}
