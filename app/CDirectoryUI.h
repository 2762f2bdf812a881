#pragma once

#include <memory>

#include "directory/IReflectListUI.h"

class CCommander;
class CDialogHandler;
class QWidget;

// The directory's import and export dialogs on the program's windows: file choosers, the
// import dialog (139), the notice while a web list is fetched (147) with Cancel, the fetch
// error (140, try again or not) and a failed export (158).
class CDirectoryUI : public IReflectListUI {
public:
    CDirectoryUI(QWidget* window, CCommander* commander);
    ~CDirectoryUI() override;

    bool ChooseFileToOpen(std::string* path) override;
    bool ChooseFileToSave(const std::string& suggestedName, std::string* path) override;
    MessageT RunImportDialog(bool* overwrite, std::string* url) override;
    void CloseImportDialog() override;
    int FetchWithNotice(const std::string& url, std::vector<uint8_t>* body) override;
    MessageT ShowFetchError(const std::string& url) override;
    void ShowExportError(const std::string& path, const std::string& reason) override;

private:
    QWidget* fWindow;
    CCommander* fCommander;
    std::unique_ptr<CDialogHandler> fImportHandler;
};
