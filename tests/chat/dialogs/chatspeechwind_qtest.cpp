// Dialog 165 driven through its panes: names added with a voice in order, a selected name
// showing and taking a voice, deletion, the sample spoken in the chosen voice, OK and Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "DialogSteps.h"
#include "chat/dialogs/CChatSpeechWind.h"
#include "chat/dialogs/CNavTextColumn.h"
#include "chat/speech/CChatSpeech.h"
#include "foundation/CRepeater.h"
#include "tests/chat/speech/SpeechFakes.h"
#include "tests/support/Panes.h"

namespace {

using Step = std::function<void(CChatSpeechWind*)>;

// Each helper returns a step for RunWithSteps, applied to the dialog found at that tick; this one
// sets the name field's text directly, with no key events.
Step Type(const char* text) {
    return [text](CChatSpeechWind* d) { Pane<QLineEdit>(d, "TEXT")->setText(text); };
}

Step ChooseVoice(int item) {
    return [item](CChatSpeechWind* d) {
        auto* popup = Pane<QComboBox>(d, "VOIC");
        // setCurrentIndex alone doesn't emit activated, which Qt sends only for choices made by
        // the user, so the next line emits it by hand.
        popup->setCurrentIndex(item);
        emit popup->activated(item);  // as a choice of the user's
    };
}

Step Select(int row) {
    return [row](CChatSpeechWind* d) { Pane<CNavTextColumn>(d, "LIST")->SelectRow(row); };
}

// The id must be a four-character literal; it is copied into a string the step owns, and the
// button is found by that object name.
Step Press(const char (&id)[5]) {
    std::string pane(id);
    return [pane](CChatSpeechWind* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromStdString(pane)), Qt::LeftButton);
    };
}

}  // namespace

class ChatSpeechWindTest : public QObject {
    Q_OBJECT

private:
    CWindowRegistry fRegistry;
    FakeEngine fEngine;
    MemorySpeaker fSpeaker;

    // Runs the EditUsers loop while the steps act on the open dialog, one per timer tick, and
    // returns the dialog's result: true after OK, false after Cancel.
    bool Edit(CChatSpeech& speech, std::vector<user_speech_t>* list, std::vector<Step> steps) {
        return RunWithSteps<CChatSpeechWind>(CChatSpeechWind::kDialogID, std::move(steps), [&] {
            return CChatSpeechWind::EditUsers(speech, list, nullptr, fRegistry,
                                              CRepeaterLoop::Main());
        });
    }

private slots:
    void initTestCase() {
        // Pins the default locale so that anything the dialog orders or formats by language gives
        // the same results on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Registers the dialog with the registry that Edit later passes to EditUsers.
        CChatSpeechWind::Register(fRegistry);
    }

    void namesGetVoicesAndTheSampleSpeaks() {
        CChatSpeech speech(fEngine, fSpeaker, nullptr);
        // bob starts with voice {1, 2}. The steps add alice and carol, re-add BOB with voice item
        // 2, pick item 1 for bob, play a sample, delete carol and press OK.
        std::vector<user_speech_t> list = {MakeUserSpeech("bob", VoiceSpec{1, 2})};
        QString shownUser;
        int shownVoice = -1;
        const bool ok =
            Edit(speech, &list,
                 {
                     Type("  alice "),
                     ChooseVoice(3),
                     Press("KADD"),  // "three", trimmed
                     Type("carol"),
                     ChooseVoice(0),
                     Press("KADD"),  // picked from the name
                     Type("BOB"),
                     ChooseVoice(2),
                     Press("KADD"),  // listed: a new voice only
                     Select(1),
                     [&](CChatSpeechWind* d) {
                         // Row 1 is bob, between alice and carol, so the label and popup show bob
                         // and the voice item 2 set by the BOB step.
                         shownUser = Pane<QLabel>(d, "USER")->text();
                         shownVoice = Pane<QComboBox>(d, "VOIC")->currentIndex();
                     },
                     ChooseVoice(1),  // bob now speaks in "one"
                     [](CChatSpeechWind* d) { Pane<QLineEdit>(d, "SMPL")->setText("sample"); },
                     Press("PLAY"),
                     [](CChatSpeechWind* d) {
                         // Both actions run in one tick: the rows are alice, bob and carol, so row
                         // 2 deletes carol before OK.
                         Select(2)(d);
                         Press("KDEL")(d);
                     },
                     Press("OKAY"),
                 });
        QVERIFY(ok);
        QCOMPARE(shownUser, QString("bob"));
        QCOMPARE(shownVoice, 2);
        // Two records remain: carol was deleted, and BOB matched bob instead of adding a third.
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(UserSpeechName(list[0]), std::string_view("alice"));
        // Voice items come back as specs with the item as second number: item 3 as {1, 3} for
        // alice, and item 1 as {1, 1} for bob after the last choice.
        QVERIFY(voice_equal(list[0].voice, VoiceSpec{1, 3}));
        QCOMPARE(UserSpeechName(list[1]), std::string_view("bob"));
        QVERIFY(voice_equal(list[1].voice, VoiceSpec{1, 1}));
        // The test waits for one played line before reading it.
        QVERIFY(fSpeaker.WaitPlayed(1));
        QCOMPARE(fSpeaker.PlayedLines()[0].count, size_t(6));  // "sample" in voice one
        QCOMPARE(fSpeaker.PlayedLines()[0].first, int16_t(1));
    }

    void cancelLeavesTheListAlone() {
        CChatSpeech speech(fEngine, fSpeaker, nullptr);
        std::vector<user_speech_t> list = {MakeUserSpeech("bob", VoiceSpec{1, 2})};
        // zed is added inside the dialog, but Cancel returns false and the caller's vector is left
        // untouched.
        QVERIFY(!Edit(speech, &list, {Type("zed"), Press("KADD"), Press("CNCL")}));
        QCOMPARE(list.size(), size_t(1));
    }
};

QTEST_MAIN(ChatSpeechWindTest)
#include "chatspeechwind_qtest.moc"
