/*
 * Lets the user pick a chat log file and hands its path to a caller-supplied opener. A replaceable
 * chooser is used when one is set. Otherwise a standard open-file dialog starts in the log folder.
 */
#include "chat/dialogs/ChatLogViewer.h"

#include <QFileDialog>
#include <QObject>

#include "chat/core/CChatLog.h"

namespace {

ChatLogChooser& ChooserSlot() {
    // An empty function here means the real file dialog is used.
    static ChatLogChooser chooser;
    return chooser;
}

std::string ChooseLogFile(QWidget* parent, const std::string& folder) {
    const QString chosen = QFileDialog::getOpenFileName(parent, QObject::tr("View Chat Log"),
                                                        QString::fromStdString(folder));
    return chosen.toStdString();
}

}  // namespace

void SetChatLogChooser(ChatLogChooser chooser) {
    ChooserSlot() = std::move(chooser);
}

void ViewChatLog(const std::string& viewer, const ChatLogOpener& opener, QWidget* parent) {
    const std::string folder = CChatLog::LogFolder();
    const std::string chosen =
        ChooserSlot() ? ChooserSlot()(parent, folder) : ChooseLogFile(parent, folder);
    // An empty path means the user cancelled, so nothing is opened.
    if (chosen.empty())
        return;
    // Without an opener the chosen path is dropped; the opener's result is ignored.
    if (opener)
        opener(viewer.c_str(), chosen.c_str());
}
