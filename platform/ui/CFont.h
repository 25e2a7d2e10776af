#pragma once

// A font made from a small description, for CWnd::SetFont. A CFont may be a
// global built before the application: the Qt font is made only by
// CreateFontIndirect.
//
// Face names of the old dialog fonts map to fonts that exist here: "MS Sans
// Serif" to the desktop's sans-serif font, "Courier" to its fixed-pitch
// font, or to DejaVu Sans Mono when that font's printable ASCII characters
// are not all as wide. Other names are looked up as they stand.

#include <memory>

#include <QFont>

constexpr int LF_FACESIZE = 32;

// Fill with zeros, then set what matters.
struct LOGFONT {
    // > 0: the character cell's height (ascent + descent) in pixels;
    // otherwise the default size.
    int lfHeight;
    char lfFaceName[LF_FACESIZE];  // ends in a zero byte
};

class CFont {
public:
    bool CreateFontIndirect(const LOGFONT* description);

    // Null until created.
    const QFont* font() const { return qfont.get(); }

private:
    std::unique_ptr<QFont> qfont;
};
