// What a run leaves behind matches the recording: a load file that reads
// back to the decoded loads, and progress that ends at the recording's end.

#include <algorithm>
#include <memory>

#include "Kettrin/tests/KettrinTestSupport.h"

namespace {

class RunOutcome : public testing::Test {
protected:
    void SetUp() override { shownMessages().clear(); }

    ScratchFolder folder;
};

// A data block whose bytes look like a program with an end marker, but whose
// lines list as text that reads back as other bytes (the byte 0 as "|0|").
const std::vector<unsigned char> programLikeData = {0x0A, 0x00, 0x00, 0x01, 0x50, 0x52, 0x49,
                                                    0x4E, 0x54, 0x20, 0x0D, 0x00, 0xFF, 0x07};

// The two-load recording's source with a second load of those bytes.
std::string programAndDataSource()
{
    using namespace LoadFileText;
    std::string source = twoLoadSource();
    source.erase(source.find("\t<LOAD format=1"));
    Markup data;
    data.number = 2;
    data.header = 1.0;
    data.footer = 0.25;
    data.length = static_cast<int>(programLikeData.size());
    data.checkSum = tapeCheckSum(programLikeData, 1);
    data.body = hexLine(0, programLikeData);
    return source + markupLoad(data) + "</TAVRO>";
}

}  // namespace

// With a Basic Load Count of 2 the data block is offered for listing; its
// lines would not give back its bytes, so it goes as hex lines, and the
// desktop program's reader gets back every decoded load.
TEST_F(RunOutcome, DataLoadAtBasicLoadCountTwoReadsBackEqual)
{
    writeRecordingOf(programAndDataSource(), "data.wav");
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.typeCount("2");
        d.start("data.wav");
        // Only the program reaches the listing view.
        EXPECT_EQ(d.listingText(), "010 PRINT \"HI\"\n020 GOTO 10\n");
    });
    EXPECT_TRUE(shownMessages().empty());

    MarbekFile& decoded = KettrinDlgInspector::loadFile(dialog);
    ASSERT_EQ(decoded.getLoadCount(), 2);
    const Load& block = *decoded.getLoad(1);
    ASSERT_EQ(block.getByteCount(), static_cast<int>(programLikeData.size()));
    EXPECT_TRUE(std::equal(programLikeData.begin(), programLikeData.end(), block.data));

    const std::string file = readFile("data.tvx");
    EXPECT_EQ(file.find("<BASIC", file.find("loadNumber=2")), std::string::npos) << file;
    auto reader = std::make_unique<MarbekFile>();
    reader->setReadEndByte(true);
    char name[] = "data.tvx";
    reader->open(name, "r", 0);
    ASSERT_EQ(reader->getLoadCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Load& want = *decoded.getLoad(i);
        const Load& got = *reader->getLoad(i);
        EXPECT_EQ(got.getFormat(), want.getFormat()) << i;
        ASSERT_EQ(got.getByteCount(), want.getByteCount()) << i;
        EXPECT_TRUE(std::equal(want.data, want.data + want.getByteCount(), got.data)) << i;
    }
}

// A recording of 3.5 seconds, its last load ending before silence: the
// duration field shows its length and the bar ends full.
TEST_F(RunOutcome, ProgressEndsAtTheRecordingsLength)
{
    writePaddedTwoLoadRecording("tape.wav", 77175);  // 3.5 seconds
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        EXPECT_EQ(d.field(IDC_FILE_DURATION), "3.50");
        EXPECT_EQ(d.progressBar()->maximum(), 3);
        EXPECT_EQ(d.progressBar()->value(), d.progressBar()->maximum());
    });
    EXPECT_TRUE(shownMessages().empty());
}
