/*
 * Dialog that picks the sending camera by name, or "the first camera found", which is stored as
 * empty item data. Choose registers the dialog's factory if needed, builds the dialog through
 * CDialogHandler and fills it with SetCameras. It then runs the dialog until answered and, on OK,
 * copies Chosen back into *name.
 */
#include "video/ui/CCameraChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

void CCameraChooser::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(
        kDialogID, [](CCommander* superCommander) { return new CCameraChooser(superCommander); });
}

bool CCameraChooser::Choose(CCommander* superCommander, const std::vector<std::string>& cameras,
                            std::string* name) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // Registering here lets Choose work even if the program never registered this dialog.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    CDialogHandler handler(kDialogID, superCommander, registry, CRepeaterLoop::Main());
    auto* dialog = dynamic_cast<CCameraChooser*>(handler.GetDialog());
    // If the registry builds some other class under this ID, the answer is false and *name is
    // unchanged.
    if (!dialog)
        return false;
    dialog->SetCameras(cameras, *name);
    if (handler.RunUntilAnswered() != kMessageOK)
        return false;
    *name = dialog->Chosen();
    return true;
}

CCameraChooser::CCameraChooser(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("Camera"));
    fCameras = new QComboBox(this);
    SetPaneID(fCameras, FourCC("CAMR"));
    auto* caption = new QLabel(tr("&Camera:"), this);
    caption->setBuddy(fCameras);
    auto* form = new QFormLayout;
    form->addRow(caption, fCameras);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
    // Until Choose fills it, the list holds only the "first camera found" entry.
    SetCameras({}, {});
}

void CCameraChooser::SetCameras(const std::vector<std::string>& cameras,
                                const std::string& chosen) {
    fCameras->clear();
    // Item data carries the camera name, separate from the shown text; this entry's empty data
    // stands for no particular camera.
    fCameras->addItem(tr("The first camera found"), QString());
    std::vector<std::string> names = cameras;
    // A chosen camera missing from the list is appended and labelled "not connected", so answering
    // OK keeps it.
    if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end())
        names.push_back(chosen);
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        fCameras->addItem(
            name == chosen && std::find(cameras.begin(), cameras.end(), chosen) == cameras.end()
                ? tr("%1 (not connected)").arg(text)
                : text,
            text);
    }
    // findData gives -1 when nothing matches, and the max turns that into the first entry.
    fCameras->setCurrentIndex(std::max(0, fCameras->findData(QString::fromStdString(chosen))));
}

std::string CCameraChooser::Chosen() const {
    return fCameras->currentData().toString().toStdString();
}
