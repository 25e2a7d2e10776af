#pragma once

// A font made from a small description, for CWnd::SetFont. A CFont may be a
// global built before the application: the Qt font is made only by
// CreateFontIndirect.
//
// Face names of the old dialog fonts map to fonts that exist here:
// "MS Sans Serif" and "MS Shell Dlg" to the desktop's sans-serif font,
// "Courier" and "Courier New" to its fixed-pitch font. Other names are looked
// up as they stand.

#include <memory>

#include <QFont>

constexpr int LF_FACESIZE = 32;

// Fill with zeros, then set what matters.
struct LOGFONT {
    // > 0: the character cell's height (ascent + descent) in pixels;
    // < 0: the character height (the em) in pixels; 0: the default size.
    int lfHeight;
    // 0 the default weight, else 100 (thin) to 900 (black), 400 normal.
    int lfWeight;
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
