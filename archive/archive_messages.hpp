// String-table ids of the messages the archive reader logs.
#pragma once

constexpr int kMsgUnexpectedEnd = 103;
constexpr int kMsgFileHeaderCorrupt = 104;
constexpr int kMsgEncryptedCrcFailed = 112;
constexpr int kMsgUnknownFormat = 120;
constexpr int kMsgArchiveHeaderCorrupt = 124;
// These three have no text: they record the exit code without a line.
constexpr int kMsgServiceHeaderCrc = 1135;
constexpr int kMsgServiceMethod = 1136;
constexpr int kMsgServiceDataCrc = 1137;
