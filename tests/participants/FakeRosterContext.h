/*
 * Provides test doubles for the roster. FakeRosterContext answers every IRosterContext question
 * from a public field, so a test sets only the preference or limit it needs and reads back filter
 * additions and the saved sort order. RecordingRosterObserver turns each roster notification into
 * one short line of text, kept in order, so a test can compare the whole event history as a single
 * vector of strings.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include "participants/CClient.h"

#include "participants/IRosterContext.h"
#include "participants/IRosterObserver.h"

// Preferences and chat filter held in plain fields, so tests set exactly what they need.
class FakeRosterContext : public IRosterContext {
public:
    int ttlSeconds = 30;
    bool autoOpen = true;
    bool autoFilter = false;
    bool typingIndicator = false;
    bool defaultSource = false;
    std::set<std::string> filtered;
    // Counts every AddToChatFilter call, including repeats, even though the set keeps each name
    // only once.
    int filterAdds = 0;
    uint32_t storedOrder = 0;
    size_t participantLimit = kDefaultParticipantLimit;

    int ClientTTLSeconds() const override { return ttlSeconds; }
    bool AutoOpenVideo() const override { return autoOpen; }
    bool AutoFilterChat() const override { return autoFilter; }
    bool TypingIndicator() const override { return typingIndicator; }
    bool IsChatFiltered(std::string_view name) const override {
        return filtered.count(std::string(name)) != 0;
    }
    void AddToChatFilter(std::string_view name) override {
        filtered.insert(std::string(name));
        ++filterAdds;
    }
    bool LocalSourceIsDefault() const override { return defaultSource; }
    // Nobody is ever typing to a client in this fake.
    bool IsTypingTo(const CClient&) const override { return false; }
    size_t ParticipantLimit() const override { return participantLimit; }
    uint32_t LoadSortOrder() const override { return storedOrder; }
    // Saving and loading share storedOrder, so an order that is saved comes back on the next load.
    void SaveSortOrder(uint32_t order) override { storedOrder = order; }
};

// Records what the roster reports, in order.
class RecordingRosterObserver : public IRosterObserver {
public:
    std::vector<std::string> events;

    void ClientArrived(CClient& c) override {
        events.push_back("arrived " + std::string(c.GetUserName()));
    }
    void ClientChanged(CClient& c) override {
        events.push_back("changed " + std::string(c.GetUserName()));
    }
    void ClientLeaving(CClient& c, ELeave reason) override {
        // Any reason other than closed or expired is recorded as "ended".
        const char* why = reason == ELeave::kClosed    ? "closed"
                          : reason == ELeave::kExpired ? "expired"
                                                       : "ended";
        events.push_back("left " + std::string(c.GetUserName()) + " " + why);
    }
    void ParticipantLimitReached(size_t limit) override {
        events.push_back("limit " + std::to_string(limit));
    }
};
