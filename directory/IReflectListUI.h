#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FourCharCode.h"
#include "framework/FrameworkTypes.h"

// The import dialog's buttons.
constexpr MessageT kMsgImportFile = static_cast<MessageT>(FourCC("IMPF"));
constexpr MessageT kMsgImportWeb = static_cast<MessageT>(FourCC("IMPR"));

// The dialogs the directory's import and export commands need. The application implements
// them with its windows; tests fake them.
class IReflectListUI {
public:
    virtual ~IReflectListUI() = default;

    // File choosers; false when the user cancelled.
    virtual bool ChooseFileToOpen(std::string* path) = 0;
    virtual bool ChooseFileToSave(const std::string& suggestedName, std::string* path) = 0;

    // The import dialog: shows it on the first call and waits for the next button, then gives
    // its message with the state of the overwrite box and the address typed. The dialog stays
    // up until CloseImportDialog.
    virtual MessageT RunImportDialog(bool* overwrite, std::string* url) = 0;
    virtual void CloseImportDialog() = 0;

    // Fetches a web list (FetchReflectorList) while a notice is up. The application runs the
    // fetch off the main thread and keeps its windows alive meanwhile; cancelling counts as a
    // failed fetch. 0 with the body, or -1.
    virtual int FetchWithNotice(const std::string& url, std::vector<uint8_t>* body) = 0;

    // A failed fetch: the user's answer, kMessageOK (try again) or kMessageCancel.
    virtual MessageT ShowFetchError(const std::string& url) = 0;

    // A failed export; `reason` is the system's message.
    virtual void ShowExportError(const std::string& path, const std::string& reason) = 0;
};
