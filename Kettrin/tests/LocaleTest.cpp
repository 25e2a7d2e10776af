// The desktop program under a user locale whose decimal separator is a
// comma. Qt hands the user's locale to the C library when the program
// starts; the numbers the program shows, writes and reads must still have a
// decimal point.
//
// These tests run on their own, with LC_ALL naming such a locale
// (de_DE.UTF-8, which scripts/install-deps generates), and fail when the
// locale is missing rather than pass without checking anything.

#include <clocale>
#include <cstdlib>
#include <memory>

#include <langinfo.h>
#include <locale.h>

#include <QLocale>

#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/ReadLoadFile.h"

namespace {

class DecimalCommaLocale : public testing::Test {
protected:
    void SetUp() override
    {
        shownMessages().clear();
        const char* named = std::getenv("LC_ALL");
        const std::string name = named != nullptr ? named : "";
        locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        ASSERT_NE(user, static_cast<locale_t>(0))
            << "the locale LC_ALL names (\"" << name << "\") is not installed";
        const std::string separator = nl_langinfo_l(RADIXCHAR, user);
        freelocale(user);
        ASSERT_EQ(separator, ",") << "LC_ALL=\"" << name << "\" is no decimal-comma locale";
        // The program started as it does for a user: Qt took the locale.
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
        ASSERT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), name);
    }

    ScratchFolder folder;
};

// Hands the C library's number conversions the user's locale while it
// lives, as they would stand without the program's start-up.
class UserNumberLocale {
public:
    UserNumberLocale() { std::setlocale(LC_NUMERIC, ""); }
    ~UserNumberLocale() { std::setlocale(LC_NUMERIC, "C"); }
    UserNumberLocale(const UserNumberLocale&) = delete;
    UserNumberLocale& operator=(const UserNumberLocale&) = delete;
};

}  // namespace

// The duration field, the tree's lengths and the load file.
TEST_F(DecimalCommaLocale, RunShowsAndWritesDecimalPoints)
{
    writePaddedTwoLoadRecording("tape.wav", 77175);  // 3.5 seconds
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        EXPECT_EQ(d.field(IDC_FILE_DURATION), "3.50");
        const std::vector<std::string> lines = d.treeLines();
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[3], "    Header Length: 1.00");
        EXPECT_EQ(lines[5], "    Footer Length: 0.26");
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(','), std::string::npos) << line;
    });
    EXPECT_TRUE(shownMessages().empty());
    const std::string file = readFile("tape.tvx");
    EXPECT_NE(file.find(" headerLength=1.0"), std::string::npos) << file;
    EXPECT_EQ(file.find(','), std::string::npos) << file;
}

// The load-file reader takes lengths with a point even while the C
// library's numbers follow the user's locale.
TEST_F(DecimalCommaLocale, ReaderTakesLengthsWithAPoint)
{
    const UserNumberLocale userNumbers;
    ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);  // the locale's own reading stops at the point

    auto file = readNewFile(markupFile(
        "\t<LOAD format=1 loadNumber=1 headerLength=2.500000 footerLength=0.125000 "
        "gapLength=0.750000 checkSum=0x00>\n"
        "\t\t<DATA length=0>\n\t\t</DATA>\n\t</LOAD>\n"
        "\t<LOAD format=1 loadNumber=2 checkSum=0x00>\n"
        "\t\t<HEADER headerLength=1.250000></HEADER>\n"
        "\t\t<FOOTER footerLength=0.500000></FOOTER>\n"
        "\t\t<DATA length=0>\n\t\t</DATA>\n\t</LOAD>\n"), true);
    ASSERT_EQ(file->getLoadCount(), 2);
    EXPECT_EQ(file->getLoad(0)->getHeaderLength(), 2.5);
    EXPECT_EQ(file->getLoad(0)->getFooterLength(), 0.125);
    EXPECT_EQ(file->getLoad(0)->getGapLength(), 0.75);
    EXPECT_EQ(file->getLoad(1)->getHeaderLength(), 1.25);
    EXPECT_EQ(file->getLoad(1)->getFooterLength(), 0.5);
}
