#pragma once

// A dialog's resource, described in code: its caption, font and size, and
// its controls in creation order, which is also the order of the Tab key.
// Positions and sizes are in dialog units of the dialog's font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height, so a layout keeps its
// proportions whatever the font. The dialog's width and height are those of
// its inside, without title bar and frame.
//
//   const DialogTemplate aboutBox = {
//       "About", "MS Sans Serif", 8, 235, 55,
//       {
//           {IDC_STATIC, ControlKind::Static, "Version 1.0", 40, 10, 119, 8, SS_NOPREFIX},
//           {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, WS_GROUP | WS_TABSTOP},
//       },
//   };

#include <string>
#include <vector>

enum class ControlKind {
    DefPushButton,  // the push button that Enter presses
    PushButton,
    Edit,           // single-line; multi-line with ES_MULTILINE
    Static,         // a text, left-aligned unless SS_RIGHT
    GroupBox,       // a frame with a title, drawn behind the other controls
    ComboBox,       // drop-down: an edit field with a list (CComboBox.h)
    ProgressBar,
    TreeView,
    Icon,           // the application's icon whose number is the text ("128")
};

// Styles: the framework's names, with this layer's own values. Controls are
// always child windows and visible.
enum : unsigned {
    WS_TABSTOP = 1u << 0,        // the Tab key stops here (else only a click focuses it)
    WS_GROUP = 1u << 1,          // starts a group of the arrow keys: no effect here
    WS_BORDER = 1u << 2,         // a frame round an edit or a tree
    WS_VSCROLL = 1u << 3,        // a multi-line edit's vertical scroll bar, always shown
    WS_EX_STATICEDGE = 1u << 5,  // a sunken edge round a static
    SS_LEFT = 0,
    SS_RIGHT = 1u << 6,
    SS_NOPREFIX = 1u << 7,       // statics never take '&' as a key mark here anyway
    ES_MULTILINE = 1u << 8,
    ES_AUTOHSCROLL = 1u << 9,    // a multi-line edit scrolls sideways instead of wrapping lines
    ES_AUTOVSCROLL = 1u << 10,   // a multi-line edit scrolls down as lines come: always here
    CBS_SORT = 1u << 11,
    TVS_HASBUTTONS = 1u << 12,   // always here
    TVS_HASLINES = 1u << 13,     // not drawn by Qt's styles
    TVS_LINESATROOT = 1u << 14,  // expand buttons on the top-level items too
    TVS_DISABLEDRAGDROP = 1u << 15,  // always here: items are never dragged
};

// The id of controls that nothing refers to.
constexpr int IDC_STATIC = -1;

struct DialogControl {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, width, height;  // dialog units; a combo box's height includes its list
    unsigned styles = 0;
    std::vector<std::string> items = {};  // a combo box's first strings, added in this order
};

struct DialogTemplate {
    std::string caption;
    std::string fontFace;  // see CFont.h for the names that are mapped
    int fontPointSize;
    int width, height;  // dialog units
    std::vector<DialogControl> controls;
};
