/*
 * Keeps a list of chat panes, each held by a QPointer, and pushes one font to all of them.
 * ShowWindow seeds the font dialog from the first pane still alive and passes an accepted choice
 * to ApplyFont, which writes family and size to every remaining pane.
 */
#include "chat/ui/CFontHandler.h"

#include <QFontDialog>
#include <algorithm>

#include "chat/ui/CDisplay.h"

void CFontHandler::Register(CDisplay* display) {
    if (!display || IsRegistered(display))
        return;
    fDisplays.emplace_back(display);
}

bool CFontHandler::IsRegistered(const CDisplay* display) const {
    return std::any_of(fDisplays.begin(), fDisplays.end(),
                       [display](const QPointer<CDisplay>& p) { return p.data() == display; });
}

void CFontHandler::ShowWindow(QWidget* parent) {
    QFont initial;
    for (const auto& display : fDisplays) {
        if (!display)
            continue;
        // The first pane still alive supplies the dialog's starting family and size. With none
        // alive, a default QFont is offered.
        initial = QFont(display->GetFont(), display->GetFontSize());
        break;
    }
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, initial, parent);
    if (chosen)
        ApplyFont(font);
}

void CFontHandler::ApplyFont(const QFont& font) {
    // Panes whose QPointer went null are dropped first, so the loop below never dereferences a
    // destroyed pane.
    std::erase_if(fDisplays, [](const QPointer<CDisplay>& p) { return p.isNull(); });
    for (const auto& display : fDisplays) {
        display->SetFont(font.family());
        // pointSize() is -1 for a pixel-sized font, so only a positive point size replaces the
        // pane's size.
        if (font.pointSize() > 0)
            display->SetFontSize(font.pointSize());
    }
}
