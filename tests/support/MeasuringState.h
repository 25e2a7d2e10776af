#pragma once

// The bit reader's measuring state is shared by the whole process and
// nothing in the program resets it. Tests and fuzz targets that need the
// state of a fresh process set it here, through the public statics.

#include "tape/CycleReader.h"

inline void resetMeasuringState()
{
    CycleReader::previousSample = 0;
    CycleReader::halfCycleCount = 0;
    for (auto& slot : CycleReader::averageRing)
        slot = 0;
    CycleReader::averageNext = 0;
    CycleReader::averageCount = 0;
    CycleReader::averageSum = 0;
}
