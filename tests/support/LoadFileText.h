#pragma once

// Small load files written by hand for tests: markup text for loads of
// formats 1 and 2, and the raw binary form of a format-3 load, which a
// markup root accepts as well.

#include <cstdio>
#include <string>
#include <vector>

namespace LoadFileText {

// "<HEX address=0010>01 02 </HEX>": bytes at a data address (no CHAR text).
inline std::string hexLine(int address, const std::vector<unsigned char>& bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "<HEX address=%4.4x>", address);
    std::string line = std::string("\t\t\t") + text;
    for (unsigned char byte : bytes) {
        std::snprintf(text, sizeof text, "%2.2x ", byte);
        line += text;
    }
    return line + "</HEX>\n";
}

struct Markup {
    int format = 1;
    int number = 1;
    double header = 0.01;
    double footer = 0.01;
    double gap = 0;
    int checkSum = 0;
    int length = 0;
    std::string body;  // BASIC and HEX elements inside DATA
};

inline std::string markupLoad(const Markup& load)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "\t<LOAD format=%d loadNumber=%d headerLength=%f footerLength=%f gapLength=%f "
                  "checkSum=0x%2.2x>\n\t\t<DATA length=%d>\n",
                  load.format, load.number, load.header, load.footer, load.gap, load.checkSum,
                  load.length);
    return text + load.body + "\t\t</DATA>\n\t</LOAD>\n";
}

// A format-3 load: number byte, then HEADER, DATA and FOOTER with their raw
// values (lengths as whole seconds and hundredths). An odd length carries
// one more data byte, the filler.
inline std::string binaryLoad(int number, int headerHundredths, int footerHundredths,
                              const std::vector<unsigned char>& data, int length)
{
    std::string text = "<LOAD format=3>";
    text += static_cast<char>(number);
    text += "<HEADER>";
    text += static_cast<char>(headerHundredths / 100);
    text += static_cast<char>(headerHundredths % 100);
    text += "</HEADER><DATA>";
    text += static_cast<char>(length & 0xFF);
    text += static_cast<char>(length >> 8 & 0xFF);
    text.append(data.begin(), data.end());
    text += "</DATA><FOOTER>";
    text += static_cast<char>(footerHundredths / 100);
    text += static_cast<char>(footerHundredths % 100);
    text += "</FOOTER></LOAD>";
    return text;
}

inline std::string tavroFile(const std::vector<std::string>& loads)
{
    std::string text = "<TAVRO format=2 loadCount=" + std::to_string(loads.size()) +
                       " fileLength=0>\n";
    for (const std::string& load : loads)
        text += load;
    return text + "</TAVRO>";
}

}  // namespace LoadFileText
