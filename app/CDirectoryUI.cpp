/*
 * Runs the directory's import and export dialogs on one window and commander. The file choosers
 * give paths in the local file-name encoding. The import dialog's handler is kept across
 * RunImportDialog calls until CloseImportDialog drops it. FetchWithNotice starts a web fetch and
 * polls it while the notice dialog runs, and each error path shows a message dialog until it is
 * answered.
 */
#include "app/CDirectoryUI.h"

#include <QFile>
#include <QFileDialog>

#include "app/CImportDialog.h"
#include "app/CMessageDialog.h"
#include "directory/CWebListFetch.h"
#include "foundation/CRefHolder.h"
#include "framework/CDialogHandler.h"

namespace {

constexpr ResIDT kFetchNoticeID = 147;
constexpr ResIDT kFetchErrorID = 140;

std::string LocalPath(const QString& path) {
    // QFile::encodeName gives the bytes the file system uses for the chosen name, so names that
    // are not ASCII reach the file code as stored.
    return QFile::encodeName(path).toStdString();
}

}  // namespace

CDirectoryUI::CDirectoryUI(QWidget* window, CCommander* commander)
    : fWindow(window), fCommander(commander) {}

CDirectoryUI::~CDirectoryUI() = default;

bool CDirectoryUI::ChooseFileToOpen(std::string* path) {
    const QString chosen =
        QFileDialog::getOpenFileName(fWindow, QFileDialog::tr("Import Reflectors"), QString(),
                                     QFileDialog::tr("Text files (*.txt);;All files (*)"));
    if (chosen.isEmpty())
        return false;
    *path = LocalPath(chosen);
    return true;
}

bool CDirectoryUI::ChooseFileToSave(const std::string& suggestedName, std::string* path) {
    const QString chosen = QFileDialog::getSaveFileName(
        fWindow, QFileDialog::tr("Export Reflectors"), QString::fromStdString(suggestedName));
    if (chosen.isEmpty())
        return false;
    *path = LocalPath(chosen);
    return true;
}

MessageT CDirectoryUI::RunImportDialog(bool* overwrite, std::string* url) {
    // The handler is made on first use and kept, so later runs reuse it until CloseImportDialog.
    if (!fImportHandler)
        fImportHandler = std::make_unique<CDialogHandler>(CImportDialog::kDialogID, fCommander);
    MessageT message = 0;
    // 0 means no answer yet, so the dialog is driven until a button answers.
    while (message == 0)
        message = fImportHandler->DoDialog();
    // The choices are read only when the handler's dialog is a CImportDialog; otherwise both
    // outputs are left as they were.
    if (auto* dialog = dynamic_cast<CImportDialog*>(fImportHandler->GetDialog())) {
        *overwrite = dialog->GetOverwrite();
        *url = dialog->GetURL();
    }
    return message;
}

void CDirectoryUI::CloseImportDialog() {
    fImportHandler.reset();
}

int CDirectoryUI::FetchWithNotice(const std::string& url, std::vector<uint8_t>* body) {
    CDialogHandler notice(kFetchNoticeID, fCommander);
    // Without a CMessageDialog the notice still runs, only without its text and Cancel button.
    if (auto* dialog = dynamic_cast<CMessageDialog*>(notice.GetDialog())) {
        dialog->SetUtf8Message(QFileDialog::tr("Reflector List"),
                               QFileDialog::tr("Fetching %1…").arg(QString::fromStdString(url)));
        dialog->AddCancelButton(QString(), QFileDialog::tr("&Cancel"));
    }
    const auto fetch = CRefHolder<CWebListFetch>::Adopt(new CWebListFetch(url));
    // A fetch that cannot start returns -1 at once, before the notice is ever run.
    if (fetch->Start() != 0)
        return -1;
    for (;;) {
        const MessageT message = notice.DoDialog();
        // Poll answers 1 while the fetch is still running; 0 means done with the body filled, and
        // any other value is turned into -1.
        const int result = fetch->Poll(body);
        if (result != 1)
            return result == 0 ? 0 : -1;
        // Giving up leaves the fetch to end on its own thread.
        if (message == kMessageOK || message == kMessageCancel)
            return -1;
    }
}

MessageT CDirectoryUI::ShowFetchError(const std::string& url) {
    CDialogHandler handler(kFetchErrorID, fCommander);
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog())) {
        dialog->SetUtf8Message(QFileDialog::tr("Reflector List"),
                               QFileDialog::tr("The reflector list at %1 could not be fetched.")
                                   .arg(QString::fromStdString(url)));
        dialog->AddCancelButton(QFileDialog::tr("&Try Again"), QFileDialog::tr("&Cancel"));
    }
    return handler.RunUntilAnswered();
}

void CDirectoryUI::ShowExportError(const std::string& path, const std::string& reason) {
    CDialogHandler handler(CMessageDialog::kNoticeDialogID, fCommander);
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog())) {
        // The path is decoded back from the file-name encoding and the reason is read as local
        // 8-bit text, so both show as the system wrote them.
        dialog->SetUtf8Message(
            QFileDialog::tr("Export Reflectors"),
            QFileDialog::tr("The reflectors could not be written to %1: %2")
                .arg(QFile::decodeName(path.c_str()), QString::fromLocal8Bit(reason.c_str())));
    }
    handler.RunUntilAnswered();
}
