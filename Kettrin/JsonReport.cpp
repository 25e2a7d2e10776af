/*
 * Writes the batch report's JSON by string concatenation. jsonString escapes text and passes only
 * well-formed UTF-8 through, measuring each multibyte sequence with utf8Length. number, damageName
 * and readingName turn a load's values into JSON literals. loadObject builds one load's object,
 * and recordingLine wraps the recording's fields and every load into one line.
 */
#include "Kettrin/JsonReport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "loadfile/MarbekFile.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0: no overlong
// form, no surrogate, nothing above U+10FFFF.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The second byte's range narrows for four leads: E0 needs A0..BF, ED 80..9F, F0 90..BF and F4
    // 80..8F. For example, ED A0 80 returns 0.
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // C0, C1, F5..FF and lone continuation bytes 80..BF start no sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid. The caller keeps i below the size, so
    // the subtraction cannot wrap.
    if (text.size() - i < length)
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// A number with the given decimals, locale-free; null when it has no JSON
// form.
std::string number(double value, int decimals)
{
    if (!std::isfinite(value))
        return "null";
    char text[64];
    // to_chars ignores the locale, so the decimal point is always '.'. For example, 0.8414 with 3
    // decimals gives "0.841", and a value whose fixed form exceeds 64 characters fails and becomes
    // null.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "null";
    return std::string(text, result.ptr);
}

const char* damageName(Load::Damage damage)
{
    switch (damage) {
    case Load::Damage::none:
        // An intact load has no damage name, and loadObject writes null for the nullptr.
        break;
    case Load::Damage::noStartBit:
        return "noStartBit";
    case Load::Damage::badStopBit:
        return "badStopBit";
    case Load::Damage::dropout:
        return "dropout";
    case Load::Damage::recordingEnd:
        return "recordingEnd";
    case Load::Damage::tooLong:
        return "tooLong";
    case Load::Damage::checkSum:
        return "checkSum";
    }
    return nullptr;
}

const char* readingName(Load::Reading reading)
{
    switch (reading) {
    case Load::Reading::asRecorded:
        return "asRecorded";
    case Load::Reading::leftChannel:
        return "leftChannel";
    case Load::Reading::rightChannel:
        return "rightChannel";
    case Load::Reading::bandLimited:
        return "bandLimited";
    case Load::Reading::levelled:
        return "levelled";
    }
    // Values outside the enum fall back to the as-recorded name.
    return "asRecorded";
}

std::string orNull(const std::string& text) { return text.empty() ? "null" : jsonString(text); }

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else if (c < 0x80) {
            json += static_cast<char>(c);
        } else if (const std::size_t length = utf8Length(text, i)) {
            json.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            json += "\\ufffd";
        }
        ++i;
    }
    return json + "\"";
}

std::string loadObject(const Load& load)
{
    const bool damaged = load.isDamaged();
    const char* damage = damageName(load.getDamage());
    // readCheckSum is null unless the check-sum byte was read, and damagePlace is null for an
    // intact load. Places carry six decimals.
    return "{\"number\":" + std::to_string(load.getLoadNumber()) +
           ",\"format\":" + std::to_string(load.getFormat()) +
           ",\"byteCount\":" + std::to_string(load.getByteCount()) + ",\"readCheckSum\":" +
           (load.getCheckSumRead() ? std::to_string(load.getReadCheckSum()) : std::string("null")) +
           ",\"checkSum\":" + std::to_string(load.getCheckSum()) +
           ",\"damaged\":" + (damaged ? "true" : "false") +
           ",\"damage\":" + (damage != nullptr ? jsonString(damage) : std::string("null")) +
           ",\"damagePlace\":" + (damaged ? number(load.getDamagePlace(), 6) : std::string("null")) +
           ",\"reading\":" + jsonString(readingName(load.getReading())) +
           ",\"tapeStart\":" + number(load.getTapeStart(), 6) +
           ",\"tapeEnd\":" + number(load.getTapeEnd(), 6) + "}";
}

std::string recordingLine(const RecordingReport& report, MarbekFile* loads)
{
    std::string reason = report.reason;
    // Only one trailing line end is dropped.
    if (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    std::string line = "{\"recording\":" + jsonString(report.recording) +
                       ",\"status\":" + jsonString(report.status) +
                       ",\"loadFile\":" + orNull(report.loadFile) +
                       ",\"seconds\":" + number(report.seconds, 3) + ",\"reason\":" + orNull(reason) +
                       ",\"loads\":[";
    // A null pointer gives an empty array, and commas go only between objects.
    for (int i = 0; loads != nullptr && i < loads->getLoadCount(); ++i) {
        if (i > 0)
            line += ',';
        line += loadObject(*loads->getLoad(i));
    }
    return line + "]}\n";
}
