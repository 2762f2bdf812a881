/*
 * Keeps a case-insensitive, sorted voice list of chat senders and hands each spoken line to the
 * synthesizer. The constructor loads the list from the store and sorts it. It stays sorted so
 * Entry can binary-search it, and it is written back only after the editor accepts a working copy.
 * SpeakText picks the sender's voice, using the engine's name-picked voice when the entry holds
 * the default, and passes the text to CSpeechSynth, whose queue decides what is heard.
 */
#include "chat/speech/CChatSpeech.h"

#include <strings.h>

#include <algorithm>

#include "chat/speech/CSpeechSynth.h"
#include "chat/speech/ISpeechEngine.h"

// Compares the shared prefix ignoring ASCII case, then the shorter name sorts first: "bob" against
// "Bobby" ties on three bytes and gives -1.
int CChatSpeech::CompareNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    const int order = strncasecmp(a.data(), b.data(), common);
    if (order != 0)
        return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

CChatSpeech::CChatSpeech(ISpeechEngine& engine, ISpeechOutput& output, IVoiceStore* store)
    : fEngine(engine), fStore(store), fSynth(std::make_unique<CSpeechSynth>(engine, output)) {
    std::string block;
    if (fStore && fStore->Load(&block))
        fUsers = DecodeVoiceList(block);
    // Sorts even when the store gave nothing or an unordered block, because Entry's lower_bound
    // relies on this order.
    SortUsers(fUsers);
}

CChatSpeech::~CChatSpeech() = default;

void CChatSpeech::SortUsers(std::vector<user_speech_t>& list) {
    std::stable_sort(list.begin(), list.end(), [](const user_speech_t& a, const user_speech_t& b) {
        return CompareNames(UserSpeechName(a), UserSpeechName(b)) < 0;
    });
}

const user_speech_t& CChatSpeech::Entry(std::string_view name) {
    auto found = std::lower_bound(fUsers.begin(), fUsers.end(), name,
                                  [](const user_speech_t& entry, std::string_view key) {
                                      return CompareNames(UserSpeechName(entry), key) < 0;
                                  });
    // lower_bound gives the first entry not below the name. An entry is reused only when it
    // matches ignoring case; otherwise the new entry is inserted at that spot, which keeps the
    // order.
    if (found != fUsers.end() && CompareNames(UserSpeechName(*found), name) == 0)
        return *found;
    return *fUsers.insert(found, MakeUserSpeech(name, VoiceSpec{}));
}

VoiceSpec CChatSpeech::VoiceFor(std::string_view name) const {
    // A linear scan keeps this const: it never adds an entry the way Entry does.
    for (const user_speech_t& entry : fUsers) {
        if (CompareNames(UserSpeechName(entry), name) == 0 && !isdefault(entry.voice))
            return entry.voice;
    }
    return fEngine.VoiceForName(name);
}

void CChatSpeech::SpeakText(std::string_view name, std::string_view text) {
    const user_speech_t& entry = Entry(name);
    const VoiceSpec voice = isdefault(entry.voice) ? fEngine.VoiceForName(name) : entry.voice;
    fSynth->Speak(text, voice);
}

void CChatSpeech::SpeakVoice(std::string_view text, const VoiceSpec& voice) {
    fSynth->Speak(text, voice);
}

void CChatSpeech::StopSpeaking() {
    fSynth->DropQueued();
}

bool CChatSpeech::EditUsers() {
    if (!fEditor || fEditing)
        return false;
    // The editor works on a copy, so a cancelled dialog leaves the list untouched. fEditing
    // refuses a second call while the editor runs.
    std::vector<user_speech_t> copy = fUsers;
    fEditing = true;
    const bool accepted = fEditor(&copy);
    fEditing = false;
    if (!accepted)
        return false;
    // The dialog may add or reorder names, so the copy is re-sorted before it replaces fUsers.
    SortUsers(copy);
    fUsers = std::move(copy);
    Save();
    return true;
}

void CChatSpeech::Save() const {
    if (!fStore)
        return;
    // An empty list removes the stored record instead of saving an empty block.
    if (fUsers.empty())
        fStore->Delete();
    else
        fStore->Save(EncodeVoiceList(fUsers));
}
