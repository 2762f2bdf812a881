#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/speech/VoiceSpec.h"

class CSpeechSynth;
class ISpeechEngine;
class ISpeechOutput;

// Where the voice list is kept (the property list first, the legacy record second).
class IVoiceStore {
public:
    virtual ~IVoiceStore() = default;
    // False when neither store has the list.
    virtual bool Load(std::string* block) const = 0;
    virtual void Save(std::string_view block) = 0;
    virtual void Delete() = 0;
};

// Spoken chat: each sender's line in the voice the user gave the name, or, without one, in
// the voice its name picks. Names are compared without regard to letter case. Main thread.
class CChatSpeech {
public:
    // Runs the voice editor on a working copy; true on OK.
    using Editor = std::function<bool(std::vector<user_speech_t>* list)>;

    // Everything given outlives this object. The list is loaded from `store` (may be null).
    CChatSpeech(ISpeechEngine& engine, ISpeechOutput& output, IVoiceStore* store);
    ~CChatSpeech();

    void SpeakText(std::string_view name, std::string_view text);
    void SpeakVoice(std::string_view text, const VoiceSpec& voice);
    // SPCH went off: lines waiting are dropped, the one being spoken finishes.
    void StopSpeaking();

    // The voice `name` speaks in (its own, or the one its name picks).
    VoiceSpec VoiceFor(std::string_view name) const;
    const std::vector<user_speech_t>& Users() const { return fUsers; }

    void SetEditor(Editor editor) { fEditor = std::move(editor); }
    // Dialog 165: on OK the list becomes the dialog's, sorted, and is saved.
    bool EditUsers();
    bool IsEditing() const { return fEditing; }

    CSpeechSynth& Synth() { return *fSynth; }
    ISpeechEngine& Engine() { return fEngine; }

    // Orders names ignoring letter case (ASCII letters; other bytes by value).
    static int CompareNames(std::string_view a, std::string_view b);
    // Sorts by name, ignoring letter case.
    static void SortUsers(std::vector<user_speech_t>& list);

private:
    // The entry of `name`, added with the default voice when missing (not saved).
    const user_speech_t& Entry(std::string_view name);
    void Save() const;

    ISpeechEngine& fEngine;
    IVoiceStore* fStore;
    std::vector<user_speech_t> fUsers;
    bool fEditing = false;
    Editor fEditor;
    std::unique_ptr<CSpeechSynth> fSynth;
};
