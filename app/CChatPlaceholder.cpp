/*
 * Shows passing chat as lines of plain text in a read-only box. Both the sent and the received
 * path of the chat sink go through Append, which converts the MacRoman sender and text into one
 * line and marks it private when a recipient is named.
 */
#include "app/CChatPlaceholder.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

CChatPlaceholder::CChatPlaceholder(CCommander* superCommander)
    : CWindow(superCommander), fDisplay(new QPlainTextEdit) {
    setWindowTitle(tr("Chat"));
    SetHideOnClose(true);
    fDisplay->setReadOnly(true);
    SetPaneID(fDisplay, FourCC("DISP"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fDisplay);
    resize(480, 240);
}

void CChatPlaceholder::Append(std::string_view sender, bool isPrivate, std::string_view text) {
    QString line = MacRomanToQString(sender);
    // A recipient only adds the private mark, whatever its name: sender "Ann" with text "hi" and a
    // recipient gives "Ann (private): hi", without one "Ann: hi".
    line += isPrivate ? QStringLiteral(" (private): ") : QStringLiteral(": ");
    line += MacRomanToQString(text);
    fDisplay->appendPlainText(line);
}

void CChatPlaceholder::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                                std::string_view text) {
    Append(sender, recipient.has_value(), text);
}

void CChatPlaceholder::ChatReceived(std::string_view sender,
                                    std::optional<std::string_view> recipient,
                                    std::string_view text) {
    Append(sender, recipient.has_value(), text);
}
