#include "Kettrin/DamagedLoads.h"

#include <cstdio>
#include <string>

#include "Kettrin/UserMessage.h"
#include "loadfile/MarbekFile.h"

namespace {

std::string afterBytes(int count)
{
    return " after " + std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

std::string recoveryLine(const Load& load)
{
    const std::string head = "Load " + std::to_string(load.getLoadNumber()) + ": ";
    switch (load.getReading()) {
    case Load::Reading::asRecorded:
        return "";
    case Load::Reading::leftChannel:
        return head + "read from the left channel alone\n";
    case Load::Reading::rightChannel:
        return head + "read from the right channel alone\n";
    case Load::Reading::bandLimited:
        return head + "read through the tape's band filter\n";
    case Load::Reading::levelled:
        return head + "read at its own level\n";
    }
    return "";
}

std::string damageLine(const Load& load)
{
    char place[48];
    std::snprintf(place, sizeof place, " at %.2f s", load.getDamagePlace());
    const std::string head = "Load " + std::to_string(load.getLoadNumber()) + ": ";
    const std::string bytes = afterBytes(load.getByteCount());
    switch (load.getDamage()) {
    case Load::Damage::none:
        return recoveryLine(load);
    case Load::Damage::noStartBit:
        return head + "no start bit after its sync" + place + "\n";
    case Load::Damage::badStopBit:
        return head + "bad stop bit" + place + bytes + "\n";
    case Load::Damage::dropout:
        return head + "cut short by a dropout" + place + bytes + "\n";
    case Load::Damage::recordingEnd:
        return head + "cut short by the end of the recording" + place + bytes + "\n";
    case Load::Damage::tooLong:
        return head + "longer than the " + std::to_string(Load::dataSize) + "-byte data area" +
               place + "\n";
    case Load::Damage::checkSum: {
        char sums[48];
        std::snprintf(sums, sizeof sums, "read %02x, calculated %02x",
                      static_cast<unsigned>(load.getReadCheckSum()),
                      static_cast<unsigned>(load.getCheckSum()));
        return head + sums + place + bytes + "\n";
    }
    }
    return "";
}

std::string damageLines(MarbekFile& loadFile)
{
    std::string lines;
    for (int i = 0; i < loadFile.getLoadCount(); ++i)
        lines += damageLine(*loadFile.getLoad(i));
    return lines;
}

void reportDamagedLoads(MarbekFile& loadFile)
{
    const std::string lines = damageLines(loadFile);
    if (!lines.empty())
        reportToUser("The data of these loads may be damaged:\n" + lines);
}
