// The batch mode's JSON report, written by hand: strings that any file name
// leaves valid JSON and valid UTF-8, and the objects of a load and of a
// recording with their nulls.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Kettrin/JsonReport.h"
#include "loadfile/Load.h"

TEST(JsonReport, StringsOfAnyBytes)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"side1.wav", "\"side1.wav\""},
        {"", "\"\""},
        {"a \"b\" c\\d/e", "\"a \\\"b\\\" c\\\\d/e\""},
        {"tab\there\nnew\rline", "\"tab\\there\\nnew\\rline\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        // Valid UTF-8 passes as it stands, up to four bytes.
        {"Bänder €5 \xF0\x9F\x93\xBC", "\"Bänder €5 \xF0\x9F\x93\xBC\""},
        // Each byte that begins no valid sequence becomes U+FFFD.
        {"latin1 \xE9t\xE9", "\"latin1 \\ufffdt\\ufffd\""},
        {"\xFF\xFE", "\"\\ufffd\\ufffd\""},
        {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},               // a sequence cut short
        {"\xC0\xAF overlong", "\"\\ufffd\\ufffd overlong\""},     // "/" in two bytes
        {"\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\""},            // and in three
        {"\xED\xA0\x80 surrogate", "\"\\ufffd\\ufffd\\ufffd surrogate\""},
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
        {"\x80 lone", "\"\\ufffd lone\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string json = jsonString(c.text);
        EXPECT_EQ(json, c.json);
        // A JSON reader takes it back: the text itself when it was valid.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        if (c.json.find("ufffd") == std::string::npos) {
            EXPECT_EQ(document.array()[0].toString().toStdString(), c.text);
        }
    }
}

TEST(JsonReport, LoadObjects)
{
    Load intact;
    intact.setLoadNumber(1);
    intact.setFormat(2);
    intact.setByteCount(32);
    intact.setCheckSum(0xcc);
    intact.setReadCheckSum(0xcc);
    intact.setCheckSumRead(true);
    intact.setTapeStretch(0.0, 1.5);
    EXPECT_EQ(loadObject(intact),
              "{\"number\":1,\"format\":2,\"byteCount\":32,\"readCheckSum\":204,\"checkSum\":204,"
              "\"damaged\":false,\"damage\":null,\"damagePlace\":null,\"reading\":\"asRecorded\","
              "\"tapeStart\":0.000000,\"tapeEnd\":1.500000}");

    // Cut short before its check-sum byte, read again from the left channel.
    Load cut;
    cut.setLoadNumber(3);
    cut.setFormat(1);
    cut.setByteCount(517);
    cut.setCheckSum(0x3d);
    cut.setDamage(Load::Damage::dropout, 12.34);
    cut.setReading(Load::Reading::leftChannel);
    cut.setTapeStretch(10.25, 14.125);
    EXPECT_EQ(loadObject(cut),
              "{\"number\":3,\"format\":1,\"byteCount\":517,\"readCheckSum\":null,\"checkSum\":61,"
              "\"damaged\":true,\"damage\":\"dropout\",\"damagePlace\":12.340000,\"reading\":\"leftChannel\","
              "\"tapeStart\":10.250000,\"tapeEnd\":14.125000}");

    const struct {
        Load::Damage damage;
        const char* name;
    } damages[] = {{Load::Damage::noStartBit, "noStartBit"}, {Load::Damage::badStopBit, "badStopBit"},
                   {Load::Damage::recordingEnd, "recordingEnd"}, {Load::Damage::tooLong, "tooLong"},
                   {Load::Damage::checkSum, "checkSum"}};
    for (const auto& d : damages) {
        cut.setDamage(d.damage, 1.0);
        EXPECT_NE(loadObject(cut).find(std::string("\"damage\":\"") + d.name + "\""), std::string::npos) << d.name;
    }
    const struct {
        Load::Reading reading;
        const char* name;
    } readings[] = {{Load::Reading::rightChannel, "rightChannel"},
                    {Load::Reading::bandLimited, "bandLimited"},
                    {Load::Reading::levelled, "levelled"}};
    for (const auto& r : readings) {
        cut.setReading(r.reading);
        EXPECT_NE(loadObject(cut).find(std::string("\"reading\":\"") + r.name + "\""), std::string::npos) << r.name;
    }
}

TEST(JsonReport, AFailedRecordingsLine)
{
    RecordingReport report;
    report.recording = "a\"b.wav";
    report.seconds = 1.0 / 3.0;
    report.reason = "Unexpected end of .wav file, unable to synchronize!\n";
    EXPECT_EQ(recordingLine(report, nullptr),
              "{\"recording\":\"a\\\"b.wav\",\"status\":\"failed\",\"loadFile\":null,\"seconds\":0.333,"
              "\"reason\":\"Unexpected end of .wav file, unable to synchronize!\",\"loads\":[]}\n");
}
