// The two views of the load selected in the tree: the BASIC listing of a
// format-2 load and the hex dump of its bytes from where the listing ended
// (from the start for a load of another format).
//
// Hex dump: lines of up to 16 bytes, each labelled with the index of its
// first byte, up to the byte count + 2 (within the 8192-byte area). A run of
// zeros at the start of a line is left out when it is longer than 16 bytes
// or runs to the end; zeros inside a line are shown.
//
//   0014 48 45 4c 4c 4f 2e 00          (20 zeros before it left out)

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Kettrin/KettrinDlg.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/TapePicture.h"
#include "loadfile/HexLines.h"
#include "status/StatusHooks.h"

namespace {
constexpr int hexLineBytes = 16;
}  // namespace

// Only an item "Load n" under the root names a load; the root and the five
// items under a load change nothing.
void KettrinDlg::OnTreeSelChanged(NMHDR*, long* result)
{
    const HTREEITEM item = loadTree.GetSelectedItem();
    if (item == nullptr || loadTree.GetParentItem(item) == nullptr)
        return;
    const CString text = loadTree.GetItemText(item);
    int number = 0;
    if (std::sscanf(text, "Load %d", &number) != 1 || number <= 0 || number > loadFile.getLoadCount())
        return;
    // The decoder numbers the loads 1, 2, 3 in list order.
    const Load& load = *loadFile.getLoad(number - 1);
    showCurrentLoad(load);
    if (tapePicture != nullptr)
        tapePicture->select(number - 1);

    basicListingEdit.SetWindowText("");
    hexDumpEdit.SetWindowText("");
    loadFile.setBasicPosition(0);
    if (load.getFormat() == 2)
        listBasicProgram(load);
    scrollBasicListingTop();
    dumpHex(load, loadFile.getBasicPosition());
    UpdateWindow();  // the views' lines, at once
    *result = 0;
}

void KettrinDlg::showCurrentLoad(const Load& load)
{
    showLoadNumber(load.getLoadNumber());
    showByteCount(load.getByteCount());
    showReadChecksum(load.getReadCheckSum());
    showCalculatedChecksum(load.getCheckSum());
    StatusBinding::showPendingFields();
}

// Lists the program's lines up to its end marker. A last line that the end
// of the data area cuts off before its line end is listed too, as far as it
// goes: the dump starts behind it, so its bytes would be shown nowhere else.
void KettrinDlg::listBasicProgram(const Load& load)
{
    std::vector<char> text(MarbekFile::basicLineTextSize);
    int number = 0;
    for (;;) {
        const int lineStart = loadFile.getBasicPosition();
        const int result = loadFile.nextBasicLine(load.data, &number, text.data());
        const bool cutOffLine = result < 0 && loadFile.getBasicPosition() != lineStart;
        if (result == 1 || cutOffLine)
            appendBasicLine(number, text.data());
        if (result != 1)
            return;
    }
}

void KettrinDlg::dumpHex(const Load& load, int start)
{
    const int end = std::min(load.getByteCount() + 2, Load::dataSize);
    const unsigned char* data = load.data;
    int count = 0;  // bytes on the current line
    int address = 0;
    for (int j = start; j < end; ++j) {
        if (count == 0) {
            j = hexLineStart(data, j, end);
            if (j == end)
                return;
            address = j;
        }
        if (++count == hexLineBytes) {
            appendHexLine(data, address, j, hexLineBytes);
            count = 0;
        }
    }
    if (count > 0) {
        appendHexLine(data, address, end - 1, count);
        scrollHexDumpTop();
    }
}
