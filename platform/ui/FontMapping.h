#pragma once

// Inside the dialog layer only: the font family that stands for a face name
// of the old dialog fonts (see CFont.h).

#include <QString>

QString fontFamilyForFace(const QString& face);
