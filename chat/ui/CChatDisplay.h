#pragma once

#include <QImage>
#include <map>
#include <optional>
#include <string_view>

#include "chat/ui/CDisplay.h"

class IChatFilterQuery;
class IEmoticons;
class IKeywordStyles;

// The read-only chat display: one line per message, names and keywords styled, emoticons as
// pictures, links coloured and opened on a click. Every append holds the pane's lock.
class CChatDisplay : public CDisplay {
    Q_OBJECT

public:
    explicit CChatDisplay(CCommander* superCommander, QWidget* parent = nullptr);

    // Any of them may be null: nobody filtered, no keyword styles, no emoticons.
    void SetServices(const IChatFilterQuery* filter, const IKeywordStyles* styles,
                     const IEmoticons* emoticons);
    void SetShowEmoticons(bool show) { fShowEmoticons = show; }
    bool GetShowEmoticons() const { return fShowEmoticons; }

    // One chat line. `target`: absent for a public line, empty for a private line we
    // received, the addressee's name for a private line we sent. Texts are Mac Roman.
    void AddChat(std::string_view name, std::optional<std::string_view> target, const char* text,
                 std::size_t length);
    // "<<connected host : conference date time>>" between sessions.
    void Connection(std::string_view host, int conferenceID, bool connected);
    // A line about the connection that is not a chat line ("Connecting to ...", why it
    // ended, the reflector's message of the day), MacRoman, stamped like the connection line.
    void AddStatus(std::string_view text);
    // The periodic time marker.
    void AddChatMarker();

    // Appends word and separator runs, words in their keyword style or `face` in black.
    void PrintStyled(std::string_view text, uint8_t face);
    void PrintWithEmoticons(std::string_view text);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PrintStyled(QTextCursor& cursor, std::string_view text, uint8_t face);
    void PrintWithEmoticons(QTextCursor& cursor, std::string_view text);
    void HiliteLinks(std::size_t from);
    const QImage& EmoticonPicture(int entry);

    const IChatFilterQuery* fFilter = nullptr;
    const IKeywordStyles* fStyles = nullptr;
    const IEmoticons* fEmoticons = nullptr;
    bool fShowEmoticons = true;
    std::map<int, QImage> fPictures;
};
