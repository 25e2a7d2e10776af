/*
 * Turns each reported load and each stretch of noise into one line of text and shows them.
 * damageLine picks the line from the load's Damage value and hands an intact load to recoveryLine.
 * damageLines merges the loads with the noise places in tape order. reportDamagedLoads puts the
 * heading in front only when some load is damaged.
 */
#include "Kettrin/DamagedLoads.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Kettrin/UserMessage.h"
#include "loadfile/MarbekFile.h"

namespace {

std::string afterBytes(int count)
{
    // Singular only for exactly one: afterBytes(1) gives " after 1 byte", while afterBytes(0) and
    // afterBytes(517) take the plural.
    return " after " + std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// "read 3c, calculated 3d", or "read and calculated 3d" when they agree.
std::string checkSums(const Load& load, const char* lead)
{
    char sums[64];
    const unsigned read = load.getReadCheckSum();
    const unsigned calculated = load.getCheckSum();
    // Equal sums collapse into one figure, so a load read on to a matching check sum prints
    // "checksum read and calculated 3d".
    if (read == calculated)
        std::snprintf(sums, sizeof sums, "%sread and calculated %02x", lead, calculated);
    else
        std::snprintf(sums, sizeof sums, "%sread %02x, calculated %02x", lead, read, calculated);
    return sums;
}

}  // namespace

std::string noiseLine(double place)
{
    char line[64];
    std::snprintf(line, sizeof line, "noise at %.2f s taken for no load\n", place);
    return line;
}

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
        // When no check-sum byte was read, the line gives the byte count in place of the sums.
        if (load.getCheckSumRead()) {
            // Read on past the bit to the load's end marker.
            return head + "bad stop bit" + place + "; read on to its end, " +
                   checkSums(load, "checksum ") + "\n";
        }
        return head + "bad stop bit" + place + bytes + "\n";
    case Load::Damage::dropout:
        return head + "cut short by a dropout" + place + bytes + "\n";
    case Load::Damage::recordingEnd:
        return head + "cut short by the end of the recording" + place + bytes + "\n";
    case Load::Damage::tooLong:
        return head + "longer than the " + std::to_string(Load::dataSize) + "-byte data area" +
               place + "\n";
    case Load::Damage::checkSum:
        // A check-sum mismatch: the empty lead gives "Load 2: read 00, calculated e6 at 12.30 s
        // after 1000 bytes".
        return head + checkSums(load, "") + place + bytes + "\n";
    }
    return "";
}

std::string damageLines(MarbekFile& loadFile)
{
    // Noise between the loads goes where it lies on the tape.
    const std::vector<double>& noise = loadFile.getNoisePlaces();
    std::size_t next = 0;
    std::string lines;
    for (int i = 0; i < loadFile.getLoadCount(); ++i) {
        const Load& load = *loadFile.getLoad(i);
        if (!load.isDamaged() && !load.isRecovered())
            continue;
        // The line's place on the tape is the damage place for a damaged load and the start for a
        // load that was only read again.
        const double place = load.isDamaged() ? load.getDamagePlace() : load.getTapeStart();
        // Noise strictly before that place is written first, and noise at the very same second
        // goes after the load. A single index over the list keeps tape order only while
        // getNoisePlaces is ascending.
        for (; next < noise.size() && noise[next] < place; ++next)
            lines += noiseLine(noise[next]);
        lines += damageLine(load);
    }
    // Noise after the last reported load, or all of it when no load is reported.
    for (; next < noise.size(); ++next)
        lines += noiseLine(noise[next]);
    return lines;
}

void reportDamagedLoads(MarbekFile& loadFile)
{
    const std::string lines = damageLines(loadFile);
    bool anyDamaged = false;
    for (int i = 0; i < loadFile.getLoadCount(); ++i)
        anyDamaged = anyDamaged || loadFile.getLoad(i)->isDamaged();
    // The heading appears only if a load is damaged. Lines for noise or recovered loads alone go
    // out bare, and no lines with no damage show nothing.
    if (anyDamaged)
        reportToUser("The data of these loads may be damaged:\n" + lines);
    else if (!lines.empty())
        reportToUser(lines);  // noise or loads read again: every load is intact
}
