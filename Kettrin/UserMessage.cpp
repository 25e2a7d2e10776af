/*
 * Sends messages and Yes/No questions through two replaceable function pointers that start as the
 * platform's box and question. Each setter returns the old function so a test can restore it, and
 * null restores the platform's, so neither pointer is null.
 */
#include "Kettrin/UserMessage.h"

#include <cstdio>

#include "platform/ui/FatalMessage.h"
#include "platform/ui/QuestionMessage.h"

namespace {
MessageBoxFunction messageBox = showFatalMessage;
QuestionFunction question = askQuestion;
}  // namespace

void showMessageLine(const std::string& line) { messageBox(line); }

MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function)
{
    const MessageBoxFunction previous = messageBox;
    messageBox = function != nullptr ? function : showFatalMessage;
    return previous;
}

void reportToUser(const std::string& text)
{
    // The stream is flushed before the box waits for a click, so the text is already on it
    // meanwhile.
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    showMessageLine(text);
}

bool askYesNo(const std::string& text) { return question(text); }

QuestionFunction setQuestionFunction(QuestionFunction function)
{
    const QuestionFunction previous = question;
    question = function != nullptr ? function : askQuestion;
    return previous;
}
