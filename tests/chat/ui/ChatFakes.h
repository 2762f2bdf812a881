/*
 * Fakes of the services a chat pane asks for, each driven by public fields. A test fills those
 * fields in beforehand and reads back what the pane did, such as lines sent, words ignored or keys
 * received. Lookups go straight to standard containers, and settings ignore their code argument.
 * ShownRuns flattens a rendered QTextDocument into runs of text, boldness and colour that a test
 * can compare, with each picture written as a marker.
 */
#pragma once

#include <QPainter>
#include <QRect>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chat/core/ChatServices.h"
#include "chat/ui/IChatSettings.h"
#include "foundation/ResourceStrings.h"
#include "framework/CCommander.h"

// Fakes of the services the chat panes ask for.

class FakeFilter : public IChatFilterQuery {
public:
    std::set<std::string> names;
    bool IsFiltered(std::string_view name) const override {
        // Names match exactly and case-sensitively.
        return names.count(std::string(name)) > 0;
    }
};

class FakeStyles : public IKeywordStyles {
public:
    std::map<std::string, TextStyle> words;
    // On a miss, style is left untouched and false is returned.
    bool GetStyle(std::string_view word, TextStyle* style) const override {
        auto found = words.find(std::string(word));
        if (found == words.end())
            return false;
        *style = found->second;
        return true;
    }
};

// Codes map to entries; the longest code that matches wins.
class FakeEmoticons : public IEmoticons {
public:
    std::vector<std::pair<std::string, int>> codes;
    bool GetEmoticon(const char* text, std::size_t length, std::size_t* codeLength,
                     int* entry) const override {
        // A later code replaces the entry only when it is strictly longer. Take codes {":",1} and
        // {":)",2} on ":)x": ":" sets best to 1 and entry to 1, then ":)" sets best to 2 and entry
        // to 2. Of two codes with the same length, the first listed wins. With no match,
        // codeLength is 0 and entry is left unchanged.
        std::size_t best = 0;
        for (const auto& [code, number] : codes) {
            if (code.size() <= length && code.size() > best &&
                std::string_view(text, code.size()) == code) {
                best = code.size();
                *entry = number;
            }
        }
        *codeLength = best;
        return best > 0;
    }
    void DrawEmoticon(QPainter& painter, const QRect& rect, int entry) const override {
        // The red component comes from the entry, so different entries fill different colours; for
        // example, entry 3 gives (30, 200, 0).
        painter.fillRect(rect, QColor(entry * 10 % 256, 200, 0));
    }
};

// Every word listed in `wrong` is misspelt.
class FakeSpell : public ISpellService {
public:
    std::set<std::string> wrong;
    std::vector<std::string> guesses;
    std::vector<std::string> ignored;
    // A word is a maximal run of letters as isalpha sees them, so punctuation splits words. In
    // "it's teh", the words are "it", "s" and "teh", and "teh" is reported at offset 5 with length
    // 3. Both paths return 0, and a length of 0 means nothing was found.
    int Check(std::string_view text, std::size_t* offset, std::size_t* length) override {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i])))
                ++i;
            const std::size_t start = i;
            while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
                ++i;
            if (i > start && wrong.count(std::string(text.substr(start, i - start)))) {
                *offset = start;
                *length = i - start;
                return 0;
            }
        }
        *offset = 0;
        *length = 0;
        return 0;
    }
    // Every word gets the same list of guesses.
    std::vector<std::string> Guesses(std::string_view) override { return guesses; }
    int Ignore(std::string_view word) override {
        ignored.emplace_back(word);
        // Ignored words are recorded in order, duplicates included, and removed from wrong so that
        // later Check calls pass them.
        wrong.erase(std::string(word));
        return 0;
    }
};

struct SentLine {
    std::optional<std::string> target;
    std::string text;
    // Defaulted equality lets a test compare whole vectors of sent lines at once.
    bool operator==(const SentLine&) const = default;
};

class FakeHost : public IChatHost {
public:
    std::vector<std::string> roster;
    std::optional<std::string> target;
    std::vector<SentLine> sent;
    bool session = true;

    bool HasSession() const override { return session; }
    std::optional<std::string> CompleteName(std::string_view prefix) const override {
        // Returns the first roster name, in list order, that starts with the prefix; an empty
        // prefix matches the first name.
        for (const auto& name : roster) {
            if (name.compare(0, prefix.size(), prefix) == 0)
                return name;
        }
        return std::nullopt;
    }
    bool KnowsParticipant(std::string_view name) const override {
        for (const auto& known : roster) {
            if (known == name)
                return true;
        }
        return false;
    }
    std::optional<std::string> ChatTarget() const override { return target; }
    void SetChatTarget(std::optional<std::string_view> name) override {
        target = name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
    }
    void SendChat(std::optional<std::string_view> to, std::string_view text) override {
        // Without a session nothing is recorded, so a test can show that a line was dropped.
        if (!session)
            return;
        sent.push_back(
            {to ? std::optional<std::string>(std::string(*to)) : std::nullopt, std::string(text)});
    }
    std::string OwnNickname() const override { return "me"; }
};

class FakeSettings : public IChatSettings {
public:
    std::map<std::string, int> numbers;
    std::map<std::string, std::string> texts;
    int marker = 15;
    bool ReadInt(const char* key, uint32_t, int* value) const override {
        auto found = numbers.find(key);
        if (found == numbers.end())
            return false;
        *value = found->second;
        return true;
    }
    void WriteInt(const char* key, uint32_t, int value) override { numbers[key] = value; }
    // Booleans share the numbers map with integers and are stored as 0 or 1, so WriteBool(true)
    // followed by ReadInt on the same key gives 1.
    bool ReadBool(const char* key, uint32_t code, bool* value) const override {
        int number = 0;
        if (!ReadInt(key, code, &number))
            return false;
        *value = number != 0;
        return true;
    }
    void WriteBool(const char* key, uint32_t, bool value) override { numbers[key] = value; }
    bool ReadText(const char* key, uint32_t, std::string* text) const override {
        auto found = texts.find(key);
        if (found == texts.end())
            return false;
        *text = found->second;
        return true;
    }
    void WriteText(const char* key, uint32_t, std::string_view text) override {
        texts[key] = std::string(text);
    }
    int ChatMarkerMinutes() const override { return marker; }
};

// The application at the top of the command chain: records the keys that reach it.
class FakeCommander : public CCommander {
public:
    std::vector<int> keys;
    bool HandleKeyPress(const CKeyPress& press) override {
        keys.push_back(press.key);
        // Every key is claimed as handled.
        return true;
    }
};

class FakeStrings : public IResourceStrings {
public:
    bool GetResourceString(int list, int index, std::string& text) const override {
        // Only list 1000 with indexes 13 to 15 is known. Anything else returns false and leaves
        // text untouched.
        if (list != 1000)
            return false;
        switch (index) {
            case 13:
                text = "Connected to";
                return true;
            case 14:
                text = "Disconnected from";
                return true;
            case 15:
                text = "to";
                return true;
            default:
                return false;
        }
    }
};

// One run of shown text: its characters (a picture is "[pic]"), bold, and colour.
struct ShownRun {
    QString text;
    bool bold = false;
    QColor colour;
};

// Walks every block and fragment in document order, and each fragment becomes one run. A run
// counts as bold when its weight is at least QFont::Bold, and its colour is taken from the
// foreground brush.
inline std::vector<ShownRun> ShownRuns(const QTextDocument& document) {
    std::vector<ShownRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            ShownRun run;
            run.text = format.isImageFormat() ? QStringLiteral("[pic]") : fragment.text();
            run.bold = format.fontWeight() >= QFont::Bold;
            run.colour = format.foreground().color();
            runs.push_back(run);
        }
    }
    return runs;
}
