#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/Load.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"

namespace {

using Inspect = MarbekFileInspector;
using Bytes = std::vector<unsigned char>;

class BasicCodec : public testing::Test {
protected:
    // Exactly the size of a load's data area on the heap, so that the
    // sanitizer build catches any access at 8192 or beyond.
    std::unique_ptr<unsigned char[]> area{new unsigned char[Load::dataSize]()};
    std::unique_ptr<MarbekFile> file = std::make_unique<MarbekFile>();
    std::vector<char> text = std::vector<char>(MarbekFile::basicLineTextSize);
    int number = 0;

    void place(int at, const Bytes& bytes)
    {
        for (unsigned char byte : bytes)
            area[at++] = byte;
    }
    // Lists the bytes of one line placed at 0; returns nextBasicLine's result.
    int listLine(const Bytes& bytes)
    {
        place(0, bytes);
        file->setBasicPosition(0);
        return file->nextBasicLine(area.get(), &number, text.data());
    }
    std::string listed() const { return std::string(text.data()); }
    Bytes tokenise(int lineNumber, const std::string& line)
    {
        int position = 0;
        EXPECT_EQ(file->tokeniseLine(area.get(), &position, lineNumber, line.c_str()), 0);
        return Bytes(area.get(), area.get() + position);
    }
};

TEST_F(BasicCodec, TablesAtTheirBoundaries)
{
    struct Case {
        int code;
        const char* keyword;
        const char* quoted;
    };
    const Case cases[] = {
        {0, "|0|", "|0|"},
        {1, "|1|", "|1|"},
        {13, "|13|", "|13|"},
        {30, "|30|", "|30|"},
        {31, "|erase|", "|erase|"},
        {32, " ", " "},
        {34, "\"", "\""},
        {65, "A", "A"},
        {90, "Z", "Z"},
        {91, "[", "["},
        {92, "\\", "\\"},
        {93, "]", "]"},
        {94, "|up_arrow|", "|up_arrow|"},
        {97, "|right_arrow|", "|right_arrow|"},
        {98, "|*|", "|*|"},
        {103, "|graphic_4|", "|graphic_4|"},
        {104, "LIST ", "|LIST |"},
        {115, "INPUT", "|INPUT|"},
        {119, "TO ", "|TO |"},
        {120, "|120|", "|120|"},
        {127, "|127|", "|127|"},
        {248, "|248|", "|248|"},
        {255, "|255|", "|255|"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Inspect::keyword(*file, c.code), c.keyword) << c.code;
        EXPECT_STREQ(Inspect::quoted(*file, c.code), c.quoted) << c.code;
    }
    // Whole ranges: 32 to 103 are the same in both tables; 104 to 119 are
    // keywords ending in a blank (INPUT alone without), put in bars inside quotes.
    for (int c = 32; c <= 103; ++c)
        EXPECT_STREQ(Inspect::keyword(*file, c), Inspect::quoted(*file, c)) << c;
    for (int c = 104; c <= 119; ++c) {
        std::string keyword = Inspect::keyword(*file, c);
        EXPECT_EQ(Inspect::quoted(*file, c), "|" + keyword + "|") << c;
        EXPECT_EQ(keyword.back() == ' ', c != 115) << c;
    }
    for (int c = 0; c < 256; ++c) {
        EXPECT_LE(std::string(Inspect::keyword(*file, c)).size(), 13u) << c;
        EXPECT_LE(std::string(Inspect::quoted(*file, c)).size(), 13u) << c;
    }
}

TEST_F(BasicCodec, FindToken)
{
    struct Case {
        const char* candidate;
        bool inQuotes;
        int expected;
    };
    const Case cases[] = {
        {"L", false, -1},        // L, LIST and LINE begin with it
        {"LIS", false, -1},      // only LIST, which is longer
        {"LIST", false, -1},
        {"LIST ", false, 0x68},
        {"INPUT", false, 0x73},
        {"A", false, 'A'},
        {"x", false, 0},         // nothing begins with it
        {"LISTX", false, 0},
        {"L", true, 'L'},        // keywords are only in bars inside quotes
        {"LIST ", true, 0},
        {"|LIST |", true, 0x68},
        {"|1", false, -1},
        {"|1|", false, 1},
        {"|0|", false, 0},       // the same as no match
        {"|erase|", true, 0x1F},
        {"\"", false, 0x22},
        {"\"", true, 0x22},
        {"", false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inspect::findToken(*file, c.candidate, c.inQuotes), c.expected)
            << "'" << c.candidate << "' quoted " << c.inQuotes;
}

// The rule of findToken, by a look at every entry: the entries that begin
// with the candidate decide.
int tokenByRule(const std::string& candidate, const std::vector<std::string>& table)
{
    int matches = 0;
    int index = 0;
    for (int e = 0; e < 256; ++e) {
        if (table[e].compare(0, candidate.size(), candidate) == 0) {
            ++matches;
            index = e;
        }
    }
    if (matches > 1 || (matches == 1 && candidate.size() < table[index].size()))
        return -1;
    return index;
}

TEST_F(BasicCodec, FindTokenFollowsTheRuleOnManyCandidates)
{
    for (bool inQuotes : {false, true}) {
        std::vector<std::string> entries;
        char copy[256][MarbekFile::tokenTextSize] = {};  // a table without a sorted order
        std::string alphabet;
        for (int code = 0; code < 256; ++code) {
            const char* entry = inQuotes ? Inspect::quoted(*file, code) : Inspect::keyword(*file, code);
            entries.emplace_back(entry);
            std::strcpy(copy[code], entry);
            for (char c : entries.back())
                if (alphabet.find(c) == std::string::npos)
                    alphabet += c;
        }
        alphabet += "xq\x7f\x80\xff";

        // Every prefix of every entry, every entry with one more character,
        // the empty text, and texts built from pieces of entries.
        std::vector<std::string> candidates = {""};
        for (const std::string& entry : entries) {
            for (size_t length = 1; length <= entry.size(); ++length)
                candidates.push_back(entry.substr(0, length));
            for (char c : alphabet)
                candidates.push_back(entry + c);
        }
        unsigned seed = 99;
        auto next = [&seed](unsigned range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        for (int i = 0; i < 20000; ++i) {
            const std::string& entry = entries[next(256)];
            std::string candidate = entry.substr(0, next(static_cast<unsigned>(entry.size()) + 1));
            for (unsigned extra = next(4); extra > 0; --extra)
                candidate += alphabet[next(static_cast<unsigned>(alphabet.size()))];
            candidates.push_back(candidate);
        }

        int mismatches = 0;
        for (const std::string& candidate : candidates) {
            const int expected = tokenByRule(candidate, entries);
            const int found = Inspect::findToken(*file, candidate.c_str(), inQuotes);
            const int scanned = file->findToken(candidate.c_str(), copy);
            if ((found != expected || scanned != expected) && ++mismatches <= 5)
                ADD_FAILURE() << "'" << candidate << "' quoted " << inQuotes << ": " << found
                              << " and " << scanned << ", the rule gives " << expected;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(candidates.size(), 40000u);
    }
}

// Lines whose listing reads back to the same bytes.
TEST_F(BasicCodec, ListsAndReadsBackLines)
{
    struct Case {
        Bytes bytes;
        int number;
        const char* listing;
    };
    const Case cases[] = {
        {{0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D}, 10, "PRINT \"HI\""},
        {{0x0A, 0x00, 0x6E, 0x31, 0x30, 0x30, 0x0D}, 10, "GOTO 100"},
        {{0x14, 0x00, 0x74, 0x22, 0x68, 0x22, 0x0D}, 20, "PRINT \"|LIST |\""},
        {{0x1E, 0x00, 0xF8, 0x0D}, 30, "|248|"},
        {{0x28, 0x00, 0x1F, 0x22, 0x1F, 0x22, 0x0D}, 40, "|erase|\"|erase|\""},
        {{0x32, 0x00, 0x73, 0x20, 0x41, 0x0D}, 50, "INPUT A"},
        {{0x3C, 0x00, 0x72, 0x49, 0x3D, 0x31, 0x77, 0x39, 0x75, 0x32, 0x0D}, 60, "FOR I=1TO 9STEP 2"},
        {{0xE8, 0xFD, 0x5E, 0x63, 0x7F, 0x0D}, 65000, "|up_arrow||divided_by||127|"},
        {{0x05, 0x00, 0x0D}, 5, ""},
        // An odd quote: the run lasts to the end of the line.
        {{0x46, 0x00, 0x74, 0x22, 0x68, 0x41, 0x0D}, 70, "PRINT \"|LIST |A"},
        // Bar names inside quotes, and a code beyond the keywords.
        {{0x50, 0x00, 0x22, 0x61, 0x62, 0x22, 0x80, 0x0D}, 80, "\"|right_arrow||*|\"|128|"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(listLine(c.bytes), 1) << c.listing;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(listed(), c.listing);
        EXPECT_EQ(file->getBasicPosition(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(tokenise(c.number, c.listing), c.bytes) << c.listing;
    }
}

// The three ways a listing does not read back to its bytes.
TEST_F(BasicCodec, ListingsThatDoNotReadBack)
{
    struct Case {
        Bytes bytes;
        const char* listing;
        Bytes readBack;
    };
    const Case cases[] = {
        // The byte 0 lists in bars, which read back as three characters.
        {{0x0A, 0x00, 0x00, 0x0D}, "|0|", {0x0A, 0x00, '|', '0', '|', 0x0D}},
        // Letters spelling a keyword and its blank become the token.
        {{0x0A, 0x00, 'L', 'I', 'S', 'T', ' ', 0x0D}, "LIST ", {0x0A, 0x00, 0x68, 0x0D}},
        // A token after letters that begin a longer keyword with it.
        {{0x0A, 0x00, 'C', 0x68, 0x0D}, "CLIST ", {0x0A, 0x00, 'C', 'L', 'I', 'S', 'T', ' ', 0x0D}},
        {{0x0A, 0x00, 'G', 'O', 0x77, 0x0D}, "GOTO ", {0x0A, 0x00, 0x6E, 0x0D}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(listLine(c.bytes), 1);
        EXPECT_EQ(listed(), c.listing);
        EXPECT_EQ(tokenise(10, c.listing), c.readBack) << c.listing;
    }
}

TEST_F(BasicCodec, TokenisesQuotesBarsAndPlainCharacters)
{
    struct Case {
        const char* text;
        Bytes bytes;  // after the number 10
    };
    const Case cases[] = {
        {"\"LIST \"", {0x22, 'L', 'I', 'S', 'T', ' ', 0x22}},  // quoted letters stay letters
        {"PRINT \"LIST ", {0x74, 0x22, 'L', 'I', 'S', 'T', ' '}},  // odd quote: on to the end
        {"\"A\"LIST ", {0x22, 'A', 0x22, 0x68}},  // quote mode ends at the second quote
        {"|up_arrow|\"|up_arrow|\"", {0x5E, 0x22, 0x5E, 0x22}},
        {"|120|\"|255|\"", {120, 0x22, 255, 0x22}},
        {"\"|0|\"", {0x22, '|', '0', '|', 0x22}},
        {"print", {'p', 'r', 'i', 'n', 't'}},
        {"^", {'^'}},        // its own entry is a bar name
        {"LI", {'L', 'I'}},  // a candidate still open at the end of the text
        {"GOT", {'G', 'O', 'T'}},
        {"|", {'|'}},
        {"|12", {'|', '1', '2'}},
        {"IF A THEN", {0x6D, 'A', ' ', 'T', 'H', 'E', 'N'}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Bytes expected = {0x0A, 0x00};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        expected.push_back(0x0D);
        EXPECT_EQ(tokenise(10, c.text), expected) << c.text;
    }
}

TEST_F(BasicCodec, TokenisedProgramListsBackWithItsEndMarker)
{
    const std::vector<std::pair<int, std::string>> program = {
        {10, "PRINT \"HELLO\""}, {20, "GOTO 10"}, {30, ""}, {40, "|erase|"}};
    int position = 0;
    for (const auto& [lineNumber, line] : program)
        file->tokeniseLine(area.get(), &position, lineNumber, line.c_str());
    place(position, {0x07, 0xFF});

    file->setBasicPosition(0);
    for (const auto& [lineNumber, line] : program) {
        ASSERT_EQ(file->nextBasicLine(area.get(), &number, text.data()), 1);
        EXPECT_EQ(number, lineNumber);
        EXPECT_EQ(listed(), line);
    }
    EXPECT_EQ(file->nextBasicLine(area.get(), &number, text.data()), 0);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(Inspect::endByte(*file), 7);
    EXPECT_EQ(file->getBasicPosition(), position + 2);
}

TEST_F(BasicCodec, EndMarker)
{
    place(100, {0x00, 0xFF});
    file->setBasicPosition(100);
    EXPECT_EQ(file->nextBasicLine(area.get(), &number, text.data()), 0);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(Inspect::endByte(*file), 0);
    EXPECT_EQ(file->getBasicPosition(), 102);
    EXPECT_EQ(listed(), "");
}

TEST_F(BasicCodec, ListingStopsAtTheEndOfTheDataArea)
{
    struct Case {
        int start;
        Bytes bytes;  // placed at start, running to the area's end
        int result;
        const char* listing;
        int positionAfter;
    };
    const Case cases[] = {
        {8192, {}, -1, "", 8192},
        {8191, {0xFF}, -1, "", 8191},  // the marker test would need byte 8192
        {8190, {0x00, 0xFF}, 0, "", 8192},
        {8190, {0x0A, 0x00}, -1, "", 8192},  // a number and nothing after it
        {8186, {0x0A, 0x00, 'A', 'B', 'C', 'D'}, -1, "ABCD", 8192},  // no 13 up to 8191
        {8187, {0x0A, 0x00, 'A', 'B', 0x0D}, 1, "AB", 8192},
        {8187, {0x0A, 0x00, 0x22, 'A', 'B'}, -1, "\"AB", 8192},  // a quoted run meets the end
        {8187, {0x0A, 0x00, 0x22, 'A', 0x22}, -1, "\"A\"", 8192},
        {8187, {0x0A, 0x00, 0x22, 'A', 0x0D}, 1, "\"A", 8192},
        {-1, {}, -1, "", -1},
    };
    for (const Case& c : cases) {
        std::fill(area.get(), area.get() + Load::dataSize, 0);
        if (c.start >= 0)
            place(c.start, c.bytes);
        file->setBasicPosition(c.start);
        text[0] = 'x';
        EXPECT_EQ(file->nextBasicLine(area.get(), &number, text.data()), c.result) << c.start;
        EXPECT_EQ(listed(), c.listing) << c.start;
        EXPECT_EQ(file->getBasicPosition(), c.positionAfter) << c.start;
    }
}

TEST_F(BasicCodec, LongestLineFillsTheWholeAreaAndItsTextBuffer)
{
    // 8189 bytes of the longest entry between the number and the 13.
    area[0] = 0x0A;
    area[1] = 0x00;
    std::fill(area.get() + 2, area.get() + Load::dataSize - 1, 0x61);
    area[Load::dataSize - 1] = 0x0D;
    file->setBasicPosition(0);
    ASSERT_EQ(file->nextBasicLine(area.get(), &number, text.data()), 1);
    EXPECT_EQ(listed().size(), 13u * 8189u);
    EXPECT_EQ(file->getBasicPosition(), Load::dataSize);
}

TEST_F(BasicCodec, TokeniseFillsTheAreaToItsLastByte)
{
    int position = Load::dataSize - 5;
    file->tokeniseLine(area.get(), &position, 10, "AB");
    EXPECT_EQ(position, Load::dataSize);
    EXPECT_EQ(Bytes(area.get() + Load::dataSize - 5, area.get() + Load::dataSize),
              (Bytes{0x0A, 0x00, 'A', 'B', 0x0D}));

    // Five characters, but one token: the line needs four bytes.
    position = Load::dataSize - 4;
    file->tokeniseLine(area.get(), &position, 20, "LIST ");
    EXPECT_EQ(position, Load::dataSize);
    EXPECT_EQ(area[Load::dataSize - 2], 0x68);
}

TEST_F(BasicCodec, TokeniseRefusesALineThatDoesNotFit)
{
    struct Case {
        int position;
        int lineNumber;
        std::string text;
    };
    const Case cases[] = {
        {Load::dataSize - 4, 10, "AB"},           // one byte short for the 13
        {Load::dataSize - 2, 20, ""},             // the number fits, the 13 does not
        {Load::dataSize - 1, 30, ""},             // not even the number
        {Load::dataSize, 40, ""},
        {0, 60, std::string(9000, 'A')},          // far too long
        {-1, 70, ""},
    };
    for (const Case& c : cases) {
        int position = c.position;
        const std::string message =
            "^BASIC line " + std::to_string(c.lineNumber) + " does not fit in the load's data area\n$";
        EXPECT_EXIT(file->tokeniseLine(area.get(), &position, c.lineNumber, c.text.c_str()),
                    testing::ExitedWithCode(1), message)
            << c.position;
    }
}

}  // namespace
