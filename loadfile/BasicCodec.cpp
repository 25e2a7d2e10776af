// The BASIC listing codec: program bytes to listing text and back.
//
// A program inside a load's 8192-byte data area, from basicPosition on:
//
//   line:   number (2 bytes, low first)   characters and tokens   13
//   ...
//   end:    endByte   FF
//
// A second byte of FF marks the end, so no line number has the high byte FF.
// A 0x22 opens a quoted run up to the next 0x22 or the line's 13. Outside
// quotes a byte lists as its keywordTable entry (tokens as their keywords),
// inside as its quotedTable entry (tokens in bars, so quoted letters that
// spell a keyword stay letters). Bytes without a printable form list as
// "|code|" in decimal; tokenising turns every entry text back into its byte
// except "|0|", which stays three characters.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "loadfile/ByteValues.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"

namespace {

struct TokenRow {
    unsigned char code;  // 0 ends the table
    const char* text;
    int sameInQuotes;    // 1: the text stands as it is inside quotes too
};

// Keywords end with a blank, except INPUT.
const TokenRow tokenRows[] = {
    {0x1F, "|erase|", 1},
    {0x5B, "[", 1},
    {0x5C, "\\", 1},
    {0x5D, "]", 1},
    {0x5E, "|up_arrow|", 1},
    {0x5F, "|left_arrow|", 1},
    {0x60, "|down_arrow|", 1},
    {0x61, "|right_arrow|", 1},
    {0x62, "|*|", 1},
    {0x63, "|divided_by|", 1},
    {0x64, "|graphic_1|", 1},
    {0x65, "|graphic_2|", 1},
    {0x66, "|graphic_3|", 1},
    {0x67, "|graphic_4|", 1},
    {0x68, "LIST ", 0},
    {0x69, "CLEAR ", 0},
    {0x6A, "RUN ", 0},
    {0x6B, "NEXT ", 0},
    {0x6C, "LINE ", 0},
    {0x6D, "IF ", 0},
    {0x6E, "GOTO ", 0},
    {0x6F, "GOSUB ", 0},
    {0x70, "RETURN ", 0},
    {0x71, "BOX ", 0},
    {0x72, "FOR ", 0},
    {0x73, "INPUT", 0},
    {0x74, "PRINT ", 0},
    {0x75, "STEP ", 0},
    {0x76, "RND ", 0},
    {0x77, "TO ", 0},
    {0xF8, "?", 0},  // step 3 below replaces it with its bar form
    {0, "", 0},
};

constexpr int dataEnd = Load::dataSize;
constexpr unsigned char lineEnd = 13;
constexpr unsigned char quote = 0x22;

// Appends entries to a listing text; the caller's buffer holds the line
// (at most 13 characters per byte, MarbekFile::basicLineTextSize in all).
class TextAppender {
public:
    explicit TextAppender(char* text) : tail(text) { *tail = '\0'; }
    void append(const char* entry)
    {
        std::size_t length = std::strlen(entry);
        std::memcpy(tail, entry, length + 1);
        tail += length;
    }

private:
    char* tail;
};

// The codes 0 .. 255 sorted by their table texts in byte order (strcmp
// compares as unsigned char, as strncmp does in findToken), and the start of
// each first byte's run in that order.
void indexByText(const char table[256][MarbekFile::tokenTextSize], unsigned char order[256],
                 unsigned short firstByteStart[257])
{
    std::iota(order, order + 256, 0);
    std::sort(order, order + 256, [table](unsigned char a, unsigned char b) {
        return std::strcmp(table[a], table[b]) < 0;
    });
    int at = 0;
    for (int c = 0; c < 256; ++c) {
        firstByteStart[c] = static_cast<unsigned short>(at);
        while (at < 256 && static_cast<unsigned char>(table[order[at]][0]) == c)
            ++at;
    }
    firstByteStart[256] = 256;
}

}  // namespace

void MarbekFile::buildKeywordTables()
{
    // 1. Every byte stands for itself (byte 0 for the empty text).
    for (int c = 0; c < 256; ++c) {
        keywordTable[c][0] = static_cast<char>(c);
        keywordTable[c][1] = '\0';
        quotedTable[c][0] = static_cast<char>(c);
        quotedTable[c][1] = '\0';
    }
    // 2. The named codes; inside quotes the keywords appear in bars.
    for (const TokenRow* row = tokenRows; row->code != 0; ++row) {
        std::snprintf(keywordTable[row->code], tokenTextSize, "%s", row->text);
        std::snprintf(quotedTable[row->code], tokenTextSize, row->sameInQuotes ? "%s" : "|%s|",
                      row->text);
    }
    // 3. Control codes and everything above the keywords in decimal bars.
    for (int c = 0; c < 256; ++c) {
        if (c >= 31 && c <= 119)
            continue;
        std::snprintf(quotedTable[c], tokenTextSize, "|%d|", c);
        std::memcpy(keywordTable[c], quotedTable[c], tokenTextSize);
    }
    indexByText(keywordTable, keywordIndex.order, keywordIndex.firstByteStart);
    indexByText(quotedTable, quotedIndex.order, quotedIndex.firstByteStart);
}

int MarbekFile::nextBasicLine(const unsigned char* data, int* number, char* text)
{
    TextAppender listing(text);

    // The end-marker test looks at two bytes; no read goes past the area.
    if (basicPosition < 0 || dataEnd - basicPosition < 2)
        return -1;
    if (data[basicPosition + 1] == 0xFF) {
        *number = -1;
        endByte = data[basicPosition];
        basicPosition += 2;
        return 0;
    }
    *number = static_cast<int>(wordValue(data + basicPosition));
    basicPosition += 2;

    for (;;) {
        if (basicPosition >= dataEnd)
            return -1;  // the line runs to the end of the area without its 13
        unsigned char byte = data[basicPosition++];
        if (byte == lineEnd)
            return 1;
        if (byte == quote) {
            listing.append("\"");
            for (;;) {
                if (basicPosition >= dataEnd)
                    return -1;
                byte = data[basicPosition++];
                if (byte == quote || byte == lineEnd)
                    break;
                listing.append(quotedTable[byte]);
            }
            if (byte == lineEnd)
                return 1;
        }
        listing.append(keywordTable[byte]);  // for a closing quote, the quote
    }
}

// The entries that begin with the candidate decide: more than one, or one
// longer than the candidate, gives -1 (keep reading); exactly one equal to it
// gives its code; none gives 0. The table's index lists its codes sorted by
// their texts, where the entries that begin with the candidate form one run
// inside the run of its first byte, so a binary search there replaces a look
// at all 256 entries.
int MarbekFile::findToken(const char* candidate, const char table[256][tokenTextSize])
{
    const TokenIndex* index = table == keywordTable  ? &keywordIndex
                              : table == quotedTable ? &quotedIndex
                                                     : nullptr;
    const std::size_t length = std::strlen(candidate);
    if (index == nullptr)
        return scanForToken(candidate, length, table);

    const unsigned char* begin = index->order;
    const unsigned char* end = index->order + 256;
    if (length > 0) {
        const auto firstByte = static_cast<unsigned char>(candidate[0]);
        begin = index->order + index->firstByteStart[firstByte];
        end = index->order + index->firstByteStart[firstByte + 1];
    }
    // Along the sorted texts strncmp against the candidate is negative, then
    // 0 for the run that begins with it, then positive.
    auto compare = [&](unsigned char code) { return std::strncmp(table[code], candidate, length); };
    const unsigned char* first =
        std::partition_point(begin, end, [&](unsigned char code) { return compare(code) < 0; });
    if (first == end || compare(*first) != 0)
        return 0;  // no entry begins with it
    if (first + 1 != end && compare(first[1]) == 0)
        return -1;  // several entries begin with it
    if (length < std::strlen(table[*first]))
        return -1;  // only a longer entry begins with it: keep reading
    return *first;
}

// The same rule by a look at every entry, for a table without a sorted order.
int MarbekFile::scanForToken(const char* candidate, std::size_t length,
                             const char table[256][tokenTextSize])
{
    int matches = 0;
    int index = 0;
    for (int e = 0; e < 256; ++e) {
        if (std::strncmp(table[e], candidate, length) == 0) {
            ++matches;
            index = e;
        }
    }
    if (matches > 1)
        return -1;
    if (matches == 1 && length < std::strlen(table[index]))
        return -1;
    return index;  // the entry it equals, or 0 when none begins with it
}

int MarbekFile::tokeniseLine(unsigned char* out, int* position, int number, const char* text)
{
    int at = *position;
    // `out` is a load's data area: a line that would run past it is a fault
    // of the listing being read.
    auto put = [&](unsigned char byte) {
        if (at < 0 || at >= dataEnd)
            fatalStop("BASIC line " + std::to_string(number) +
                      " does not fit in the load's data area\n");
        out[at++] = byte;
    };

    unsigned char numberBytes[2];
    toWord(number, numberBytes);
    put(numberBytes[0]);
    put(numberBytes[1]);

    // A candidate keeps growing only while it is a prefix of some entry
    // other than itself, so it never grows beyond the longest entry + 1.
    char candidate[tokenTextSize + 1];
    int length = 0;
    bool quoted = false;
    bool pending = false;
    const int textLength = static_cast<int>(std::strlen(text));

    for (int k = 0; k < textLength; ++k) {
        candidate[length++] = text[k];
        candidate[length] = '\0';
        if (length == 1 && candidate[0] == '"')
            quoted = !quoted;
        int token = findToken(candidate, quoted ? quotedTable : keywordTable);
        if (token < 0 && k == textLength - 1)
            token = 0;
        if (token < 0) {
            pending = true;
            continue;
        }
        if (token == 0) {
            // No entry begins with it any more: its characters stand for
            // themselves, except that the last one, which ended a longer
            // candidate, is read again as the start of a new one.
            int plain = length;
            if (pending) {
                plain = length - 1;
                pending = false;
                --k;
            }
            for (int i = 0; i < plain; ++i)
                put(static_cast<unsigned char>(candidate[i]));
        } else {
            put(static_cast<unsigned char>(token));
            pending = false;
        }
        length = 0;
    }

    put(lineEnd);
    *position = at;
    return 0;
}
