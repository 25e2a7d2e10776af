// Selecting a load in the tree: its BASIC listing and hex dump.

#include <cstring>

#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/MarbekFileInspector.h"

namespace {

class LoadViews : public testing::Test {
protected:
    void SetUp() override { writeTwoLoadRecording("tape.wav"); }

    ScratchFolder folder;
};

// Where the caret of a view stands: at the start, or at the end.
bool caretAtStart(QPlainTextEdit* view) { return view->textCursor().position() == 0; }
bool caretAtEnd(QPlainTextEdit* view) { return view->textCursor().atEnd(); }

}  // namespace

TEST_F(LoadViews, SelectingALoadListsItsProgramAndDumpsItsBytes)
{
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");

        // Load 1: the program, then its bytes from just past the end marker
        // to the byte count + 2; the last line is full, so the caret stays
        // at the end.
        d.select(d.item("Load 1"));
        EXPECT_EQ(d.listingText(), "010 PRINT \"HI\"\n020 GOTO 10\n");
        EXPECT_TRUE(caretAtStart(d.listing()));
        EXPECT_EQ(d.hexDumpText(), "0010 01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00\n");
        EXPECT_TRUE(caretAtEnd(d.hexDump()));

        // Load 2, format 1: no listing; the leading 20 zeros are left out and
        // the line runs to the byte count + 2 (the check sum stored behind an
        // odd count, and a zero); a short last line puts the caret back.
        d.select(d.item("Load 2"));
        EXPECT_EQ(d.listingText(), "");
        EXPECT_EQ(d.hexDumpText(), "0014 48 45 4c 4c 4f e6 00\n");
        EXPECT_TRUE(caretAtStart(d.hexDump()));
    });
}

TEST_F(LoadViews, TheRootAndTheValueItemsChangeNothing)
{
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        d.select(d.item("Load 2"));
        const std::string listing = d.listingText();
        const std::string dump = d.hexDumpText();

        QTreeWidgetItem* load1 = d.item("Load 1");
        d.select(d.tree()->topLevelItem(0));
        for (int i = 0; i < load1->childCount(); ++i) {
            SCOPED_TRACE(load1->child(i)->text(0).toStdString());
            d.select(load1->child(i));
            EXPECT_EQ(d.listingText(), listing);
            EXPECT_EQ(d.hexDumpText(), dump);
        }
        // A double click does no more than open or close an item.
        const QRect place = d.tree()->visualItemRect(load1->child(0));
        QTest::mouseDClick(d.tree()->viewport(), Qt::LeftButton, {}, place.center());
        EXPECT_EQ(d.listingText(), listing);
        EXPECT_EQ(d.hexDumpText(), dump);
    });
}

// The dump's rule on loads made for it, shown as the second load.
TEST_F(LoadViews, HexDumpLeavesOutLongZeroRunsAtLineStarts)
{
    struct Case {
        const char* name;
        int format;
        std::vector<unsigned char> data;
        int byteCount;
        std::string listing;
        std::string dump;
        bool caretBackAtStart;
    };
    std::vector<unsigned char> counting;  // 01 .. 0b, then zeros
    for (int i = 1; i <= 11; ++i)
        counting.push_back(static_cast<unsigned char>(i));
    std::vector<unsigned char> afterTwenty(20, 0);
    afterTwenty.insert(afterTwenty.end(), {1, 2, 3});
    std::vector<unsigned char> afterTen(10, 0);
    afterTen.insert(afterTen.end(), {1, 2, 3});
    std::vector<unsigned char> fullThenZeros;
    for (int i = 1; i <= 16; ++i)
        fullThenZeros.push_back(static_cast<unsigned char>(i));
    const std::vector<unsigned char> noEndMarker(Load::dataSize, 'A');

    const Case cases[] = {
        {"10 bytes, the first not zero", 1, counting, 10, "",
         "0000 01 02 03 04 05 06 07 08 09 0a 0b 00\n", true},
        {"20 zeros first", 1, afterTwenty, 23, "", "0014 01 02 03 00 00\n", true},
        {"10 zeros first", 1, afterTen, 13, "", "0000 00 00 00 00 00 00 00 00 00 00 01 02 03 00 00\n", true},
        {"zeros to the end", 1, fullThenZeros, 46, "", "0000 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10\n",
         false},
        // No end marker: the one line runs to the end of the area and is
        // listed as far as it goes; the dump starts there and shows nothing.
        {"a program without its end marker", 2, noEndMarker, Load::dataSize,
         "16705 " + std::string(Load::dataSize - 2, 'A') + "\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KettrinDlg dialog;
        runDialog(dialog, [&c, &dialog](Driver& d) {
            d.start("tape.wav");
            Load& load = MarbekFileInspector::loads(KettrinDlgInspector::loadFile(dialog))[1];
            std::memset(load.data, 0, sizeof load.data);
            std::memcpy(load.data, c.data.data(), c.data.size());
            load.setFormat(c.format);
            load.setByteCount(c.byteCount);

            d.select(d.item("Load 2"));
            EXPECT_EQ(d.listingText(), c.listing);
            EXPECT_EQ(d.hexDumpText(), c.dump);
            if (c.caretBackAtStart)
                EXPECT_TRUE(caretAtStart(d.hexDump()));
            else
                EXPECT_TRUE(caretAtEnd(d.hexDump()));
        });
    }
}
