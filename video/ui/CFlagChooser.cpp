/*
 * Builds and runs the flag chooser: a region pop-up over a list of that region's flags with their
 * icons. Each list item shows the flag's description and keeps its catalogue name under kNameRole;
 * changing the region rebuilds the list through ShowRegion. Choose preselects the given name, runs
 * the dialog on the main loop and, on OK with a flag selected, returns its name and description.
 */
#include "video/ui/CFlagChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/pictures/CFlagCatalogue.h"

namespace {

constexpr int kNameRole = Qt::UserRole;

}  // namespace

void CFlagChooser::Register(CWindowRegistry& registry, CFlagCatalogue& catalogue) {
    // The catalogue is captured by reference, so it must outlive the registry entry.
    registry.RegisterDialog(kDialogID, [&catalogue](CCommander* superCommander) {
        return new CFlagChooser(superCommander, catalogue);
    });
}

bool CFlagChooser::Choose(CCommander* superCommander, CFlagCatalogue& catalogue, std::string* name,
                          std::string* description) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // Registered on first use with this call's catalogue; later calls reuse that registration and
    // the catalogue it captured.
    if (!registry.HasDialog(kDialogID))
        Register(registry, catalogue);
    CDialogHandler handler(kDialogID, superCommander, registry, CRepeaterLoop::Main());
    auto* dialog = dynamic_cast<CFlagChooser*>(handler.GetDialog());
    if (!dialog)
        return false;
    dialog->Select(*name);
    // Cancel, or OK with nothing selected, returns false and leaves both strings unchanged.
    if (handler.RunUntilAnswered() != kMessageOK || dialog->SelectedName().empty())
        return false;
    *name = dialog->SelectedName();
    *description = dialog->SelectedDescription();
    return true;
}

CFlagChooser::CFlagChooser(CCommander* superCommander, CFlagCatalogue& catalogue)
    : CDialogBox(superCommander), fCatalogue(catalogue) {
    setWindowTitle(tr("Choose a Flag"));
    fRegion = new QComboBox(this);
    SetPaneID(fRegion, FourCC("FREG"));
    for (const std::string& region : CFlagCatalogue::Regions())
        fRegion->addItem(QString::fromStdString(region));
    fList = new QListWidget(this);
    SetPaneID(fList, FourCC("FLST"));
    fList->setAccessibleName(tr("Flags"));
    fList->setIconSize(QSize(CFlagCatalogue::kIconWidth, CFlagCatalogue::kIconHeight));
    fList->setMinimumSize(260, 280);

    auto* form = new QFormLayout;
    auto* caption = new QLabel(tr("&Region:"), this);
    caption->setBuddy(fRegion);
    form->addRow(caption, fRegion);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fList, 1);
    layout->addWidget(MakeOkCancelButtons());
    connect(fRegion, &QComboBox::currentIndexChanged, this,
            [this](int index) { ShowRegion(index); });
    connect(fList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // The pop-up's first item became current before the connection existed, so the first region's
    // list is filled here.
    ShowRegion(0);
}

void CFlagChooser::ShowRegion(int index) {
    fList->clear();
    const std::vector<std::string> regions = CFlagCatalogue::Regions();
    // An index out of range, such as -1, leaves the list empty.
    if (index < 0 || index >= int(regions.size()))
        return;
    for (const CFlagCatalogue::flag_t& flag : fCatalogue.Flags(regions[size_t(index)])) {
        auto* item = new QListWidgetItem(flag.description, fList);
        item->setData(kNameRole, QString::fromStdString(flag.name));
        // Flags without an icon still go in the list, just without one.
        const QImage icon = fCatalogue.Icon(flag.name);
        if (!icon.isNull())
            item->setIcon(QPixmap::fromImage(icon));
    }
    // The first flag is preselected, so OK straight away still returns a flag.
    if (fList->count() > 0)
        fList->setCurrentRow(0);
}

void CFlagChooser::Select(const std::string& name) {
    // The region is the part before the first ':'; a name without ':' is taken whole as the
    // region, and "X:Y" looks in region "X".
    const std::string region = name.substr(0, name.find(':'));
    const std::vector<std::string> regions = CFlagCatalogue::Regions();
    // Changing the region index fires ShowRegion, which rebuilds the list before the row search
    // below; an unchanged or unmatched region leaves the current list as it is.
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i] == region)
            fRegion->setCurrentIndex(int(i));
    // With no matching row the selection stays on the first row that ShowRegion set.
    for (int row = 0; row < fList->count(); ++row)
        if (fList->item(row)->data(kNameRole).toString().toStdString() == name)
            fList->setCurrentRow(row);
}

std::string CFlagChooser::SelectedName() const {
    const QListWidgetItem* item = fList->currentItem();
    return item ? item->data(kNameRole).toString().toStdString() : std::string();
}

std::string CFlagChooser::SelectedDescription() const {
    const QListWidgetItem* item = fList->currentItem();
    return item ? item->text().toStdString() : std::string();
}
