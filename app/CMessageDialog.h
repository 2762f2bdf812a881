#pragma once

#include <QTimer>
#include <string_view>

#include "framework/CDialogBox.h"
#include "framework/FourCharCode.h"

class QLabel;

// An alert (so a screen reader announces it with its text) that shows one text in its pane 'TEXT'
// (as plain text: it may come from the network) with an OK button. Dialog 158 is the notice the
// main window waits on; dialog 129 shows a reflector's message and, when given a time-out,
// dismisses itself with 'DSMS'.
class CMessageDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kTimedDialogID = 129;
    static constexpr ResIDT kNoticeDialogID = 158;
    static constexpr MessageT kMsgDismiss = static_cast<MessageT>(FourCC("DSMS"));

    explicit CMessageDialog(CCommander* superCommander);

    // The title and the text, both Mac Roman bytes.
    void SetMessage(std::string_view title, std::string_view text);
    void SetUtf8Message(const QString& title, const QString& text);
    // Adds a Cancel button (901) beside OK, which then reads `okText`
    // (an empty text removes it).
    void AddCancelButton(const QString& okText, const QString& cancelText);
    // Broadcasts 'DSMS' after `seconds` (none when 0 or less).
    void DismissAfter(int seconds);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* fText;
    class QDialogButtonBox* fButtons;
    QTimer fDismissTimer;
};
