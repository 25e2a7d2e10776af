// Writes Kettrin's icon files for the desktop's icon theme:
//
//   kettrin_icons FOLDER SIZE...   FOLDER/NxN/apps/kettrin.png for each size
//
// A build step: it needs no display.

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QString>

#include "Kettrin/CassettePicture.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("Usage: kettrin_icons FOLDER SIZE...\n", stderr);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "Invalid icon size %s\n", argv[i]);
            return 1;
        }
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString name = apps + QStringLiteral("/kettrin.png");
        if (!QDir().mkpath(apps) || !cassettePicture(size).save(name, "PNG")) {
            std::fprintf(stderr, "Unable to write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
