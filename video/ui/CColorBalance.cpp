/*
 * Builds the colour balance window and ties its three sliders to the chosen participant's video
 * state. Each slider is bound to a message equal to its pane ID, and the window listens to itself,
 * so any slider move reaches ListenToMessage, which writes all three values at once. SetClient
 * loads the sliders with broadcasting stopped, so loading never writes back.
 */
#include "video/ui/CColorBalance.h"

#include <QFormLayout>
#include <QLabel>
#include <QSlider>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "participants/CClient.h"
#include "participants/CClientVideoLink.h"

// Starts with no participant, so the sliders begin at 0 and disabled.
CColorBalance::CColorBalance(CCommander* superCommander) : CWindow(superCommander) {
    setWindowTitle(tr("Colour Balance"));
    SetHideOnClose(true);
    auto* form = new QFormLayout(this);
    fName = new QLabel;
    SetPaneID(fName, FourCC("NAME"));
    auto* nameLabel = new QLabel(tr("Participant:"));
    form->addRow(nameLabel, fName);
    fName->setAccessibleName(tr("Participant"));
    fHue = AddSlider(form, FourCC("HUE_"), tr("H&ue:"));
    fSaturation = AddSlider(form, FourCC("SAT_"), tr("&Saturation:"));
    fLightness = AddSlider(form, FourCC("BRIT"), tr("&Lightness:"));
    AddListener(this);
    SetClient(nullptr);
    resize(300, sizeHint().height());
}

CColorBalance::~CColorBalance() = default;

QSlider* CColorBalance::AddSlider(QFormLayout* form, PaneIDT pane, const QString& label) {
    auto* slider = new QSlider(Qt::Horizontal);
    SetPaneID(slider, pane);
    // Runs from -100 to +100 percent; a page step moves 10.
    slider->setRange(-kRange, kRange);
    slider->setPageStep(10);
    auto* text = new QLabel(label);
    text->setBuddy(slider);
    form->addRow(text, slider);
    // The message is the pane ID itself, which is what ListenToMessage checks for.
    BindSlider(slider, MessageT(pane));
    return slider;
}

void CColorBalance::SetClient(CClient* client) {
    fClient = client;
    // With broadcasts stopped, SetSliders sends no messages, so the loaded values, or the zeros
    // for no participant, are not written back into any participant.
    StopBroadcasting();
    if (client) {
        const CClientVideo& video = client->Video().Video();
        fName->setText(MacRomanToQString(client->GetUserName()));
        SetSliders(video.GetHue(), video.GetSaturation(), video.GetLightness());
    } else {
        fName->clear();
        SetSliders(0, 0, 0);
    }
    StartBroadcasting();
    for (QSlider* slider : {fHue, fSaturation, fLightness})
        slider->setEnabled(client != nullptr);
}

void CColorBalance::GetSliders(int& hue, int& saturation, int& lightness) const {
    hue = fHue->value();
    saturation = fSaturation->value();
    lightness = fLightness->value();
}

void CColorBalance::SetSliders(int hue, int saturation, int lightness) {
    fHue->setValue(hue);
    fSaturation->setValue(saturation);
    fLightness->setValue(lightness);
}

void CColorBalance::ListenToMessage(MessageT message, intptr_t) {
    // Without a participant there is nothing to write into.
    if (!fClient)
        return;
    if (message != MessageT(FourCC("HUE_")) && message != MessageT(FourCC("SAT_")) &&
        message != MessageT(FourCC("BRIT")))
        return;
    // Reads all three sliders, not just the one that moved, so the participant always gets a full
    // set.
    int hue = 0, saturation = 0, lightness = 0;
    GetSliders(hue, saturation, lightness);
    fClient->Video().Video().SetColourBalance(hue, saturation, lightness);
}
