#pragma once

// The rule both hex views share (the load file's HEX lines and the desktop's
// hex dump): where a line that would begin at `position` really begins. A run
// of zero bytes there is left out when it is longer than 16 bytes or reaches
// `end`; shorter runs followed by other bytes are shown. Returns `end` when
// only zeros remain. data[position .. end - 1] must lie inside the caller's area.
int hexLineStart(const unsigned char* data, int position, int end);
