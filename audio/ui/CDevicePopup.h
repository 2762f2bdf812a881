#pragma once

#include <QComboBox>
#include <functional>

// A popup of sound devices that asks for the list to be taken again each time it opens, so a
// device plugged in while the program runs is there to choose.
//
// Threads: the main thread.
class CDevicePopup : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Called before the list shows; it may refill the popup.
    void SetAboutToShow(std::function<void()> refresh) { fAboutToShow = std::move(refresh); }

    void showPopup() override {
        if (fAboutToShow)
            fAboutToShow();
        QComboBox::showPopup();
    }

private:
    std::function<void()> fAboutToShow;
};
