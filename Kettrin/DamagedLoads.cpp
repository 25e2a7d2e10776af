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
        if (load.getReadCheckSum() == load.getCheckSum())
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "Load %d: read %02x, calculated %02x\n",
                      load.getLoadNumber(), static_cast<unsigned>(load.getReadCheckSum()),
                      static_cast<unsigned>(load.getCheckSum()));
        lines += line;
    }
    if (!lines.empty())
        reportToUser("The data of these loads may be damaged (their checksums differ):\n" + lines);
}
