#include "tape/TapeEncoder.h"

#include "loadfile/ByteValues.h"

TapeEncoder::TapeEncoder()
{
    writer.zeroBitLength = 7;
    writer.oneBitLength = 14;
}

// The writer's own destructor closes the output and patches its sizes.
TapeEncoder::~TapeEncoder() = default;

void TapeEncoder::writeBit(int bit)
{
    writer.writeCycle(bit != 0 ? writer.oneBitLength : writer.zeroBitLength);
}

void TapeEncoder::addToCheckSum(unsigned char value)
{
    previousCheckSum = checkSum;
    checkSum = static_cast<unsigned char>(checkSum + value);
    lastByte = value;
}

void TapeEncoder::writeBytePair(int mode, unsigned char b1, unsigned char b2)
{
    // In the last pair (mode 1) the second byte is the filler, which is not
    // summed; the first, the check sum, is (nothing reads the sum after it).
    addToCheckSum(b1);
    if (mode == 0)
        addToCheckSum(b2);

    writeBit(0);
    writer.writeByte(reverseBits(b1));
    writeBit(1);
    writeBit(mode);
    writer.writeByte(reverseBits(b2));
    writeBit(1);
}

void TapeEncoder::writeInterleavedPair(int mode, unsigned char x, unsigned char y)
{
    unsigned char first, second;
    interleaveBits(x, y, &first, &second);

    // What is summed and which middle bit the pair gets, by mode: 0 two data
    // bytes; 1 the check sum and the filler. 2 and 3 have no caller today.
    int middleBit = 1;
    switch (mode) {
    case 0:
        addToCheckSum(reverseBits(first));
        addToCheckSum(reverseBits(second));
        middleBit = 0;
        break;
    case 2:
        addToCheckSum(reverseBits(first));
        middleBit = 0;
        break;
    case 3:
        break;
    default:  // 1, and any other mode
        addToCheckSum(reverseBits(first));
        break;
    }

    writeBit(0);
    writer.writeByte(first);
    writeBit(1);
    writeBit(middleBit);
    writer.writeByte(second);
    writeBit(1);
}
