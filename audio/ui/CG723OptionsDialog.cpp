/*
 * Builds the G.723.1 options dialog as three check boxes above OK and Cancel buttons. SetOptions
 * fills the boxes from an options record, and GetOptions reads them back.
 */
#include "audio/ui/CG723OptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

CG723OptionsDialog::CG723OptionsDialog(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("G.723.1 Options"));
    auto* layout = new QVBoxLayout(this);
    // Makes a check box with its pane ID, appends it to the column and returns it, so the boxes
    // stack in the order they are added.
    auto add = [&](const QString& text, PaneIDT id) {
        auto* box = new QCheckBox(text, this);
        SetPaneID(box, id);
        layout->addWidget(box);
        return box;
    };
    fHighPass = add(tr("&High-pass filter (removes hum and DC)"), FourCC("USHP"));
    fPostFilter = add(tr("&Postfilter"), FourCC("USPF"));
    fSilence = add(tr("&Silence compression"), FourCC("USVX"));
    layout->addWidget(MakeOkCancelButtons());
}

void CG723OptionsDialog::SetOptions(const g723_options_t& options) {
    fHighPass->setChecked(options.UseHp);
    fPostFilter->setChecked(options.UsePf);
    fSilence->setChecked(options.UseVx);
}

g723_options_t CG723OptionsDialog::GetOptions() const {
    // Each box becomes 1 or 0, in the order high-pass, postfilter, silence.
    return {fHighPass->isChecked() ? 1 : 0, fPostFilter->isChecked() ? 1 : 0,
            fSilence->isChecked() ? 1 : 0};
}
