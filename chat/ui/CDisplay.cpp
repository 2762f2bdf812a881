/*
 * Implements the styled-text pane, converting Mac Roman bytes for display on the way in and back
 * on the way out, so that byte offsets match pane positions. The pane's family and size live in
 * the document's default font. FormatOf builds character formats that carry only a differing size,
 * plus face and colour, and ApplyStyle resets the typing format after edits. HandleKeyPress sorts
 * keys: Escape goes up the commander chain, navigation, copy and select-all reach the text engine
 * even when read-only, and editing keys reach it only when editable. Three scope guards at the end
 * restore the selection, the read-only flag and the scroll position after an operation.
 */
#include "chat/ui/CDisplay.h"

#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "chat/ui/ChatText.h"
#include "chat/ui/DisplayText.h"
#include "foundation/MacRoman.h"

namespace {

// Width and height in pixels of every inline picture, whatever the image's own size.
constexpr int kEmoticonSize = 16;

// Measures with a copy of the va_list first, because vsnprintf consumes the list it reads, then
// formats into a buffer one byte larger for the terminator. A format error or empty result (needed
// <= 0) gives an empty string; "%d:%s" with 7 and "ab" gives needed 4, a 5-byte buffer and "7:ab".
std::string FormatText(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    return std::string(buffer.data(), static_cast<std::size_t>(needed));
}

}  // namespace

// The family comes from the document's default font and the size from fSize's initial 12, which is
// written into that font before ApplyStyle sets the typing format.
CDisplay::CDisplay(CCommander* superCommander, QWidget* parent)
    : QTextEdit(parent), CCommander(superCommander), fFamily(document()->defaultFont().family()) {
    setAcceptRichText(false);
    QFont font = document()->defaultFont();
    font.setPointSize(fSize);
    document()->setDefaultFont(font);
    ApplyStyle();
}

QTextCharFormat CDisplay::FormatOf(const TextStyle& style) const {
    QTextCharFormat format;
    // The pane's font and size live in the document's default font, so changing them later
    // reaches text already shown; a run only carries what differs.
    if (style.size > 0 && style.size != fSize)
        format.setFontPointSize(style.size);
    // The face is always written, so a plain run does not inherit bold, italic or underline from
    // the text before it.
    format.setFontWeight((style.face & kFaceBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic((style.face & kFaceItalic) != 0);
    format.setFontUnderline((style.face & kFaceUnderline) != 0);
    format.setForeground(ColourOf(style));
    return format;
}

TextStyle CDisplay::PaneStyle(uint8_t face) const {
    TextStyle style;
    style.face = face;
    style.size = static_cast<int16_t>(fSize);
    // Qt channels run 0–255 and TextStyle channels 16 bits, so ×257 maps 255 to 65535 and 0 to 0.
    style.red = static_cast<uint16_t>(fColour.red() * 257);
    style.green = static_cast<uint16_t>(fColour.green() * 257);
    style.blue = static_cast<uint16_t>(fColour.blue() * 257);
    return style;
}

QTextCursor CDisplay::EndCursor() {
    // A fresh cursor on the document, not the widget's textCursor, so moving it does not disturb
    // the visible selection.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

void CDisplay::AppendTo(QTextCursor& cursor, const TextStyle& style, std::string_view text) {
    cursor.insertText(MacRomanToDisplay(text), FormatOf(style));
}

// The image is stored as a document resource under `name` only the first time, so later calls with
// the same name show the stored picture even if a different one is passed.
void CDisplay::AppendPictureTo(QTextCursor& cursor, const QString& name, const QImage& picture) {
    const QUrl url(name);
    if (document()->resource(QTextDocument::ImageResource, url).isNull())
        document()->addResource(QTextDocument::ImageResource, url, picture);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(kEmoticonSize);
    format.setHeight(kEmoticonSize);
    cursor.insertImage(format);
}

// Formats printf-style, then appends in the pane's style with the given face.
void CDisplay::Append(uint8_t face, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatText(format, arguments);
    va_end(arguments);
    AppendX(PaneStyle(face), text.data(), text.size());
}

void CDisplay::AppendStyled(const TextStyle& style, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatText(format, arguments);
    va_end(arguments);
    AppendX(style, text.data(), text.size());
}

void CDisplay::AppendX(const TextStyle& style, const char* text, std::size_t length) {
    CStMutex lock(fLock);
    // Edits through a cursor of our own pass whatever the read-only flag says.
    QTextCursor cursor = EndCursor();
    AppendTo(cursor, style, std::string_view(text, length));
}

void CDisplay::InsertText(const char* text) {
    InsertText(text, std::strlen(text));
}

// Inserts at the widget's cursor, replacing any selection, in the pane's plain style. Writing the
// cursor back leaves the caret after the new text.
void CDisplay::InsertText(const char* text, std::size_t length) {
    CStMutex lock(fLock);
    QTextCursor cursor = textCursor();
    cursor.insertText(MacRomanToDisplay(std::string_view(text, length)), FormatOf(PaneStyle()));
    setTextCursor(cursor);
}

void CDisplay::InsertEmoticon(const QString& name, const QImage& picture) {
    CStMutex lock(fLock);
    QTextCursor cursor = textCursor();
    AppendPictureTo(cursor, name, picture);
    setTextCursor(cursor);
}

// With isHtml false the text goes in literally, and neither branch applies the pane's style.
void CDisplay::InsertRTF(const QString& text, bool isHtml) {
    CStMutex lock(fLock);
    QTextCursor cursor = textCursor();
    if (isHtml)
        cursor.insertHtml(text);
    else
        cursor.insertText(text);
}

// Only the default font changes, so every run without its own family follows. Unlike SetFontSize,
// this does not call ApplyStyle.
void CDisplay::SetFont(const QString& family) {
    CStMutex lock(fLock);
    fFamily = family;
    QFont font = document()->defaultFont();
    font.setFamily(family);
    document()->setDefaultFont(font);
}

// Non-positive sizes are ignored. Because FormatOf omits a size equal to fSize, runs shown at the
// old size follow the new one, while runs with an explicit other size keep it.
void CDisplay::SetFontSize(int size) {
    if (size <= 0)
        return;
    CStMutex lock(fLock);
    fSize = size;
    QFont font = document()->defaultFont();
    font.setPointSize(size);
    document()->setDefaultFont(font);
    ApplyStyle();
}

void CDisplay::SetFontColor(const QColor& colour) {
    CStMutex lock(fLock);
    fColour = colour;
    ApplyStyle();
}

// Both ends are clamped to the last position before the final separator. With 10 characters,
// characterCount is 11, so an end of 50 becomes 10. Merging changes only the colour.
void CDisplay::SetFontColor(const QColor& colour, std::size_t start, std::size_t end) {
    CStMutex lock(fLock);
    QTextCursor cursor(document());
    const auto last = static_cast<std::size_t>(std::max(0, document()->characterCount() - 1));
    cursor.setPosition(static_cast<int>(std::min(start, last)));
    cursor.setPosition(static_cast<int>(std::min(end, last)), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

// Only the parts flagged in `which` are set, and they are merged into the current format (the
// selection and what is typed next). A size is applied only when positive.
void CDisplay::SetStyle(int which, const TextStyle& style) {
    CStMutex lock(fLock);
    QTextCharFormat format;
    if (which & kStyleFont)
        format.setFontFamilies({fFamily});
    if (which & kStyleFace) {
        format.setFontWeight((style.face & kFaceBold) ? QFont::Bold : QFont::Normal);
        format.setFontItalic((style.face & kFaceItalic) != 0);
        format.setFontUnderline((style.face & kFaceUnderline) != 0);
    }
    if ((which & kStyleSize) && style.size > 0)
        format.setFontPointSize(style.size);
    if (which & kStyleColour)
        format.setForeground(ColourOf(style));
    mergeCurrentCharFormat(format);
}

void CDisplay::ApplyStyle() {
    CStMutex lock(fLock);
    setCurrentCharFormat(FormatOf(PaneStyle()));
}

// Returns false, changing nothing, when read-only. Reapplying the pane style afterwards keeps the
// next typed text from taking the format found at the deletion point.
bool CDisplay::Delete() {
    CStMutex lock(fLock);
    if (isReadOnly())
        return false;
    textCursor().removeSelectedText();
    ApplyStyle();
    return true;
}

bool CDisplay::Cut() {
    CStMutex lock(fLock);
    if (isReadOnly())
        return false;
    QTextEdit::cut();
    ApplyStyle();
    return true;
}

bool CDisplay::Paste() {
    CStMutex lock(fLock);
    if (isReadOnly())
        return false;
    QTextEdit::paste();
    ApplyStyle();
    return true;
}

// Uses its own cursor, so this empties the pane even when it is read-only.
void CDisplay::ClearText() {
    CStMutex lock(fLock);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    ApplyStyle();
}

void CDisplay::SelectAll() {
    selectAll();
}

void CDisplay::SelectEnd() {
    moveCursor(QTextCursor::End);
}

// selectionStart is never past selectionEnd, whichever way the user dragged.
void CDisplay::GetTextSelection(std::size_t* start, std::size_t* end) const {
    const QTextCursor cursor = textCursor();
    *start = static_cast<std::size_t>(cursor.selectionStart());
    *end = static_cast<std::size_t>(cursor.selectionEnd());
}

// Both offsets are clamped to the text length. The anchor stays at `start`, so an `end` below it
// makes a backward selection.
void CDisplay::SetTextSelection(std::size_t start, std::size_t end) {
    const std::size_t length = GetTextLength();
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(std::min(start, length)));
    cursor.setPosition(static_cast<int>(std::min(end, length)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

std::size_t CDisplay::GetTextLength() const {
    // The document counts one paragraph separator past the end.
    return static_cast<std::size_t>(std::max(0, document()->characterCount() - 1));
}

std::string CDisplay::GetTextHandle() const {
    return GetTextHandle(0);
}

std::string CDisplay::GetTextHandle(std::size_t from) const {
    CStMutex lock(fLock);
    return DocumentToMacRoman(*document(), from);
}

// Empty text or start > end ends the scan at once. `end` is clamped to the last byte: text of 16
// bytes with end 40 scans to 15. When FindLinkAt rejects the "://", the scan resumes at p + 1 so
// that same match is not found again. Otherwise the colouring is clipped to [start, end + 1),
// shifted by textOffset, and the scan continues at the link's end.
std::size_t CDisplay::HiliteURL(std::string_view text, std::size_t start, std::size_t end,
                                const QColor& colour, std::size_t textOffset) {
    if (text.empty() || start > end)
        return end + 1;
    end = std::min(end, text.size() - 1);
    const std::size_t p = text.find("://", start);
    // The address needs at least one byte within the range.
    if (p == std::string_view::npos || p + 3 > end)
        return end + 1;
    const auto link = FindLinkAt(text.substr(0, end + 1), p);
    if (!link)
        return p + 1;
    const std::size_t linkStart = std::max(link->start, start);
    const std::size_t linkEnd = std::min(link->end, end + 1);
    SetFontColor(colour, textOffset + linkStart, textOffset + linkEnd);
    return link->end;
}

// Fails when no link surrounds the selection start, or when a range selection runs past the link's
// end. The link's bytes are converted to UTF-8 and must pass IsOpenableLink, and an opener must be
// set.
bool CDisplay::GoToURL() {
    std::size_t start = 0;
    std::size_t end = 0;
    GetTextSelection(&start, &end);
    const std::string text = GetTextHandle();
    const auto link = FindLinkAround(text, start);
    if (!link || (end > start && end > link->end))
        return false;
    const std::string url =
        MacRomanToUtf8(std::string_view(text).substr(link->start, link->end - link->start));
    if (!IsOpenableLink(url) || !fLinkOpener)
        return false;
    fLinkOpener(url);
    return true;
}

// Also true when nothing scrolls, since the value and the maximum are then both 0.
bool CDisplay::InsertionVisible() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

bool CDisplay::IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// Order matters: Escape goes to the super commander and yields false if there is none. Shift-Alt
// printable characters are typed before shortcuts can take them. Once navigation, copy and
// select-all have passed, a read-only pane swallows every other key. Cut and Paste go through the
// virtual methods, so subclasses can refuse them.
bool CDisplay::HandleKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CKeyPress press{event->key(), static_cast<uint32_t>(event->modifiers()),
                        event->text().toStdString()};
        return GetSuperCommander() && GetSuperCommander()->HandleKeyPress(press);
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ShiftModifier) && (mods & Qt::AltModifier) && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
        // Shift-Alt types the character itself, whatever a shortcut would make of it.
        if (isReadOnly())
            return true;
        textCursor().insertText(event->text(), FormatOf(PaneStyle()));
        return true;
    }
    if (IsNavigationKey(event->key())) {
        EngineKeyPress(event);
        return true;
    }
    // Copying and selecting change nothing, so the read-only display allows them too.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        EngineKeyPress(event);
        return true;
    }
    if (isReadOnly())
        return true;
    if (event->matches(QKeySequence::Cut))
        return Cut(), true;
    if (event->matches(QKeySequence::Paste))
        return Paste(), true;
    EngineKeyPress(event);
    return true;
}

// The lock is held across the whole handling, including any insertion the engine makes.
void CDisplay::keyPressEvent(QKeyEvent* event) {
    CStMutex lock(fLock);
    HandleKeyPress(event);
}

// Only text is accepted, so drops and pastes of anything else are refused.
bool CDisplay::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void CDisplay::insertFromMimeData(const QMimeData* source) {
    // Pasted text arrives plain, in the pane's style, and only as Mac Roman can hold it.
    if (!source->hasText())
        return;
    // The text goes through Mac Roman and CleanChatText before being converted back for display.
    const std::string bytes = QStringToMacRomanPositions(source->text());
    const std::string clean = CleanChatText(bytes.data(), bytes.size());
    textCursor().insertText(MacRomanToDisplay(clean), FormatOf(PaneStyle()));
}

// Captures the selection when the guard is made; the destructor puts it back.
CStSaveSelection::CStSaveSelection(CDisplay& display, bool always)
    : fDisplay(display), fAlways(always) {
    fDisplay.GetTextSelection(&fStart, &fEnd);
}

CStSaveSelection::~CStSaveSelection() {
    if (fAlways || fStart != fEnd)
        fDisplay.SetTextSelection(fStart, fEnd);
}

// Only a pane that was read-only at the start is made editable and then restored, so an editable
// pane stays editable.
CStResetReadonly::CStResetReadonly(CDisplay& display)
    : fDisplay(display), fWasReadOnly(display.GetReadOnlyFlag()) {
    if (fWasReadOnly)
        fDisplay.SetReadOnlyFlag(false);
}

CStResetReadonly::~CStResetReadonly() {
    if (fWasReadOnly)
        fDisplay.SetReadOnlyFlag(true);
}

CStSaveScroll::CStSaveScroll(CDisplay& display)
    : fDisplay(display),
      fFollow(display.InsertionVisible()),
      fScroll(display.verticalScrollBar()->value()) {}

// When the end was in view, this jumps to the new maximum so the view follows the added text;
// otherwise it returns to the saved value.
CStSaveScroll::~CStSaveScroll() {
    QScrollBar* bar = fDisplay.verticalScrollBar();
    bar->setValue(fFollow ? bar->maximum() : fScroll);
}
