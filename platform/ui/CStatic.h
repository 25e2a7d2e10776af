#pragma once

// A static text (a QLabel): CWnd::SetWindowText and GetWindowText are all it
// needs. Its text is shown as it stands, never as markup, on one line cut at
// the control's edge, top-aligned, left or right (SS_RIGHT);
// WS_EX_STATICEDGE gives it a sunken edge.

#include "platform/ui/CWnd.h"

class CStatic : public CWnd {};
