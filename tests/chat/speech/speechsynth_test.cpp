// The speech worker: lines one after the other in their voices, a new line never cutting the
// one being spoken, a flood bounded by dropping the oldest waiting lines, SPCH off dropping
// what waits, and the voice list behind it.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "SpeechFakes.h"
#include "chat/speech/CChatSpeech.h"
#include "chat/speech/CSpeechSynth.h"

namespace {

// MapStore is an in-memory IVoiceStore. An empty block means nothing is stored, and deletes counts
// Delete calls.
class MapStore : public IVoiceStore {
public:
    std::optional<std::string> block;
    int deletes = 0;
    bool Load(std::string* out) const override {
        if (!block)
            return false;
        *out = *block;
        return true;
    }
    void Save(std::string_view data) override { block = std::string(data); }
    void Delete() override {
        block.reset();
        ++deletes;
    }
};

// WaitIdle polls every 5 ms up to 3000 times, about 15 seconds, then reports whether the
// synthesizer is idle.
bool WaitIdle(CSpeechSynth& synth) {
    for (int i = 0; i < 3000 && !synth.IsIdle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return synth.IsIdle();
}

}  // namespace

TEST(SpeechSynth, ANewLineWaitsForTheOneBeingSpoken) {
    FakeEngine engine;
    MemorySpeaker speaker;
    CSpeechSynth synth(engine, speaker);
    speaker.Hold(true);
    synth.Speak("first line", VoiceSpec{1, 2});
    ASSERT_TRUE(speaker.WaitStarted(1));
    synth.Speak("second", VoiceSpec{1, 3});
    EXPECT_EQ(synth.Queued(), 1u);
    speaker.Hold(false);
    ASSERT_TRUE(speaker.WaitPlayed(2));
    const auto played = speaker.PlayedLines();
    // "first line" is 10 bytes, so 10 samples of voice 2 are played; "second" gives 6 samples of
    // voice 3.
    EXPECT_EQ(played[0].count, 10u);  // whole
    EXPECT_EQ(played[0].first, 2);
    EXPECT_EQ(played[1].count, 6u);
    EXPECT_EQ(played[1].first, 3);
}

TEST(SpeechSynth, AFloodKeepsOnlyTheLatestWaitingLines) {
    FakeEngine engine;
    MemorySpeaker speaker;
    CSpeechSynth synth(engine, speaker);
    speaker.Hold(true);
    synth.Speak("being spoken", VoiceSpec{1, 1});
    ASSERT_TRUE(speaker.WaitStarted(1));
    const std::string line(300, 'x');
    // Each line is 300 'x' bytes plus its index, and both bounds are checked after every Speak.
    for (int i = 0; i < 500; ++i) {
        synth.Speak(line + std::to_string(i), VoiceSpec{1, 1});
        ASSERT_LE(synth.Queued(), CSpeechSynth::kMaxQueuedLines);
        ASSERT_LE(synth.QueuedBytes(), CSpeechSynth::kMaxQueuedBytes);
    }
    // Every one of the 500 lines is either still queued or counted as dropped.
    EXPECT_EQ(synth.Dropped(), 500u - synth.Queued());
    speaker.Hold(false);
    ASSERT_TRUE(WaitIdle(synth));
    // The line being spoken and the last ones that fitted, nothing else.
    const auto played = speaker.PlayedLines();
    EXPECT_EQ(played.size(), 1u + 500u - synth.Dropped());
    // The last line kept is 300 bytes plus "499", 303 samples.
    EXPECT_EQ(played.back().count, line.size() + 3);  // "...499"

    // A line longer than a chat line could be is cut, not refused.
    synth.Speak(std::string(CSpeechSynth::kMaxLineBytes * 3, 'y'), VoiceSpec{1, 1});
    ASSERT_TRUE(WaitIdle(synth));
    // A line three times kMaxLineBytes is played as exactly kMaxLineBytes samples.
    EXPECT_EQ(speaker.PlayedLines().back().count, CSpeechSynth::kMaxLineBytes);
}

TEST(SpeechSynth, DroppingTheQueueLetsTheCurrentLineFinish) {
    FakeEngine engine;
    MemorySpeaker speaker;
    CSpeechSynth synth(engine, speaker);
    speaker.Hold(true);
    synth.Speak("long line", VoiceSpec{1, 1});
    ASSERT_TRUE(speaker.WaitStarted(1));
    synth.Speak("behind it", VoiceSpec{1, 1});
    // DropQueued removes "behind it", while the held "long line" (9 bytes) still plays to its end.
    synth.DropQueued();
    speaker.Hold(false);
    ASSERT_TRUE(WaitIdle(synth));
    ASSERT_EQ(speaker.PlayedLines().size(), 1u);
    EXPECT_EQ(speaker.PlayedLines()[0].count, 9u);
}

TEST(SpeechSynth, DestroyingCutsTheCurrentLineAndReturns) {
    FakeEngine engine;
    MemorySpeaker speaker;
    speaker.Hold(true);
    {
        CSpeechSynth synth(engine, speaker);
        synth.Speak("never ends", VoiceSpec{1, 1});
        ASSERT_TRUE(speaker.WaitStarted(1));
    }  // the destructor cancels the speaker's wait
    // The destructor raises the cancel flag, and the speaker's polling loop sees it and records
    // the line once.
    EXPECT_EQ(speaker.PlayedLines().size(), 1u);
}

TEST(ChatSpeech, SendersGetAVoiceAndNewOnesAreKeptOnlyOnOK) {
    FakeEngine engine;
    MemorySpeaker speaker;
    MapStore store;
    store.block = EncodeVoiceList({MakeUserSpeech("Zed", VoiceSpec{1, 3})});
    CChatSpeech speech(engine, speaker, &store);

    // The stored "Zed" entry with voice 3 is matched without regard to letter case.
    speech.SpeakText("zed", "hi");     // the stored voice, whatever the letter case
    speech.SpeakText("Ann", "hello");  // new: the voice her name picks
    speech.SpeakText("ANN", "again");  // the same entry
    ASSERT_TRUE(speaker.WaitPlayed(3));
    const auto played = speaker.PlayedLines();
    EXPECT_EQ(played[0].first, 3);
    EXPECT_EQ(played[1].first, int16_t(engine.VoiceForName("Ann").number));
    EXPECT_EQ(played[2].first, played[1].first);

    // Ann is in the editor's list, sorted, with the default voice, but not stored yet.
    ASSERT_EQ(speech.Users().size(), 2u);
    EXPECT_EQ(UserSpeechName(speech.Users()[0]), "Ann");
    EXPECT_TRUE(isdefault(speech.Users()[0].voice));
    // Ann is listed with the default voice, but the store still holds only Zed's one record.
    EXPECT_EQ(DecodeVoiceList(*store.block).size(), 1u);

    std::vector<user_speech_t> seen;
    speech.SetEditor([&](std::vector<user_speech_t>* list) {
        seen = *list;
        list->push_back(MakeUserSpeech("bea", VoiceSpec{1, 2}));
        return false;  // Cancel
    });
    // The editor returns false, so its added entry is discarded and the list stays at two.
    EXPECT_FALSE(speech.EditUsers());
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(speech.Users().size(), 2u);

    speech.SetEditor([](std::vector<user_speech_t>* list) {
        list->insert(list->begin(), MakeUserSpeech("bea", VoiceSpec{1, 2}));
        return true;  // OK: sorted and stored
    });
    EXPECT_TRUE(speech.EditUsers());
    const auto stored = DecodeVoiceList(*store.block);
    // Once sorted, the stored order is Ann, bea, Zed.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(UserSpeechName(stored[0]), "Ann");
    EXPECT_EQ(UserSpeechName(stored[1]), "bea");
    EXPECT_TRUE(voice_equal(speech.VoiceFor("BEA"), VoiceSpec{1, 2}));

    speech.SetEditor([](std::vector<user_speech_t>* list) {
        list->clear();
        return true;
    });
    EXPECT_TRUE(speech.EditUsers());
    // Saving an empty list calls Delete instead of Save.
    EXPECT_FALSE(store.block.has_value());  // an empty list is deleted from the stores
    EXPECT_EQ(store.deletes, 1);
}

TEST(VoiceList, DecodesWholeRecordsOnly) {
    const std::string two = EncodeVoiceList(
        {MakeUserSpeech("ann", VoiceSpec{0x65737070, 7}), MakeUserSpeech("bob", VoiceSpec{})});
    // Records have the fixed size kUserSpeechSize. The voice starts 256 bytes in, after the name
    // field, as four bytes of creator and four of number, high byte first.
    ASSERT_EQ(two.size(), 2 * kUserSpeechSize);
    EXPECT_EQ(two.substr(256, 8), std::string("espp\0\0\0\x07", 8));  // big-endian
    std::string unterminated(kUserSpeechSize, 'n');
    struct Case {
        const char* what;
        std::string block;
        std::size_t count;
        std::string firstName;
    } cases[] = {
        {"empty", "", 0, ""},
        {"shorter than a record", two.substr(0, kUserSpeechSize - 1), 0, ""},
        {"a record and a piece", two.substr(0, kUserSpeechSize + 100), 1, "ann"},
        {"two records", two, 2, "ann"},
        {"a name without its end", unterminated, 1, std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        const auto list = DecodeVoiceList(c.block);
        ASSERT_EQ(list.size(), c.count) << c.what;
        if (c.count) {
            EXPECT_EQ(UserSpeechName(list[0]), c.firstName) << c.what;
        }
    }
    EXPECT_EQ(DecodeVoiceList(two)[0].voice.number, 7u);
}
