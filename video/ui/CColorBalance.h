#pragma once

#include "framework/CWindow.h"
#include "framework/LListener.h"

class CClient;
class QLabel;
class QSlider;

// Window 160, the colour balance of one participant's picture: its name (NAME) and three
// sliders in percent, hue (HUE_), saturation (SAT_) and lightness (BRIT). Moving one writes
// all three into the participant's video state, so its next decoded picture uses them.
// Closing only hides it. Main thread only.
class CColorBalance : public CWindow, public LListener {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 160;
    static constexpr int kRange = 100;  // each slider runs from -kRange to +kRange percent

    explicit CColorBalance(CCommander* superCommander);
    ~CColorBalance() override;

    // The participant adjusted (none: empty name, sliders at 0 and disabled).
    void SetClient(CClient* client);
    CClient* GetClient() const { return fClient; }
    void GetSliders(int& hue, int& saturation, int& lightness) const;
    void SetSliders(int hue, int saturation, int lightness);

    void ListenToMessage(MessageT message, intptr_t parameter) override;

private:
    QSlider* AddSlider(class QFormLayout* form, PaneIDT pane, const QString& label);

    CClient* fClient = nullptr;
    QLabel* fName = nullptr;
    QSlider* fHue = nullptr;
    QSlider* fSaturation = nullptr;
    QSlider* fLightness = nullptr;
};
