#include "Kettrin/UserMessage.h"

#include "platform/ui/FatalMessage.h"

namespace {
MessageBoxFunction messageBox = showFatalMessage;
}  // namespace

void showMessageLine(const std::string& line) { messageBox(line); }

MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function)
{
    const MessageBoxFunction previous = messageBox;
    messageBox = function != nullptr ? function : showFatalMessage;
    return previous;
}
