#include "platform/ui/CFont.h"

#include <algorithm>
#include <cstring>

#include <QFontDatabase>
#include <QFontMetrics>

#include "platform/ui/FontMapping.h"

QString fontFamilyForFace(const QString& face)
{
    if (face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (face.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return face;
}

bool CFont::CreateFontIndirect(const LOGFONT* description)
{
    if (description == nullptr)
        return false;
    const QString face = QString::fromUtf8(description->lfFaceName,
                                           static_cast<qsizetype>(strnlen(description->lfFaceName, LF_FACESIZE)));
    QFont font;
    if (!face.isEmpty()) {
        const QString family = fontFamilyForFace(face);
        font.setFamily(family);
        if (family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family()) {
            font.setStyleHint(QFont::TypeWriter);
            font.setFixedPitch(true);
        }
    }

    // Heights beyond any screen are held to maxHeight.
    constexpr int maxHeight = 4096;
    const int height = std::min(description->lfHeight, maxHeight);
    if (height > 0) {
        // The cell height is asked for: the largest size whose cell fits,
        // searched down from the size that the cell of `height` suggests.
        font.setPixelSize(height);
        const int cell = std::max(1, QFontMetrics(font).height());
        int size = std::max(1, height * height / cell);
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height)
            font.setPixelSize(--size);
    }
    qfont = std::make_unique<QFont>(font);
    return true;
}
