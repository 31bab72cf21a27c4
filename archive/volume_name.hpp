// The file name of the next volume of a multi-volume archive.
#pragma once

// Changes name (a buffer of kMaxPath bytes) in place into the next volume's
// name. extensionStyle: the extension scheme (name.zof, name.z00, name.z01 ...);
// otherwise the numbered-part scheme (name.part1.zof, name.part2.zof ...).
void MakeNextVolumeName(char* name, bool extensionStyle);

// The digit the numbered scheme counts up in name (the last digit, or one in a
// run further left within the name part's extensions), or nullptr when none.
const char* FindVolumeDigit(const char* name);
