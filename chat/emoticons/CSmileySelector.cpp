#include "chat/emoticons/CSmileySelector.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "chat/emoticons/CSmilies.h"
#include "foundation/MacRoman.h"
#include "framework/CWindowRegistry.h"

namespace {

int ColumnsFor(int count) {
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
    SetWindowID(this, kWindowID);
    setObjectName("CSmileySelector");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(fColumns * kCellSize, kCellSize);
}

void CSmileySelector::AddEmoticon(int entry) {
    fEntries.push_back(entry);
    fColumns = ColumnsFor(GetCellCount());
    setFixedSize(fColumns * kCellSize, GetRows() * kCellSize);
    fGridStale = true;
    update();
}

int CSmileySelector::GetRows() const {
    return (GetCellCount() + fColumns - 1) / fColumns;
}

void CSmileySelector::ShowAt(const QPoint& globalPosition) {
    if (fEntries.empty())
        return;
    QScreen* screen = QGuiApplication::screenAt(globalPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint place = globalPosition;
    if (screen) {
        QRect area = screen->availableGeometry();
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - height())));
    }
    move(place);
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

void CSmileySelector::SetHovered(int cell, const QPoint& globalPosition) {
    if (cell != fHovered) {
        int old = fHovered;
        fHovered = cell;
        DrawCell(old);
        DrawCell(cell);
    }
    if (cell < 0) {
        QToolTip::hideText();
        return;
    }
    QRect hotArea = CellRect(cell);
    QToolTip::showText(globalPosition, FromMacRoman(fSmilies.GetHelpTag(EntryAt(cell))), this,
                       hotArea);
}

void CSmileySelector::RedrawGrid() {
    fGrid = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    fGrid.fill(Qt::white);
    fGridStale = false;
    for (int cell = 0; cell < GetCellCount(); cell++)
        DrawCell(cell);
}

void CSmileySelector::DrawCell(int cell) {
    if (cell < 0 || cell >= GetCellCount() || fGridStale || fGrid.isNull())
        return;
    QRect area = CellRect(cell);
    QPainter painter(&fGrid);
    painter.setRenderHint(QPainter::Antialiasing);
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
    int entry = EntryAt(cell);
    HideSelector();
    fSmilies.SendMessage(entry);
}

void CSmileySelector::leaveEvent(QEvent* event) {
    (void)event;
    if (!fTracking)
        SetHovered(-1, QPoint());
}

void CSmileySelector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        HideSelector();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSmileySelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        HideSelector();
}
