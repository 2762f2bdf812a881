#include "chat/dialogs/ChatLogViewer.h"

#include <QFileDialog>
#include <QObject>

#include "app/desktop/Desktop.h"
#include "app/prefs/CPrefWind.h"
#include "chat/core/CChatLog.h"

namespace {

ChatLogChooser& ChooserSlot() {
    static ChatLogChooser chooser;
    return chooser;
}

ChatLogOpener& OpenerSlot() {
    static ChatLogOpener opener;
    return opener;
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

void SetChatLogOpener(ChatLogOpener opener) {
    OpenerSlot() = std::move(opener);
}

void ViewChatLog(QWidget* parent) {
    const std::string folder = CChatLog::LogFolder();
    const std::string chosen =
        ChooserSlot() ? ChooserSlot()(parent, folder) : ChooseLogFile(parent, folder);
    if (chosen.empty())
        return;
    const char* viewer = CPrefWind::GetLogViewer();
    if (OpenerSlot())
        OpenerSlot()(viewer, chosen.c_str());
    else
        open_app_fs(viewer, chosen.c_str());
}
