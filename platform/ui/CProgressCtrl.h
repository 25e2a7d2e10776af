#pragma once

// A progress bar (a QProgressBar, without text). Its range is two 16-bit
// values, 0 .. 65535, 0 .. 100 at first; its position always lies inside it.
// A new range or position is painted with the rest of the window (see
// CWnd::UpdateWindow), not at once as Qt's bar would by itself.

#include "platform/ui/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    // Each bound keeps its low 16 bits as an unsigned value, so SetRange(0,
    // 40000) gives 0 .. 40000 and a bound of 70000 becomes 4464.
    void SetRange(short lower, short upper);
    void GetRange(int& lower, int& upper) const;
    // Moves the bar to position, brought into the range; returns the previous
    // position.
    int SetPos(int position);
    int GetPos() const;
};
