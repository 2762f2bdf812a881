/*
 * Tests the LBroadcaster and LListener pair: a broadcaster delivers each message to its listeners
 * in the order they were added, each listener at most once, and both sides keep links to each
 * other that are cut when either side is removed or destroyed. RecordingListener writes every
 * message it hears into a shared log, and its optional action lets a test change the broadcaster
 * in the middle of a broadcast. Each test compares the log with the exact sequence expected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/LBroadcaster.h"
#include "framework/LListener.h"

namespace {

using Log = std::vector<std::string>;

// Writes "<name>:<message>" for every message; runs an optional action afterwards.
class RecordingListener : public LListener {
public:
    // Holds the log by reference, so the log must outlive the listener.
    RecordingListener(std::string name, Log& log) : fName(std::move(name)), fLog(log) {}
    void ListenToMessage(MessageT message, intptr_t parameter) override {
        // Both numbers are written in decimal: message 7 with parameter -3 heard by "c" gives
        // "c:7/-3".
        fLog.push_back(fName + ":" + std::to_string(message) + "/" + std::to_string(parameter));
        // Runs after the entry is logged, so a listener that changes the broadcaster still records
        // the message it was hearing.
        if (fAction)
            fAction();
    }
    std::function<void()> fAction;

private:
    std::string fName;
    Log& fLog;
};

TEST(Broadcaster, ListenersHearMessagesInTheOrderTheyWereAdded) {
    Log log;
    LBroadcaster broadcaster;
    RecordingListener c("c", log), a("a", log), b("b", log);
    broadcaster.AddListener(&c);
    broadcaster.AddListener(&a);
    broadcaster.AddListener(&b);
    broadcaster.AddListener(&a);  // already there: still once, still second

    broadcaster.BroadcastMessage(7, -3);
    broadcaster.BroadcastMessage(0x56494453, 1);  // 'VIDS'
    // The second message is written as 1447642195, the decimal value of 0x56494453.
    EXPECT_EQ(log, (Log{"c:7/-3", "a:7/-3", "b:7/-3", "c:1447642195/1", "a:1447642195/1",
                        "b:1447642195/1"}));
}

TEST(Broadcaster, ASwitchedOffListenerStaysInPlaceButHearsNothing) {
    Log log;
    LBroadcaster broadcaster;
    RecordingListener a("a", log), b("b", log), c("c", log);
    for (LListener* listener : {(LListener*)&a, (LListener*)&b, (LListener*)&c})
        broadcaster.AddListener(listener);

    // Muting keeps b on the list and in its place: HasListener stays true, and after
    // StartListening b is heard between a and c again.
    b.StopListening();
    // With no parameter given, the message carries 0, as the "/0" entries show.
    broadcaster.BroadcastMessage(1);
    EXPECT_TRUE(broadcaster.HasListener(&b));
    b.StartListening();
    broadcaster.BroadcastMessage(2);
    EXPECT_EQ(log, (Log{"a:1/0", "c:1/0", "a:2/0", "b:2/0", "c:2/0"}));

    log.clear();
    // This silences the broadcaster itself, so no listener hears message 3.
    broadcaster.StopBroadcasting();
    broadcaster.BroadcastMessage(3);
    EXPECT_TRUE(log.empty());
}

TEST(Broadcaster, ChangesDuringABroadcastTakeEffectSafely) {
    struct Case {
        const char* name;
        // What listener "b" does when it hears message 1; `extra` is a spare listener.
        std::function<void(LBroadcaster&, LListener*& a, LListener*& c, LListener& extra)> act;
        Log expected;
    };
    // Removing a listener that was already served must not make the broadcast skip c, and a
    // listener added mid-broadcast waits for the next message.
    const Case cases[] = {
        {"removing a later listener silences it at once",
         [](LBroadcaster& br, LListener*&, LListener*& c, LListener&) { br.RemoveListener(c); },
         {"a:1/0", "b:1/0", "a:2/0", "b:2/0"}},
        {"removing an earlier listener keeps the rest in order",
         [](LBroadcaster& br, LListener*& a, LListener*&, LListener&) { br.RemoveListener(a); },
         {"a:1/0", "b:1/0", "c:1/0", "b:2/0", "c:2/0"}},
        {"an added listener hears the next message",
         [](LBroadcaster& br, LListener*&, LListener*&, LListener& x) { br.AddListener(&x); },
         {"a:1/0", "b:1/0", "c:1/0", "a:2/0", "b:2/0", "c:2/0", "x:2/0"}},
        {"a destroyed listener is forgotten",
         [](LBroadcaster&, LListener*&, LListener*& c, LListener&) {
             // Destroying c during message 1 must unlink it from the broadcaster, so c is skipped
             // for the rest of message 1 and for message 2.
             delete c;
             c = nullptr;
         },
         {"a:1/0", "b:1/0", "a:2/0", "b:2/0"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Log log;
        LBroadcaster broadcaster;
        LListener* a = new RecordingListener("a", log);
        auto* b = new RecordingListener("b", log);
        LListener* c = new RecordingListener("c", log);
        RecordingListener extra("x", log);
        broadcaster.AddListener(a);
        broadcaster.AddListener(b);
        broadcaster.AddListener(c);
        // Limits the action to the first time b hears anything, so message 2 shows only the
        // lasting effect of the change.
        bool once = true;
        b->fAction = [&] {
            if (once)
                testCase.act(broadcaster, a, c, extra);
            once = false;
        };
        broadcaster.BroadcastMessage(1);
        broadcaster.BroadcastMessage(2);
        EXPECT_EQ(log, testCase.expected);
        delete a;
        delete b;
        // In the destroy case c is already null, and deleting null does nothing.
        delete c;
    }
}

TEST(Broadcaster, AListenerMayDestroyTheBroadcasterItHears) {
    Log log;
    auto* broadcaster = new LBroadcaster;
    // Kept as an address to compare after the broadcaster itself is gone.
    const LBroadcaster* const original = broadcaster;
    RecordingListener a("a", log), b("b", log);
    broadcaster->AddListener(&a);
    broadcaster->AddListener(&b);
    a.fAction = [&] {
        // Runs while the broadcaster is still inside BroadcastMessage; the broadcast must stop
        // there, so b never hears message 5.
        delete broadcaster;
        broadcaster = nullptr;
    };
    broadcaster->BroadcastMessage(5);
    EXPECT_EQ(log, (Log{"a:5/0"}));
    // Both listeners forgot it, so their own destruction will not touch it.
    EXPECT_FALSE(a.HasBroadcaster(original));
    EXPECT_FALSE(b.HasBroadcaster(original));
}

TEST(Broadcaster, DestructionUnlinksBothWays) {
    Log log;
    RecordingListener kept("kept", log);
    {
        // Destroyed at the closing brace, which must remove it from kept's broadcasters.
        LBroadcaster shortLived;
        shortLived.AddListener(&kept);
        EXPECT_TRUE(kept.HasBroadcaster(&shortLived));
    }
    // The listener no longer points at the dead broadcaster (ASan would catch a touch).
    LBroadcaster other;
    other.AddListener(&kept);
    {
        // Its destruction must likewise remove it from other, so message 9 reaches only kept.
        RecordingListener gone("gone", log);
        other.AddListener(&gone);
        EXPECT_TRUE(gone.HasBroadcaster(&other));
    }
    other.BroadcastMessage(9);
    EXPECT_EQ(log, (Log{"kept:9/0"}));

    // Removal cuts the link on both sides, as the two checks below show.
    other.RemoveListener(&kept);
    EXPECT_FALSE(kept.HasBroadcaster(&other));
    EXPECT_FALSE(other.HasListener(&kept));
}

}  // namespace
