#pragma once

// One load: a BASIC program or memory block as the machine recorded it, with
// the lengths of the tones around it and its check sum.
//
// Layouts of `data` by `format`:
//
//   1  plain      data[0 .. byteCount-1] are the data bytes in tape order.
//                 The tape carries them in pairs (data[2p], data[2p+1]).
//   2  halves     the bytes form two halves of k = ceil(byteCount / 2):
//   3             data[0 .. k-1] and data[k .. 2k-1]. Tape pair p holds the
//                 register forms interleaveBits(data[p], data[k + p]).
//                 Format 3 counts the check-sum byte (and keeps it inside the
//                 data, with a filler 0xFF when the tape bytes are odd).
//
// While the decoder reads an interleaved load it keeps the second half at
// data[4096 ...]; mergeHalves moves it behind the first half afterwards.
//
// The check sum is 0xFF - ((0xA5 + the values of the data bytes) mod 256).

class Load {
public:
    static constexpr int dataSize = 8192;
    static constexpr int secondHalfArea = 4096;

    Load();

    int getLoadNumber() const { return loadNumber; }
    void setLoadNumber(int value) { loadNumber = value; }
    int getFormat() const { return format; }
    void setFormat(int value) { format = value; }
    int getByteCount() const { return byteCount; }
    void setByteCount(int value) { byteCount = value; }
    double getGapLength() const { return gapLength; }
    void setGapLength(double value) { gapLength = value; }
    double getHeaderLength() const { return headerLength; }
    void setHeaderLength(double value) { headerLength = value; }
    double getFooterLength() const { return footerLength; }
    void setFooterLength(double value) { footerLength = value; }
    unsigned char getCheckSum() const { return checkSum; }
    void setCheckSum(unsigned char value) { checkSum = value; }
    unsigned char getReadCheckSum() const { return readCheckSum; }
    void setReadCheckSum(unsigned char value) { readCheckSum = value; }
    // Whether the decoder read the load's check-sum byte; a load cut short
    // before it has none, and its read check sum (0) means nothing.
    bool getCheckSumRead() const { return checkSumRead; }
    void setCheckSumRead(bool value) { checkSumRead = value; }
    // What spoiled the load on the tape, as the decoder found it, and where:
    // seconds from the recording's first sample. A load read from a load
    // file, or decoded whole with matching check sums, has none.
    enum class Damage {
        none,
        noStartBit,    // a 1 where the first byte's start bit belongs: no bytes
        badStopBit,    // a framed byte (or the sync) whose stop bit is 0
        dropout,       // a half cycle too long for a bit: silence inside the load
        recordingEnd,  // the recording ends inside the load's bytes
        tooLong,       // more bytes than the data area holds
        checkSum,      // read whole, but the check sums differ
    };
    Damage getDamage() const { return damage; }
    double getDamagePlace() const { return damagePlace; }
    void setDamage(Damage cause, double place)
    {
        damage = cause;
        damagePlace = place;
    }
    bool isDamaged() const { return damage != Damage::none; }
    // Where the load lies on the tape: from the start of its leader tone to
    // the end of its footer, in seconds from the recording's first sample.
    // Both are 0 for a load read from a load file.
    double getTapeStart() const { return tapeStart; }
    double getTapeEnd() const { return tapeEnd; }
    void setTapeStretch(double start, double end)
    {
        tapeStart = start;
        tapeEnd = end;
    }
    // How the decoder read the load. The first reading takes the recording as
    // it stands (both channels together); the others are second readings of a
    // stretch where the first lost or damaged a load, and a load comes from
    // one of them only when it reads better there.
    enum class Reading {
        asRecorded,
        leftChannel,   // the left channel alone
        rightChannel,  // the right channel alone
        bandLimited,   // the tape's own band, the hiss around it filtered out
        levelled,      // the middle and the level found for the stretch itself
    };
    Reading getReading() const { return reading; }
    void setReading(Reading value) { reading = value; }
    bool isRecovered() const { return reading != Reading::asRecorded; }
    int getHighWater() const { return highWater; }
    void raiseHighWater(int address);
    void clearHighWater() { highWater = 0; }

    // The check sum computed from `data`, 0 .. 255. Interleaved formats read
    // their second half from the decoder's copy at 4096.
    int calculateCheckSum() const;
    // Formats 2 and 3: copies the second half from 4096 to behind the first.
    void mergeHalves();
    // Between the plain layout 1 and the interleaved layout 3, either way;
    // any other pair of formats ends the process.
    void convertFormat(int targetFormat);

    void printSummary() const;
    void hexDump() const;

    unsigned char data[dataSize];

private:
    int loadNumber = 0;
    int format = 0;
    int byteCount = 0;
    double gapLength;
    double headerLength;
    double footerLength;
    unsigned char checkSum = 0;
    unsigned char readCheckSum = 0;
    bool checkSumRead = false;
    Damage damage = Damage::none;
    double damagePlace = 0.0;
    double tapeStart = 0.0;
    double tapeEnd = 0.0;
    Reading reading = Reading::asRecorded;
    int highWater;
};
