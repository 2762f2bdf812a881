/*
 * Appends chat, connection, status and marker lines to the read-only chat pane. Each public append
 * takes the pane's lock, keeps the scroll position and opens an edit block at the end of the text.
 * Text goes through PrintWithEmoticons and PrintStyled, which split it into word and separator
 * runs, give words their keyword style and insert neighbouring runs of equal style together.
 * Emoticon codes become 16 by 16 pictures, cached per entry until the services change. Links are
 * coloured after the text is in, and a plain click opens one.
 */
#include "chat/ui/CChatDisplay.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <cstdio>

#include "chat/core/ChatServices.h"
#include "chat/ui/ChatText.h"
#include "foundation/MacRoman.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TimeUtils.h"

namespace {

// The date and time in the user's own format, in the transcript's MacRoman.
std::string NowText() {
    const QString text =
        QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // QLocale gives a QString, which passes through UTF-8 on its way to the transcript's Mac
    // Roman.
    return Utf8ToMacRoman(text.toStdString());
}

constexpr int kStringList = 1000;
constexpr int kStringConnected = 13;
constexpr int kStringDisconnected = 14;
constexpr int kStringToTarget = 15;
constexpr std::string_view kBulletSpace = "\xA5 ";
constexpr int kPictureSize = 16;
const QColor kLinkColour(0, 0, 255);

QString PictureName(int entry) {
    return QStringLiteral("zorvi-emoticon:%1").arg(entry);
}

}  // namespace

CChatDisplay::CChatDisplay(CCommander* superCommander, QWidget* parent)
    : CDisplay(superCommander, parent) {
    SetReadOnlyFlag(true);
    // Nobody undoes a received line; keeping the history would only cost memory.
    setUndoRedoEnabled(false);
}

void CChatDisplay::SetServices(const IChatFilterQuery* filter, const IKeywordStyles* styles,
                               const IEmoticons* emoticons) {
    fFilter = filter;
    fStyles = styles;
    fEmoticons = emoticons;
    // The cached pictures were drawn by the old emoticon service, so they are dropped.
    fPictures.clear();
}

void CChatDisplay::AddChat(std::string_view name, std::optional<std::string_view> target,
                           const char* text, std::size_t length) {
    CStMutex lock(GetLock());
    CStSaveScroll scroll(*this);
    // A filtered sender's line is dropped after the lock is taken and before anything is written.
    if (fFilter && fFilter->IsFiltered(name))
        return;
    const std::string clean = CleanChatText(text, length);
    const TextStyle bold = PaneStyle(kFaceBold);

    // One edit block per line: the layout runs once for the whole line.
    QTextCursor cursor = EndCursor();
    cursor.beginEditBlock();
    // Every private line, sent or received, opens with kBulletSpace.
    if (target)
        AppendTo(cursor, bold, kBulletSpace);
    PrintStyled(cursor, name, kFaceBold);
    // Only a line we sent names its addressee, as "(", the kStringToTarget string, a space, the
    // name and ")".
    if (target && !target->empty()) {
        char open[300];
        std::snprintf(open, sizeof open, "(%s ", getrestring(kStringList, kStringToTarget).c_str());
        AppendTo(cursor, bold, open);
        PrintStyled(cursor, *target, kFaceBold);
        AppendTo(cursor, bold, ")");
    }
    AppendTo(cursor, bold, ":");
    AppendTo(cursor, PaneStyle(), " ");
    if (!clean.empty()) {
        // Links are looked for only when the text contains "://", so most lines skip the scan.
        const bool hasLink = clean.find("://") != std::string::npos;
        // This position is taken before the text goes in, so HiliteLinks scans only this line's
        // text and not the name or earlier lines.
        const auto textStart = static_cast<std::size_t>(cursor.position());
        PrintWithEmoticons(cursor, clean);
        if (hasLink)
            HiliteLinks(textStart);
    }
    // Each line ends in "\r", the transcript's line break.
    AppendTo(cursor, PaneStyle(), "\r");
    cursor.endEditBlock();
}

// from is a document position. HiliteURL returns the index to go on from, and the loop ends once
// that passes the last index.
void CChatDisplay::HiliteLinks(std::size_t from) {
    const std::string tail = GetTextHandle(from);
    if (tail.empty())
        return;
    const std::size_t last = tail.size() - 1;
    for (std::size_t next = 0; next <= last;)
        next = HiliteURL(tail, next, last, kLinkColour, from);
}

void CChatDisplay::Connection(std::string_view host, int conferenceID, bool connected) {
    CStMutex lock(GetLock());
    CStSaveScroll scroll(*this);
    const std::string now = NowText();
    const std::string state =
        getrestring(kStringList, connected ? kStringConnected : kStringDisconnected);
    const std::string hostText(host);
    // The shape is a blank line, then "<<state host : conference time>>", then a line break.
    Append(kFacePlain, "\r<<%s %s : %d %s>>\r", state.c_str(), hostText.c_str(), conferenceID,
           now.c_str());
}

void CChatDisplay::AddStatus(std::string_view text) {
    CStMutex lock(GetLock());
    CStSaveScroll scroll(*this);
    const std::string now = NowText();
    const std::string line(text);
    Append(kFacePlain, "\r<<%s %s>>\r", line.c_str(), now.c_str());
}

void CChatDisplay::AddChatMarker() {
    CStMutex lock(GetLock());
    CStSaveScroll scroll(*this);
    const std::string now = NowText();
    char marker[96];
    // The marker is built in a fixed 96-byte buffer, and snprintf cuts a long date text short
    // rather than writing past the buffer.
    std::snprintf(marker, sizeof marker, "\r\245 %s \245\r\r", now.c_str());
    PrintStyled(marker, kFacePlain);
}

// This public form takes its own lock and edit block, for callers outside AddChat.
void CChatDisplay::PrintStyled(std::string_view text, uint8_t face) {
    CStMutex lock(GetLock());
    QTextCursor cursor = EndCursor();
    cursor.beginEditBlock();
    PrintStyled(cursor, text, face);
    cursor.endEditBlock();
}

void CChatDisplay::PrintWithEmoticons(std::string_view text) {
    CStMutex lock(GetLock());
    QTextCursor cursor = EndCursor();
    cursor.beginEditBlock();
    PrintWithEmoticons(cursor, text);
    cursor.endEditBlock();
}

void CChatDisplay::PrintStyled(QTextCursor& cursor, std::string_view text, uint8_t face) {
    const TextStyle separatorStyle = PaneStyle();
    TextStyle wordStyle = PaneStyle(face);
    // Words are black in the pane's `face` unless a keyword style replaces the face and colour;
    // separators keep the plain pane style.
    wordStyle.red = wordStyle.green = wordStyle.blue = 0;

    // Neighbouring runs of the same style go in as one insertion.
    std::size_t pendingStart = 0;
    std::size_t pendingLength = 0;
    TextStyle pendingStyle;
    for (const ChatRun& run : SplitChatRuns(text)) {
        TextStyle style = run.isWord ? wordStyle : separatorStyle;
        TextStyle keyword;
        if (run.isWord && fStyles &&
            fStyles->GetStyle(text.substr(run.start, run.length), &keyword)) {
            style.face = keyword.face;
            style.red = keyword.red;
            style.green = keyword.green;
            style.blue = keyword.blue;
        }
        // For example, "hi there" with no keywords gives three runs. The words and the space merge
        // into one insertion only if the word and separator styles compare equal; otherwise there
        // are three insertions.
        if (pendingLength > 0 && style == pendingStyle) {
            pendingLength += run.length;
            continue;
        }
        if (pendingLength > 0)
            AppendTo(cursor, pendingStyle, text.substr(pendingStart, pendingLength));
        pendingStart = run.start;
        pendingLength = run.length;
        pendingStyle = style;
    }
    if (pendingLength > 0)
        AppendTo(cursor, pendingStyle, text.substr(pendingStart, pendingLength));
}

void CChatDisplay::PrintWithEmoticons(QTextCursor& cursor, std::string_view text) {
    // With emoticons off or no service, the whole text is printed styled in kFacePlain.
    if (!fShowEmoticons || !fEmoticons) {
        PrintStyled(cursor, text, kFacePlain);
        return;
    }
    std::size_t pendingStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // No emoticon inside the "://" of a link.
        if (text.substr(i, 3) == "://") {
            i += 3;
            continue;
        }
        std::size_t codeLength = 0;
        int entry = 0;
        if (fEmoticons->GetEmoticon(text.data() + i, text.size() - i, &codeLength, &entry) &&
            codeLength > 0) {
            // The text since the last emoticon is flushed before the picture, which keeps
            // everything in order.
            PrintStyled(cursor, text.substr(pendingStart, i - pendingStart), kFacePlain);
            AppendPictureTo(cursor, PictureName(entry), EmoticonPicture(entry));
            // Clamped, so a code length reported past the end of the text never moves i beyond it.
            i += std::min(codeLength, text.size() - i);
            pendingStart = i;
            continue;
        }
        ++i;
    }
    PrintStyled(cursor, text.substr(pendingStart), kFacePlain);
}

// Only called while fEmoticons is set. The map keeps each picture, so the reference returned stays
// valid until SetServices clears the map.
const QImage& CChatDisplay::EmoticonPicture(int entry) {
    auto found = fPictures.find(entry);
    if (found != fPictures.end())
        return found->second;
    QImage picture(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
    // The background is transparent, so pixels the emoticon does not draw show the pane through.
    picture.fill(Qt::transparent);
    {
        // The painter is scoped so that it finishes before the picture is moved into the map.
        QPainter painter(&picture);
        fEmoticons->DrawEmoticon(painter, QRect(0, 0, kPictureSize, kPictureSize), entry);
    }
    return fPictures.emplace(entry, std::move(picture)).first->second;
}

void CChatDisplay::mouseReleaseEvent(QMouseEvent* event) {
    // The base class runs first, so the selection read below already reflects this release.
    CDisplay::mouseReleaseEvent(event);
    std::size_t start = 0;
    std::size_t end = 0;
    GetTextSelection(&start, &end);
    // A plain click on a link opens it; a drag that selects text does not.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && start == end)
        GoToURL();
}
