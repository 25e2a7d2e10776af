#include "platform/ui/CFont.h"

#include <algorithm>
#include <cstring>

#include <QFontDatabase>
#include <QFontMetrics>

#include "platform/ui/FontMapping.h"

namespace {

// What a fixed-pitch font is for here: every printable ASCII character as
// wide as every other, so that columns of text line up. (A font's pitch flag
// is no guide: some monospaced fonts do not set it.)
bool hasEqualAdvances(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width)
            return false;
    return true;
}

// The desktop's fixed-pitch family, unless its characters are not all as
// wide; then a family that the install script provides.
QString fixedPitchFamily()
{
    const QFont desktops = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return hasEqualAdvances(desktops) ? desktops.family() : QStringLiteral("DejaVu Sans Mono");
}

}  // namespace

QString fontFamilyForFace(const QString& face)
{
    if (face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (face.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return fixedPitchFamily();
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
        if (family == fixedPitchFamily()) {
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
