#pragma once

// Inside the dialog layer only: texts between the layer's 8-bit strings and
// Qt's, always as UTF-8 (the encoding of file names here as well).

#include <QString>

#include "platform/ui/CString.h"

inline QString toQt(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

inline CString fromQt(const QString& text) { return CString(text.toUtf8().toStdString()); }
