#pragma once

#include <string_view>
#include <vector>

#include "chat/speech/ISpeechEngine.h"
#include "chat/speech/VoiceSpec.h"
#include "foundation/FourCC.h"
#include "framework/CDialogBox.h"

class CChatSpeech;
class CNavTextColumn;
class CRepeaterLoop;
class CWindowRegistry;
class QComboBox;
class QLabel;
class QLineEdit;

// Dialog 165, the voice of each sender: names in LIST (ascending), a new name in TEXT added
// by KADD with the voice chosen in VOIC, KDEL deletes the selected name, choosing a name
// shows it in USER with its voice, choosing a voice gives it to the selected name, PLAY
// speaks SMPL in that voice. Main thread.
class CChatSpeechWind : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 165;
    static constexpr MessageT kAddMessage = FourCC("KADD");
    static constexpr MessageT kDeleteMessage = FourCC("KDEL");
    static constexpr MessageT kListMessage = FourCC("LIST");
    static constexpr MessageT kVoiceMessage = FourCC("VOIC");
    static constexpr MessageT kPlayMessage = FourCC("PLAY");

    explicit CChatSpeechWind(CCommander* superCommander);
    static void Register(CWindowRegistry& registry);

    // Runs the dialog on `list` until OK or Cancel; on OK `list` becomes the dialog's. The
    // sample button speaks through `speech`. True on OK.
    static bool EditUsers(CChatSpeech& speech, std::vector<user_speech_t>* list,
                          CCommander* superCommander = nullptr);
    static bool EditUsers(CChatSpeech& speech, std::vector<user_speech_t>* list,
                          CCommander* superCommander, const CWindowRegistry& registry,
                          CRepeaterLoop& repeaters);

    void Initialise(const std::vector<user_speech_t>& list,
                    const std::vector<speech_voice_t>& voices, CChatSpeech* speech);
    void HandleMessage(MessageT message);
    const std::vector<user_speech_t>& GetList() const { return fList; }

private:
    void AddName();
    void DeleteName();
    void ShowSelected();
    void StoreVoice();
    void PlaySample();
    int SelectedEntry() const;
    VoiceSpec ChosenVoice() const;

    std::vector<user_speech_t> fList;  // in the order of the rows
    std::vector<speech_voice_t> fVoices;
    CChatSpeech* fSpeech = nullptr;
    CNavTextColumn* fNames;
    QLineEdit* fText;
    QLabel* fUser;
    QComboBox* fVoice;
    QLineEdit* fSample;
};
