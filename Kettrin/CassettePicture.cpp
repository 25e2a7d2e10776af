#include "Kettrin/CassettePicture.h"

#include <QColor>
#include <QPainter>

namespace {

// The 16-colour palette the icon keeps to.
const QColor black(0x00, 0x00, 0x00);
const QColor darkGray(0x80, 0x80, 0x80);
const QColor lightGray(0xC0, 0xC0, 0xC0);
const QColor white(0xFF, 0xFF, 0xFF);
const QColor darkRed(0x80, 0x00, 0x00);
const QColor darkBlue(0x00, 0x00, 0x80);

}  // namespace

// Drawn on a 32 x 32 grid and scaled to the picture's size: shell, label
// with its stripe, the window with both reels, and the head opening at the
// bottom edge.
QImage cassettePicture(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(black, 1));

    painter.setBrush(darkGray);
    painter.drawRect(1, 6, 29, 20);  // shell
    painter.setBrush(white);
    painter.drawRect(4, 8, 23, 11);  // label
    painter.fillRect(5, 9, 22, 2, darkRed);
    painter.setBrush(darkBlue);
    painter.drawRect(9, 12, 13, 6);  // window
    painter.setBrush(white);
    painter.drawEllipse(QPoint(12, 15), 2, 2);  // reels
    painter.drawEllipse(QPoint(19, 15), 2, 2);
    painter.setBrush(lightGray);
    painter.drawRect(8, 21, 15, 5);  // head opening
    painter.fillRect(11, 24, 2, 2, black);
    painter.fillRect(19, 24, 2, 2, black);
    return picture;
}
