#pragma once

#include <QImage>
#include <QWidget>

class CGWorld;

// Our own picture as the main window shows it ('VIDP'): the latest local picture, scaled to
// the pane and kept in shape. It keeps a copy, so the source may change its picture at once.
// Screen readers hear its name and the picture's size. Main thread only.
class CLocalVideoPane : public QWidget {
    Q_OBJECT

public:
    explicit CLocalVideoPane(QWidget* parent = nullptr);

    void ShowPicture(const CGWorld& picture);
    const QImage& Picture() const { return fPicture; }
    int GetPicturesShown() const { return fShown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage fPicture;
    int fShown = 0;
};
