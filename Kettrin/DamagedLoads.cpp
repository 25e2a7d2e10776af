#include "Kettrin/DamagedLoads.h"

#include <cstdio>
#include <string>

#include "Kettrin/UserMessage.h"
#include "loadfile/MarbekFile.h"

void reportDamagedLoads(MarbekFile& loadFile)
{
    std::string lines;
    for (int i = 0; i < loadFile.getLoadCount(); ++i) {
        const Load& load = *loadFile.getLoad(i);
        char line[80];
        if (!load.getCheckSumRead()) {
            // Whatever its calculated sum: no byte from the tape confirms it.
            std::snprintf(line, sizeof line,
                          "Load %d: cut short before its checksum, calculated %02x\n",
                          load.getLoadNumber(), static_cast<unsigned>(load.getCheckSum()));
        } else if (load.getReadCheckSum() != load.getCheckSum()) {
            std::snprintf(line, sizeof line, "Load %d: read %02x, calculated %02x\n",
                          load.getLoadNumber(), static_cast<unsigned>(load.getReadCheckSum()),
                          static_cast<unsigned>(load.getCheckSum()));
        } else {
            continue;
        }
        lines += line;
    }
    if (!lines.empty())
        reportToUser("The data of these loads may be damaged (their checksums differ):\n" + lines);
}
