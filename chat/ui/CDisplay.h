#pragma once

#include <QColor>
#include <QTextEdit>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "chat/core/TextStyle.h"
#include "foundation/CMutex.h"
#include "framework/CCommander.h"

class QImage;
class QTextCharFormat;
class QTextCursor;

// The styled-text pane of the chat display, the chat input, the translation window and the
// credits. Texts come and go as Mac Roman bytes; offsets are positions in the pane, where a
// line break and an inline picture each count one. Text from the network is always inserted
// as plain text, never interpreted as markup.
class CDisplay : public QTextEdit, public CCommander {
    Q_OBJECT

public:
    // Opens a link the user clicked; only http, https and mailto links ever reach it.
    using LinkOpener = std::function<void(const std::string& url)>;

    explicit CDisplay(CCommander* superCommander, QWidget* parent = nullptr);

    CMutex& GetLock() { return fLock; }

    // Appending at the end, in the pane's font and size; the selection is kept.
    void Append(uint8_t face, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AppendStyled(const TextStyle& style, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void AppendX(const TextStyle& style, const char* text, std::size_t length);

    // Inserting at the selection.
    void InsertText(const char* text);
    void InsertText(const char* text, std::size_t length);
    // A 16×16 picture inline; `name` identifies the picture, so one copy serves every use.
    void InsertEmoticon(const QString& name, const QImage& picture);
    // Credits text: Qt has no reader for rich-text files, so this takes HTML (or plain text).
    void InsertRTF(const QString& text, bool isHtml);

    // The pane's own font, size and colour, also applied at the end of the text.
    void SetFont(const QString& family);
    void SetFontSize(int size);
    void SetFontColor(const QColor& colour);
    void SetFontColor(const QColor& colour, std::size_t start, std::size_t end);
    QString GetFont() const { return fFamily; }
    int GetFontSize() const { return fSize; }
    QColor GetFontColor() const { return fColour; }

    enum : int { kStyleFont = 1, kStyleFace = 2, kStyleSize = 4, kStyleColour = 8, kStyleAll = 15 };
    // Applies the chosen parts of `style` to the selection.
    void SetStyle(int which, const TextStyle& style);
    // The pane's font, plain face, size and colour on the selection (and for what is typed).
    void ApplyStyle();
    // The pane's style with another face, in black.
    TextStyle PaneStyle(uint8_t face = kFacePlain) const;

    // Editing; true when done. Subclasses refuse some of them.
    virtual bool Delete();
    virtual bool Cut();
    virtual bool Paste();
    void ClearText();
    void SelectAll();
    void SelectEnd();

    void GetTextSelection(std::size_t* start, std::size_t* end) const;
    void SetTextSelection(std::size_t start, std::size_t end);
    std::size_t GetTextLength() const;
    // The text as Mac Roman bytes, a carriage return per line break and 0xFE per picture,
    // so offsets equal the pane's.
    std::string GetTextHandle() const;
    // The same from pane offset `from` to the end.
    std::string GetTextHandle(std::size_t from) const;

    void SetReadOnlyFlag(bool readOnly) { setReadOnly(readOnly); }
    bool GetReadOnlyFlag() const { return isReadOnly(); }

    // Colours the first link whose "://" lies in text[start..end] (end is the last byte to
    // scan); returns where to continue, or end + 1 when there is none.
    // `textOffset` is the pane offset of text[0] when the text is only a tail of the pane's.
    std::size_t HiliteURL(std::string_view text, std::size_t start, std::size_t end,
                          const QColor& colour, std::size_t textOffset = 0);
    // Opens the link around the selection, if it is one that may be opened.
    bool GoToURL();
    void SetLinkOpener(LinkOpener opener) { fLinkOpener = std::move(opener); }

    // True when the end of the text is in view.
    bool InsertionVisible() const;

    // Key handling of the pane; true when the key was used. Keys that come down the
    // command chain keep the commander's handling.
    using CCommander::HandleKeyPress;
    virtual bool HandleKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

    QTextCharFormat FormatOf(const TextStyle& style) const;
    // A cursor at the end that leaves the user's selection alone.
    QTextCursor EndCursor();
    void AppendTo(QTextCursor& cursor, const TextStyle& style, std::string_view text);
    void AppendPictureTo(QTextCursor& cursor, const QString& name, const QImage& picture);
    // Passes the key to the text engine.
    void EngineKeyPress(QKeyEvent* event) { QTextEdit::keyPressEvent(event); }
    static bool IsNavigationKey(int key);

private:
    mutable CMutex fLock;
    QString fFamily;
    int fSize = 12;
    QColor fColour = Qt::black;
    LinkOpener fLinkOpener;
};

// Keeps the selection for a scope: restored at the end when `always` or when it was a range
// (a bare caret stays where the operation left it).
class CStSaveSelection {
public:
    CStSaveSelection(CDisplay& display, bool always);
    ~CStSaveSelection();
    CStSaveSelection(const CStSaveSelection&) = delete;
    CStSaveSelection& operator=(const CStSaveSelection&) = delete;

private:
    CDisplay& fDisplay;
    bool fAlways;
    std::size_t fStart = 0;
    std::size_t fEnd = 0;
};

// Lifts the read-only flag for a scope.
class CStResetReadonly {
public:
    explicit CStResetReadonly(CDisplay& display);
    ~CStResetReadonly();
    CStResetReadonly(const CStResetReadonly&) = delete;
    CStResetReadonly& operator=(const CStResetReadonly&) = delete;

private:
    CDisplay& fDisplay;
    bool fWasReadOnly;
};

// Keeps the view still while text is added, unless the end was in view: then it follows.
class CStSaveScroll {
public:
    explicit CStSaveScroll(CDisplay& display);
    ~CStSaveScroll();
    CStSaveScroll(const CStSaveScroll&) = delete;
    CStSaveScroll& operator=(const CStSaveScroll&) = delete;

private:
    CDisplay& fDisplay;
    bool fFollow;
    int fScroll = 0;
};
