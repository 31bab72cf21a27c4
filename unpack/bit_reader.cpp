#include "unpack/bit_reader.hpp"

#include <cstring>

#include "platform/heap.hpp"
#include "unpack/decoder_io.hpp"

BitReader::BitReader(DecoderIo* io) : Io(io) {
  Buffer = static_cast<uint8_t*>(AllocateOrStop(kBufferSize + kPadding));
  memset(Buffer, 0, kBufferSize + kPadding);
}

BitReader::~BitReader() {
  FreeMemory(Buffer);
}

void BitReader::Restart() {
  BytePos = 0;
  BitPos = 0;
  Filled = 0;
  Border = 0;
  EndOfData = false;
}

bool BitReader::Refill() {
  int32_t unread = Filled - BytePos;
  if (unread < 0) return false;
  if (BytePos > kMoveThreshold) {
    if (unread > 0) memmove(Buffer, Buffer + BytePos, unread);
    BytePos = 0;
    Filled = unread;
  }
  bool failed = false;
  // Keep asking until the buffer is full or the data has ended: a short count
  // from the source must not leave the decoder reading bytes that never came.
  while (!EndOfData && Io != nullptr) {
    int request = (kBufferSize - Filled) & ~15;
    if (request <= 0) break;
    int got = Io->ReadPacked(Buffer + Filled, request);
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) {
      EndOfData = true;
      break;
    }
    if (got > request) got = request;
    Filled += got;
  }
  // Whatever lies behind the data reads as zeros, independently of how the
  // data arrived.
  memset(Buffer + Filled, 0, kPadding);
  Border = Filled - kBorderMargin;
  return !failed;
}

uint8_t BitReader::NextByteSlow() {
  Refill();
  if (BytePos >= kBufferSize) {
    BytePos = kBufferSize + 1;
    return 0;
  }
  return Buffer[BytePos++];
}
