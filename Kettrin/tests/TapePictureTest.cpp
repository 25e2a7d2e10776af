// The picture of the tape under the dialog's views: a band per load, red
// for the damaged ones with a mark where the damage is, the selection
// shared with the tree and the Current Load fields, a tooltip per band;
// and the envelope it draws, against a plain model of it.

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include "Kettrin/SignalEnvelope.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/TapePicture.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/DamagedTape.h"

namespace {

TapePicture* pictureOf(Driver& d)
{
    for (QFrame* frame : d.window()->findChildren<QFrame*>())
        if (auto* picture = dynamic_cast<TapePicture*>(frame))
            return picture;
    ADD_FAILURE() << "no picture of the tape";
    return nullptr;
}

bool isRed(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }

// The column of a second in the picture, worked out from its frame alone.
int columnOf(const TapePicture& picture, double second, double duration)
{
    const QRect inside = picture.contentsRect();
    return inside.left() + static_cast<int>(std::lround(second / duration * (inside.width() - 1)));
}

std::string text(const char* format, double a, double b = 0, double c = 0)
{
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

class TapePictureRun : public testing::Test {
protected:
    void SetUp() override
    {
        tape = DamagedTape::build(DamagedTape::Damage::dataStopBit);
        tape.signal.write("tape.wav");
        duration = DamagedTape::secondsAt(tape.signal.samples.size());
    }

    ScratchFolder folder;
    DamagedTape::Tape tape;
    double duration = 0;
};

}  // namespace

TEST_F(TapePictureRun, ShowsABandPerLoadRedExactlyForTheDamagedOnes)
{
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start("tape.wav");
        TapePicture* picture = pictureOf(d);
        ASSERT_NE(picture, nullptr);
        MarbekFile& file = KettrinDlgInspector::loadFile(dialog);
        ASSERT_EQ(file.getLoadCount(), DamagedTape::loadCount);
        ASSERT_EQ(picture->bands().size(), static_cast<std::size_t>(DamagedTape::loadCount));
        EXPECT_NEAR(picture->envelope().getDuration(), duration, 0.001);

        const QImage shot = picture->grab().toImage();
        const int bar = picture->barTop() + 3;  // a row of the band bar
        const QColor markColour = picture->palette().color(QPalette::WindowText);
        for (int i = 0; i < file.getLoadCount(); ++i) {
            SCOPED_TRACE("load " + std::to_string(i + 1));
            const Load& load = *file.getLoad(i);
            EXPECT_EQ(load.isDamaged(), i + 1 == tape.damagedLoad);
            const int x0 = columnOf(*picture, load.getTapeStart(), duration);
            const int x1 = columnOf(*picture, load.getTapeEnd(), duration);
            ASSERT_LT(x0 + 4, x1);
            // Red through the band, but for the damage mark.
            int red = 0;
            int marks = 0;
            for (int x = x0 + 1; x <= x1; ++x) {
                const QColor c = shot.pixelColor(x, bar);
                red += isRed(c) ? 1 : 0;
                if (c == markColour) {
                    ++marks;
                    EXPECT_NEAR(x, columnOf(*picture, load.getDamagePlace(), duration), 2);
                }
            }
            if (load.isDamaged()) {
                EXPECT_GE(red, x1 - x0 - 3);
                EXPECT_GE(marks, 1);
            } else {
                EXPECT_EQ(red, 0);
                EXPECT_EQ(marks, 0);
                EXPECT_EQ(shot.pixelColor((x0 + x1) / 2, bar), TapePicture::colourOf(TapePicture::Kind::intact));
            }
        }
        // Silence between the loads is flat, tone is not.
        int low = 0;
        int high = 0;
        const auto binOf = [&](double second) {
            return static_cast<int>(second / duration * SignalEnvelope::binCount);
        };
        const Load& first = *file.getLoad(0);
        ASSERT_TRUE(picture->envelope().range(binOf(first.getTapeStart() + 0.1), binOf(first.getTapeStart() + 0.2),
                                              low, high));
        EXPECT_LT(low, -20000);
        EXPECT_GT(high, 20000);
        const double silence = first.getTapeEnd() + 0.03;
        ASSERT_TRUE(picture->envelope().range(binOf(silence), binOf(silence) + 1, low, high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 0);
    });
}

TEST_F(TapePictureRun, TreeItemsNameTheDamage)
{
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start("tape.wav");
        MarbekFile& file = KettrinDlgInspector::loadFile(dialog);
        QTreeWidgetItem* root = d.tree()->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->childCount(), DamagedTape::loadCount);
        for (int i = 0; i < DamagedTape::loadCount; ++i) {
            const Load& load = *file.getLoad(i);
            const std::string want = load.isDamaged()
                                         ? text("Load 3 (damaged at %.2f s)", load.getDamagePlace())
                                         : "Load " + std::to_string(i + 1);
            EXPECT_EQ(root->child(i)->text(0).toStdString(), want);
            EXPECT_EQ(root->child(i)->childCount(), 5);
        }
        // Selecting the damaged load lists it as any other.
        d.tree()->expandAll();
        d.tree()->scrollToItem(root->child(2));
        d.select(root->child(2));
        EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  3");
        EXPECT_FALSE(d.hexDumpText().empty());
    });
}

// A click on a band selects its load in the tree; the views, the outline
// and the Current Load fields follow whichever way the load was chosen.
TEST_F(TapePictureRun, ClickOnABandSelectsItsLoadEverywhere)
{
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start("tape.wav");
        TapePicture* picture = pictureOf(d);
        ASSERT_NE(picture, nullptr);
        MarbekFile& file = KettrinDlgInspector::loadFile(dialog);
        // The fields show the last load read until a load is chosen.
        EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  5");

        auto clickBand = [&](int index) {
            const TapePicture::Band& band = picture->bands()[static_cast<std::size_t>(index)];
            const QPoint middle((picture->xOf(band.start) + picture->xOf(band.end)) / 2, picture->height() / 2);
            QTest::mouseClick(picture, Qt::LeftButton, {}, middle);
        };
        for (int index : {3, 2, 0}) {
            SCOPED_TRACE("load " + std::to_string(index + 1));
            const Load& load = *file.getLoad(index);
            clickBand(index);
            QTreeWidgetItem* current = d.tree()->currentItem();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current, d.tree()->topLevelItem(0)->child(index));
            EXPECT_TRUE(current->isSelected());
            EXPECT_EQ(picture->selected(), index);
            EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  " + std::to_string(index + 1));
            char count[16];
            std::snprintf(count, sizeof count, "%04d", load.getByteCount());
            EXPECT_EQ(d.field(IDC_BYTE_COUNT), count);
            char sums[2][8];
            std::snprintf(sums[0], sizeof sums[0], "%2x", static_cast<unsigned>(load.getReadCheckSum()));
            std::snprintf(sums[1], sizeof sums[1], "%2x", static_cast<unsigned>(load.getCheckSum()));
            EXPECT_EQ(d.field(IDC_READ_CHECKSUM), sums[0]);
            EXPECT_EQ(d.field(IDC_CALCULATED_CHECKSUM), sums[1]);
        }
        // Load 1 is listed.
        EXPECT_FALSE(d.listingText().empty() && d.hexDumpText().empty());

        // From the tree: the outline and the fields follow too.
        d.select(d.tree()->topLevelItem(0)->child(1));
        EXPECT_EQ(picture->selected(), 1);
        EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  2");
        EXPECT_EQ(d.field(IDC_BYTE_COUNT), "0517");

        // A click beside every band changes nothing.
        const QPoint left(picture->contentsRect().left(), picture->height() / 2);
        if (picture->bandAt(left) < 0) {
            QTest::mouseClick(picture, Qt::LeftButton, {}, left);
            EXPECT_EQ(picture->selected(), 1);
        }
    });
}

TEST_F(TapePictureRun, TooltipNamesTheLoadItsStretchAndItsDamage)
{
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start("tape.wav");
        TapePicture* picture = pictureOf(d);
        ASSERT_NE(picture, nullptr);
        MarbekFile& file = KettrinDlgInspector::loadFile(dialog);
        for (int index : {1, 2}) {
            const Load& load = *file.getLoad(index);
            const TapePicture::Band& band = picture->bands()[static_cast<std::size_t>(index)];
            const QPoint middle((picture->xOf(band.start) + picture->xOf(band.end)) / 2, picture->height() / 2);
            QHelpEvent help(QEvent::ToolTip, middle, picture->mapToGlobal(middle));
            QApplication::sendEvent(picture, &help);
            const std::string stretch = text("%.2f-%.2f s", load.getTapeStart(), load.getTapeEnd());
            if (index == 1) {
                EXPECT_EQ(QToolTip::text().toStdString(), "Load 2: 517 bytes, " + stretch);
            } else {
                EXPECT_EQ(QToolTip::text().toStdString(),
                          "Load 3: 123 bytes, " + stretch + text(", bad stop bit at %.2f s", load.getDamagePlace()));
            }
            QToolTip::hideText();
        }
    });
}

// The tips of other damage use the damage report's words for the cause.
TEST(TapePictureTip, UsesTheDamageReportsWords)
{
    Load load;
    load.setLoadNumber(4);
    load.setByteCount(1);
    load.setTapeStretch(1.5, 2.25);
    EXPECT_EQ(TapePicture::tipOf(load), "Load 4: 1 byte, 1.50-2.25 s");
    load.setDamage(Load::Damage::dropout, 2.0);
    EXPECT_EQ(TapePicture::tipOf(load), "Load 4: 1 byte, 1.50-2.25 s, cut short by a dropout at 2.00 s");
    load.setReadCheckSum(0x00);
    load.setCheckSum(0xe6);
    load.setDamage(Load::Damage::checkSum, 2.2);
    EXPECT_EQ(TapePicture::tipOf(load), "Load 4: 1 byte, 1.50-2.25 s, read 00, calculated e6 at 2.20 s");
}

// The envelope looks at a run of values in each span from the first
// sample: the same extremes whichever blocks bring the values, and however
// often.
TEST(SignalEnvelope, MatchesAPlainModelWhateverTheBlocks)
{
    constexpr int values = 2000000;  // long enough that runs leave values out
    constexpr double secondsPerValue = 1.0 / 44100;
    const double duration = values * secondsPerValue;
    for (int width : {1, 2}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Values as the wave file caches them, and as the envelope reads them.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * values);
        std::vector<int> read(values);
        for (int i = 0; i < values; ++i) {
            const auto v = static_cast<std::int16_t>(std::lround(30000 * std::sin(i * 0.37) * ((i / 30000) % 3) / 2));
            const auto at = static_cast<std::size_t>(i);
            if (width == 1) {
                bytes[at] = static_cast<unsigned char>((v >> 8) + 128);
                read[at] = (bytes[at] - 128) * 256;
            } else {
                bytes[2 * at] = static_cast<unsigned char>(v & 0xFF);
                bytes[2 * at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
                read[at] = v;
            }
        }
        // The model: per bin, the extremes of the runs that begin in it.
        const int span = SignalEnvelope::spanBytes(duration, secondsPerValue, width) / width;
        const int run = SignalEnvelope::runBytes / width;
        ASSERT_GT(span, run);
        std::vector<int> lows(SignalEnvelope::binCount, 32767), highs(SignalEnvelope::binCount, -32768);
        for (int i = 0; i < values; ++i) {
            if (i % span >= run)
                continue;
            const int start = i / span * span;
            const auto bin = static_cast<std::size_t>(start * secondsPerValue / (duration / SignalEnvelope::binCount));
            lows[bin] = std::min(lows[bin], read[static_cast<std::size_t>(i)]);
            highs[bin] = std::max(highs[bin], read[static_cast<std::size_t>(i)]);
        }
        for (int split : {values, 1234567, 100, 520, 1}) {
            SCOPED_TRACE("split at " + std::to_string(split));
            SignalEnvelope envelope;
            const unsigned char* second = bytes.data() + static_cast<std::size_t>(width) * split;
            envelope.take(bytes.data(), split, width, 0.0, secondsPerValue, duration);
            envelope.take(second, values - split, width, split * secondsPerValue, secondsPerValue, duration);
            // A block read again changes nothing.
            envelope.take(bytes.data(), split, width, 0.0, secondsPerValue, duration);
            for (int b = 0; b < SignalEnvelope::binCount; ++b) {
                int low = 0;
                int high = 0;
                const auto at = static_cast<std::size_t>(b);
                const bool any = envelope.range(b, b + 1, low, high);
                ASSERT_EQ(any, lows[at] <= highs[at]) << b;
                if (any) {
                    ASSERT_EQ(low, lows[at]) << b;
                    ASSERT_EQ(high, highs[at]) << b;
                }
            }
        }
    }
}

// The dialog after a damaged run with the damaged load selected, for a look
// at the picture of the tape (doc/kettrin-damaged.png is one).
TEST_F(TapePictureRun, ScreenshotAfterADamagedRun)
{
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start("tape.wav");
        TapePicture* picture = pictureOf(d);
        ASSERT_NE(picture, nullptr);
        const TapePicture::Band& band = picture->bands()[2];
        QTest::mouseClick(picture, Qt::LeftButton, {},
                          QPoint((picture->xOf(band.start) + picture->xOf(band.end)) / 2, picture->height() / 2));
        QApplication::processEvents();
        const QImage shot = d.window()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(KETTRIN_SHOTS "/kettrin-damaged.png"));
    });
}
