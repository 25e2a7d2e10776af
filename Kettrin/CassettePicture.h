#pragma once

// The application's picture: a small cassette seen from the front. The
// program's window icon and the icon files the desktop entry names are
// drawn from it, so they are one picture.

#include <QImage>

// The picture at size x size pixels. Drawn on an image, it needs no
// running QGuiApplication (the build writes the icon files with it).
QImage cassettePicture(int size);
