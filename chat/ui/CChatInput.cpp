/*
 * The chat input pane turns key presses into sends, name completions and edits, and marks
 * misspellings after every edit. It keeps an optional "name>>" addressee prefix that Backspace,
 * Delete, Cut and Paste may not touch. fAddressee is set by completion and cleared with the text,
 * and PrefixLength, EditTouchesPrefix, DoBackspace and SendMessage all derive from it. A line goes
 * out through fHost, either directly or through a one-worker CTranslatorPool whose results
 * CheckTranslateQueue sends later. The typing state is set on keys and cleared after a send, or by
 * DoSpendTime after ten idle seconds.
 */
#include "chat/ui/CChatInput.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <algorithm>

#include "chat/core/ChatServices.h"
#include "chat/translate/CTranslatorPool.h"
#include "chat/ui/CMisGeekDialog.h"
#include "chat/ui/CTypingState.h"
#include "chat/ui/TranslateText.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/MacRomanText.h"

namespace {

constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr std::string_view kAddresseeMark = ">>";
constexpr std::size_t kMaxNameLength = 255;
// Ten seconds without a key ends the typing state.
constexpr int64_t kTypingTimeoutMicros = 10'000'000;
constexpr double kTypingCheckSeconds = 1.0;

// Named keys map to fixed codes. Any other key yields the first Mac Roman byte of its text, or 0
// when it has no text or no Mac Roman form.
uint8_t KeyCode(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
            return kKeyReturn;
        case Qt::Key_Enter:
            return kKeyEnter;
        case Qt::Key_Backspace:
            return kKeyBackspace;
        case Qt::Key_Tab:
            return kKeyTab;
        case Qt::Key_Escape:
            return kKeyEscape;
        default:
            break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    const std::string bytes = QStringToMacRoman(text.left(1));
    return bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
}

QAction* RunMenu(QMenu& menu, const QPoint& globalPosition) {
    return menu.exec(globalPosition);
}

}  // namespace

CChatInput::CChatInput(CCommander* superCommander, CTypingState& typing, QWidget* parent)
    : CDisplay(superCommander, parent), fTyping(typing), fMenuRunner(RunMenu) {
    setTabChangesFocus(false);
    setAcceptDrops(false);
    DoStartRepeating(kTypingCheckSeconds);
}

CChatInput::~CChatInput() {
    DoStopRepeating();
    // Waits for the worker; a child still translating is killed and reaped.
    if (fTranslatorPool)
        fTranslatorPool->Stop();
}

void CChatInput::SetTranslator(ITranslator* translator, TranslateLanguages languages) {
    // The old pool is destroyed, and so stopped, before a new one exists.
    fTranslatorPool.reset();
    fTranslateLanguages = std::move(languages);
    // One worker means lines are translated and sent in the order they were typed. The wake call
    // prompts the main loop as soon as a result is ready.
    if (translator)
        fTranslatorPool =
            std::make_unique<CTranslatorPool>(*translator, 1, [] { CRepeaterLoop::Main().Wake(); });
}

void CChatInput::StartTranslate(bool on) {
    if (!fTranslatorPool)
        return;
    if (on)
        fTranslatorPool->Start();
    else
        fTranslatorPool->Stop();
}

bool CChatInput::Translating() const {
    return fTranslatorPool && fTranslatorPool->IsBusy();
}

// Sends every finished translation and returns the notices to show. Each notice text appears only
// the first time, since fNoticesShown keeps them for the input's lifetime.
std::vector<std::string> CChatInput::CheckTranslateQueue() {
    std::vector<std::string> notices;
    if (!fTranslatorPool)
        return notices;
    for (const translate_request_t& result : fTranslatorPool->TakeFinished()) {
        const std::string notice = TranslateNotice(result);
        if (!notice.empty() &&
            std::find(fNoticesShown.begin(), fNoticesShown.end(), notice) == fNoticesShown.end()) {
            fNoticesShown.push_back(notice);
            notices.push_back(notice);
        }
        // Sent whatever the outcome, because translated holds the original text when translation
        // failed.
        SendTranslated(result.target, result.translated);
    }
    return notices;
}

void CChatInput::SendTranslated(const std::optional<std::string>& target, const std::string& text) {
    // Nothing goes out without a host or with empty text.
    if (!fHost || text.empty())
        return;
    if (!target) {
        fHost->SendChat(std::nullopt, text);
        return;
    }
    if (fHost->KnowsParticipant(*target)) {
        fHost->SendChat(std::string_view(*target), text);
        return;
    }
    // The addressee left while the line was translated. While the input still names an
    // addressee the user is asked, as when typing to a stranger, and may send it to everyone;
    // otherwise the private line stays private: the host drops it, as it does untranslated.
    if (!fAddressee.empty()) {
        if (WarnMisGeek(*target))
            fHost->SendChat(std::nullopt, text);
        return;
    }
    fHost->SendChat(std::string_view(*target), text);
}

void CChatInput::SetSpellingOn(bool on) {
    fSpellingOn = on;
    SpellCheck();
}

void CChatInput::SetDialogSource(const CWindowRegistry* registry, CRepeaterLoop* repeaters) {
    fDialogRegistry = registry;
    fDialogRepeaters = repeaters;
}

void CChatInput::SetTyping(std::optional<std::string> client, bool on) {
    fTyping.SetTyping(std::move(client), on);
}

bool CChatInput::IAmTyping(std::string_view client) const {
    return fTyping.IAmTyping(client);
}

void CChatInput::RecordKey(uint8_t key) {
    fLastKey = key;
    fLastKeyMicros = NowMicros();
}

// With addressee "al" this is 4 ("al" plus ">>"); without an addressee it is 0.
std::size_t CChatInput::PrefixLength() const {
    return fAddressee.empty() ? 0 : fAddressee.size() + kAddresseeMark.size();
}

bool CChatInput::EditTouchesPrefix() const {
    if (fAddressee.empty())
        return false;
    std::size_t start = 0;
    std::size_t end = 0;
    GetTextSelection(&start, &end);
    // With addressee "al", a selection starting at 3 or earlier touches the prefix and one
    // starting at 4 does not.
    return start <= fAddressee.size() + 1;
}

bool CChatInput::HandleKeyPress(QKeyEvent* event) {
    // Tab is no trap: it completes a name only when one matches, and otherwise (or with
    // Ctrl, or backwards) moves on like in any other field.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    // Going backwards, or Tab with Ctrl, moves the focus without attempting completion.
    if (tab && (!forward || (event->modifiers() & Qt::ControlModifier))) {
        QWidget::focusNextPrevChild(forward);
        return true;
    }
    const uint8_t key = KeyCode(event);
    // With no addressee, every key marks typing to the window's current chat target; with one, the
    // typing target was already set when the prefix was completed.
    if (fAddressee.empty())
        SetTyping(fHost ? fHost->ChatTarget() : std::nullopt, true);

    switch (key) {
        case kKeyReturn:
        case kKeyEnter:
            // Send, then clear: the prefix and the marks go with the text, and the end of the
            // switch drops the typing state.
            SendMessage();
            ClearInputText();
            break;
        case kKeyBackspace:
            // A refused backspace is swallowed and the text is left as it is.
            if (!DoBackspace()) {
                SpellCheck();
                RecordKey(key);
                return true;
            }
            CDisplay::HandleKeyPress(event);
            SpellCheck();
            RecordKey(key);
            return true;
        case kKeyTab:
            if (!DoNameCompletion()) {
                // When no name matches, Tab leaves the field like any other Tab.
                QWidget::focusNextPrevChild(true);
                return true;
            }
            SpellCheck();
            RecordKey(key);
            return true;
        case kKeyEscape:
            // The first Escape clears the input; a second Escape in a row goes to the base class.
            if (fLastKey == kKeyEscape)
                CDisplay::HandleKeyPress(event);
            else
                ClearInputText();
            break;
        default:
            // Forward delete guards the prefix like the Clear command.
            if (event->key() == Qt::Key_Delete && EditTouchesPrefix()) {
                SpellCheck();
                RecordKey(key);
                return true;
            }
            CDisplay::HandleKeyPress(event);
            SpellCheck();
            RecordKey(key);
            return true;
    }
    SetTyping(std::nullopt, false);
    RecordKey(key);
    return true;
}

// Returns true when Backspace may run. With addressee "al", a caret at 5 may delete, but a caret
// at 4 (right after "al>>") would eat the mark and may not. A selection must start at 4 or later,
// which matches EditTouchesPrefix.
bool CChatInput::DoBackspace() {
    if (fAddressee.empty())
        return true;
    std::size_t start = 0;
    std::size_t end = 0;
    GetTextSelection(&start, &end);
    const std::size_t n = fAddressee.size();
    if (start == end)
        return start > n + 2;
    return start > n + 1;
}

bool CChatInput::Delete() {
    // Short circuit: the base edit does not run at all when the prefix is touched.
    const bool done = !EditTouchesPrefix() && CDisplay::Delete();
    SpellCheck();
    return done;
}

bool CChatInput::Cut() {
    const bool done = !EditTouchesPrefix() && CDisplay::Cut();
    SpellCheck();
    return done;
}

bool CChatInput::Paste() {
    const bool done = !EditTouchesPrefix() && CDisplay::Paste();
    SpellCheck();
    // Resets the last key, so an Escape after a paste clears the text instead of counting as a
    // second Escape.
    fLastKey = 0;
    return done;
}

void CChatInput::ClearInputText() {
    ClearText();
    fAddressee.clear();
    fMisspelled.clear();
    // Clears the drawn marks too, since fMisspelled is now empty.
    MarkMisspelled();
}

bool CChatInput::DoNameCompletion() {
    if (!fHost)
        return false;
    const std::string text = GetTextHandle();
    std::size_t start = 0;
    std::size_t end = 0;
    GetTextSelection(&start, &end);
    // Only a partial name that ends the text, with the caret after it, is completed.
    if (start != end || end != text.size())
        return false;
    // The partial word runs from after the last space to the end, so "hi al" gives wordStart 3 and
    // "al". A trailing space leaves nothing to complete.
    const std::size_t space = text.rfind(' ');
    const std::size_t wordStart = space == std::string::npos ? 0 : space + 1;
    if (wordStart >= text.size())
        return false;
    const auto name = fHost->CompleteName(std::string_view(text).substr(wordStart));
    // Names longer than kMaxNameLength are refused.
    if (!name || name->empty() || name->size() > kMaxNameLength)
        return false;
    std::string completion = *name;
    // Only a name that opens the text becomes the addressee and gets the ">>" mark; a name in
    // mid-text is simply completed.
    if (wordStart == 0) {
        SetTyping(*name, true);
        fAddressee = *name;
        completion += kAddresseeMark;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(wordStart));
    // Selects from the partial word to the end, so InsertText replaces it.
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    InsertText(completion.data(), completion.size());
    ApplyStyle();
    return true;
}

void CChatInput::SendMessage() {
    std::string text = GetTextHandle();
    if (text.empty())
        return;
    std::optional<std::string> target = fHost ? fHost->ChatTarget() : std::nullopt;
    const std::size_t prefix = PrefixLength();
    // An addressee counts only while its prefix still opens the text (undo can take it away).
    const bool hasPrefix =
        prefix > 0 && text.size() >= prefix &&
        text.compare(0, fAddressee.size(), fAddressee) == 0 &&
        text.compare(fAddressee.size(), kAddresseeMark.size(), kAddresseeMark) == 0;
    // A known addressee becomes the target and the prefix is cut from the text. For an unknown one
    // the user is asked; on OK the line goes on with its prefix still in it and the window's own
    // target.
    if (hasPrefix) {
        if (fHost && fHost->KnowsParticipant(fAddressee)) {
            target = fAddressee;
            text.erase(0, prefix);
        } else if (!WarnMisGeek(fAddressee)) {
            return;
        }
    }
    if (!fHost || text.empty())
        return;
    int source = 0;
    int destination = 0;
    // Translation happens only when the languages differ and a session is up; otherwise the line
    // goes straight out.
    if (fTranslatorPool && fTranslateLanguages && fTranslateLanguages(&source, &destination) &&
        source != destination && fHost->HasSession()) {
        // TRIN may have been ticked since the window's last pass.
        fTranslatorPool->Start();
        translate_request_t request;
        request.source = source;
        request.destination = destination;
        request.target = target;
        request.text = std::move(text);
        // The translated line is sent later by CheckTranslateQueue.
        fTranslatorPool->Add(std::move(request));
        return;
    }
    if (target)
        fHost->SendChat(std::string_view(*target), text);
    else
        fHost->SendChat(std::nullopt, text);
}

bool CChatInput::WarnMisGeek(const std::string& name) {
    // Without a dialog source, the program's resource registry and main loop are used.
    const CWindowRegistry& registry =
        fDialogRegistry ? *fDialogRegistry : CWindowRegistry::Resources();
    CRepeaterLoop& repeaters = fDialogRepeaters ? *fDialogRepeaters : CRepeaterLoop::Main();
    CDialogHandler handler(CMisGeekDialog::kDialogID, this, registry, repeaters);
    if (auto* dialog = dynamic_cast<CMisGeekDialog*>(handler.GetDialog()))
        dialog->SetUserName(MacRomanToQString(name));
    // Returns true only when the user chose OK.
    return handler.RunUntilAnswered() == kMessageOK;
}

void CChatInput::SpellCheck() {
    fMisspelled.clear();
    const std::string text = GetTextHandle();
    if (!text.empty() && fSpellingOn && fSpelling) {
        // Checking starts after the addressee prefix, which is never marked.
        std::size_t offset = std::min(PrefixLength(), text.size());
        while (offset < text.size()) {
            std::size_t found = 0;
            std::size_t length = 0;
            // Each call sees only the rest of the text from offset, so found is relative to it.
            // For "al>>teh cat" with prefix 4, the first call sees "teh cat" and returns found 0,
            // length 3, which marks 4 to 7; the next call starts at 7. A failure or a zero length
            // ends the scan.
            if (fSpelling->Check(std::string_view(text).substr(offset), &found, &length) != 0 ||
                length == 0)
                break;
            const std::size_t start = std::min(offset + found, text.size());
            const std::size_t end = std::min(start + length, text.size());
            // Results past the end of the text are clamped, and an empty range stops the loop
            // rather than repeating the same offset.
            if (end <= start)
                break;
            fMisspelled.emplace_back(start, end);
            offset = end;
        }
    }
    MarkMisspelled();
}

void CChatInput::MarkMisspelled() {
    // Marks are drawn over the text, not written into it, so they never reach the undo
    // history or the text that is sent.
    QList<QTextEdit::ExtraSelection> marks;
    for (const auto& [start, end] : fMisspelled) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(static_cast<int>(start));
        mark.cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        // Misspelt words are drawn in red.
        mark.format.setForeground(QColor(255, 0, 0));
        marks.append(mark);
    }
    setExtraSelections(marks);
}

bool CChatInput::DoSpellMenu(const QPoint& globalPosition) {
    if (!fSpelling)
        return false;
    // The word the menu is about is the current selection, set by SpellMenuAt.
    const std::string word = QStringToMacRoman(textCursor().selectedText());
    if (word.empty())
        return false;
    QMenu menu(this);
    menu.setObjectName(QString::number(kSpellMenuID));
    QAction* ignore = menu.addAction(tr("Ignore"));
    menu.addSeparator();
    for (const std::string& guess : fSpelling->Guesses(word)) {
        QAction* action = menu.addAction(MacRomanToQString(guess));
        // The raw Mac Roman bytes are stored on the action, so the inserted text is exactly the
        // guess and does not go through a QString.
        action->setData(QByteArray::fromStdString(guess));
    }
    QAction* chosen = fMenuRunner(menu, globalPosition);
    if (!chosen)
        return false;
    if (chosen == ignore) {
        fSpelling->Ignore(word);
        return true;
    }
    // The chosen guess replaces the selected word.
    const QByteArray guess = chosen->data().toByteArray();
    InsertText(guess.constData(), static_cast<std::size_t>(guess.size()));
    return true;
}

bool CChatInput::SpellMenuAt(const QPoint& position, const QPoint& globalPosition) {
    if (!fSpellingOn || !fSpelling)
        return false;
    // Rechecked first, so the ranges match the text at the time of the click.
    SpellCheck();
    const auto clicked = static_cast<std::size_t>(cursorForPosition(position).position());
    std::size_t oldStart = 0;
    std::size_t oldEnd = 0;
    GetTextSelection(&oldStart, &oldEnd);
    // A copy is used because the menu may change the text, and fMisspelled is then rebuilt.
    const auto ranges = fMisspelled;
    for (const auto& [start, end] : ranges) {
        // end counts as inside here, so a click just after a word still opens its menu.
        if (clicked < start || clicked > end)
            continue;
        SetTextSelection(start, end);
        // Closing the menu without a choice restores the previous selection.
        if (!DoSpellMenu(globalPosition))
            SetTextSelection(oldStart, oldEnd);
        SpellCheck();
        return true;
    }
    return false;
}

void CChatInput::mousePressEvent(QMouseEvent* event) {
    // A Ctrl-click on a misspelt word opens the spelling menu; any other click goes to the base
    // class.
    const bool controlClick =
        event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    if (controlClick && SpellMenuAt(event->position().toPoint(), event->globalPosition().toPoint()))
        return;
    CDisplay::mousePressEvent(event);
}

void CChatInput::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click prefers the spelling menu and falls back to the edit menu.
    if (SpellMenuAt(event->pos(), event->globalPos()))
        return;
    ShowEditMenu(event->globalPos());
}

void CChatInput::ShowEditMenu(const QPoint& globalPosition) {
    // Our own menu, so Cut and Paste go through the prefix guard.
    QMenu menu(this);
    QAction* cut = menu.addAction(tr("Cut"));
    QAction* copyAction = menu.addAction(tr("Copy"));
    QAction* paste = menu.addAction(tr("Paste"));
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"));
    QAction* chosen = fMenuRunner(menu, globalPosition);
    if (chosen == cut)
        Cut();
    else if (chosen == copyAction)
        copy();
    else if (chosen == paste)
        Paste();
    else if (chosen == all)
        SelectAll();
}

void CChatInput::DoSpendTime() {
    // There is nothing to time out while an addressee is set or while the user is not typing.
    if (!fAddressee.empty() || !fTyping.IsTyping())
        return;
    const bool idle = NowMicros() - fLastKeyMicros > kTypingTimeoutMicros;
    // Typing to everyone with an emptied input also ends the typing state at once.
    const bool emptyToEveryone = !fTyping.GetClient() && GetTextLength() == 0;
    if (idle || emptyToEveryone)
        SetTyping(std::nullopt, false);
}
