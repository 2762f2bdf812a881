/*
 * A frameless, always-on-top popup grid of emoticons that types the one clicked or chosen by
 * keyboard. Cells are drawn into an offscreen image, and DrawCell repaints one cell and schedules
 * only that area. Adding an emoticon or showing the popup marks the grid stale, and the next
 * paintEvent then rebuilds the whole image. fHovered drives the highlight ring, the tooltip and
 * the accessibility announcement through SetHovered. TypeCell hides the popup before sending the
 * entry through CSmilies, and Escape or losing activation also hides it.
 */
#include "chat/emoticons/CSmileySelector.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "chat/emoticons/CSmileySelectorAccessible.h"
#include "chat/emoticons/CSmilies.h"
#include "foundation/MacRoman.h"
#include "framework/CWindowRegistry.h"

namespace {

int ColumnsFor(int count) {
    // Up to 64 emoticons give 4 columns, up to 128 give 6, and more give 8.
    if (count <= 64)
        return 4;
    if (count <= 128)
        return 6;
    return 8;
}

QString FromMacRoman(const std::string& text) {
    return QString::fromStdString(MacRomanToUtf8(text));
}

}  // namespace

CSmileySelector::CSmileySelector(CSmilies& smilies)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fSmilies(smilies) {
    // The accessibility factory is installed once per process, by the first selector built.
    static bool accessibleInstalled = false;
    if (!accessibleInstalled) {
        QAccessible::installFactory(SmileySelectorAccessibleFactory);
        accessibleInstalled = true;
    }
    SetWindowID(this, kWindowID);
    setObjectName("CSmileySelector");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Starts one cell high until emoticons are added.
    setFixedSize(fColumns * kCellSize, kCellSize);
}

void CSmileySelector::AddEmoticon(int entry) {
    fEntries.push_back(entry);
    // Columns are recomputed on each addition, so the 65th emoticon widens the grid from 4 to 6
    // columns and every cell moves; marking the grid stale forces a full redraw.
    fColumns = ColumnsFor(GetCellCount());
    setFixedSize(fColumns * kCellSize, GetRows() * kCellSize);
    fGridStale = true;
    update();
}

int CSmileySelector::GetRows() const {
    // Division rounded up: for example, 10 cells in 4 columns need 3 rows.
    return (GetCellCount() + fColumns - 1) / fColumns;
}

void CSmileySelector::ShowAt(const QPoint& globalPosition) {
    // An empty selector is never shown.
    if (fEntries.empty())
        return;
    QScreen* screen = QGuiApplication::screenAt(globalPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint place = globalPosition;
    if (screen) {
        QRect area = screen->availableGeometry();
        // Clamps the popup into the screen's available area. When the popup is larger than that
        // area, the left or top edge wins because max is applied last.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - height())));
    }
    move(place);
    // Reset on each showing so that a ring or press from the last showing does not carry over.
    fHovered = -1;
    fTracking = false;
    fGridStale = true;
    show();
    raise();
    activateWindow();
}

void CSmileySelector::HideSelector() {
    QToolTip::hideText();
    fTracking = false;
    // Erases the ring from the offscreen image as well as from the screen.
    if (fHovered >= 0) {
        int old = fHovered;
        fHovered = -1;
        DrawCell(old);
    }
    hide();
}

int CSmileySelector::CellAt(const QPoint& position) const {
    if (!rect().contains(position))
        return -1;
    // Row times columns plus column; a point in the empty tail of the last row gives -1.
    int cell = (position.y() / kCellSize) * fColumns + position.x() / kCellSize;
    return cell < GetCellCount() ? cell : -1;
}

QRect CSmileySelector::CellRect(int cell) const {
    if (cell < 0 || cell >= GetCellCount())
        return {};
    return QRect((cell % fColumns) * kCellSize, (cell / fColumns) * kCellSize, kCellSize,
                 kCellSize);
}

int CSmileySelector::EntryAt(int cell) const {
    if (cell < 0 || cell >= GetCellCount())
        return -1;
    return fEntries[static_cast<std::size_t>(cell)];
}

QString CSmileySelector::CellName(int cell) const {
    const int entry = EntryAt(cell);
    if (entry < 0)
        return {};
    // Uses the help tag as the name when there is one, and otherwise the first code.
    const std::string tag = fSmilies.GetHelpTag(entry);
    return FromMacRoman(tag.empty() ? fSmilies.GetFirstCode(entry) : tag);
}

QString CSmileySelector::CellCode(int cell) const {
    const int entry = EntryAt(cell);
    return entry < 0 ? QString() : FromMacRoman(fSmilies.GetFirstCode(entry));
}

void CSmileySelector::TypeCell(int cell) {
    const int entry = EntryAt(cell);
    if (entry < 0)
        return;
    // Hidden before sending, so the popup is already gone when the entry is typed.
    HideSelector();
    fSmilies.SendMessage(entry);
}

void CSmileySelector::SetHovered(int cell, const QPoint& globalPosition) {
    // Only the old and new cells are redrawn, and the announcement fires only on a real change;
    // the tooltip is refreshed on every call.
    if (cell != fHovered) {
        int old = fHovered;
        fHovered = cell;
        DrawCell(old);
        DrawCell(cell);
        AnnounceCurrentCell(this);
    }
    if (cell < 0) {
        QToolTip::hideText();
        return;
    }
    QRect hotArea = CellRect(cell);
    // With hotArea set, the tooltip stays only while the pointer is inside this cell.
    QToolTip::showText(globalPosition, FromMacRoman(fSmilies.GetHelpTag(EntryAt(cell))), this,
                       hotArea);
}

void CSmileySelector::RedrawGrid() {
    // The image matches the widget's size. fGridStale is cleared before drawing because DrawCell
    // refuses to draw while the grid is stale.
    fGrid = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    fGrid.fill(Qt::white);
    fGridStale = false;
    for (int cell = 0; cell < GetCellCount(); cell++)
        DrawCell(cell);
}

void CSmileySelector::DrawCell(int cell) {
    // Skips while the grid is stale or not yet built, since the next paintEvent redraws every
    // cell.
    if (cell < 0 || cell >= GetCellCount() || fGridStale || fGrid.isNull())
        return;
    QRect area = CellRect(cell);
    QPainter painter(&fGrid);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled white first so that a ring removed from this cell does not linger.
    painter.fillRect(area, Qt::white);
    QRect inner = area.adjusted(kInset, kInset, -kInset, -kInset);
    int entry = EntryAt(cell);
    if (fSmilies.HasPicture(entry)) {
        fSmilies.DrawEmoticon(painter, inner, entry);
    } else {
        // No picture: the code itself, so the cell is not blank.
        QFont font = painter.font();
        font.setPixelSize(8);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter, FromMacRoman(fSmilies.GetFirstCode(entry)));
    }
    if (cell == fHovered) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(inner).adjusted(-1, -1, 1, 1), 3, 3);
    }
    update(area);
}

void CSmileySelector::paintEvent(QPaintEvent* event) {
    (void)event;
    // Also rebuilds when the widget's size no longer matches the image.
    if (fGridStale || fGrid.size() != size())
        RedrawGrid();
    QPainter painter(this);
    painter.drawImage(0, 0, fGrid);
}

void CSmileySelector::mouseMoveEvent(QMouseEvent* event) {
    SetHovered(CellAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void CSmileySelector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // fTracking records a press inside the popup, so that a release types only when the press
    // started here.
    fTracking = true;
    SetHovered(CellAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void CSmileySelector::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !fTracking)
        return;
    fTracking = false;
    int cell = CellAt(event->position().toPoint());
    // Released outside every cell: the click is cancelled.
    if (cell < 0)
        return;
    TypeCell(cell);
}

void CSmileySelector::leaveEvent(QEvent* event) {
    (void)event;
    // During a press the ring stays on the last cell when the pointer leaves.
    if (!fTracking)
        SetHovered(-1, QPoint());
}

int CSmileySelector::CellAfterKey(int key) const {
    const int count = GetCellCount();
    const int from = fHovered;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                       key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    // Nothing ringed yet: End rings the last cell, any other move the first.
    if (from < 0)
        return arrow ? (key == Qt::Key_End ? count - 1 : 0) : -1;
    switch (key) {
        case Qt::Key_Left:
            // Left and Right move through the grid in reading order and stop at the ends instead
            // of wrapping, while Up and Down stay put at the top or bottom edge. For example, with
            // 10 cells in 4 columns, Down on cell 7 stays at 7 because 11 is past the end.
            return std::max(from - 1, 0);
        case Qt::Key_Right:
            return std::min(from + 1, count - 1);
        case Qt::Key_Up:
            return from >= fColumns ? from - fColumns : from;
        case Qt::Key_Down:
            return from + fColumns < count ? from + fColumns : from;
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return count - 1;
        default:
            return -1;
    }
}

void CSmileySelector::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            HideSelector();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With no ring fHovered is -1, and TypeCell does nothing.
            TypeCell(fHovered);
            return;
        default:
            break;
    }
    const int cell = CellAfterKey(event->key());
    // Keys that do not move the ring go to QWidget's default handling.
    if (cell < 0 || GetCellCount() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The help tag shows beside the cell, as when the mouse rests on it.
    SetHovered(cell, mapToGlobal(CellRect(cell).bottomRight()));
}

void CSmileySelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Clicking elsewhere takes activation away from the popup, and it hides.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        HideSelector();
}
