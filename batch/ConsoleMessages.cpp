/*
 * Writes each data-module message to the given stream as "caption：text" and answers every question
 * with No by returning false.
 */
#include "batch/ConsoleMessages.h"

#include <QString>

ConsoleMessages::ConsoleMessages(std::FILE* out)
    : FOut(out)
{
}

bool ConsoleMessages::present(const MessageRequest& request)
{
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Only Yes/No questions get the note that No was assumed.
    if (request.buttons == MessageButtons::YesNo)
        text += QStringLiteral("\n（无人应答，按“否”处理）");
    std::fputs((request.caption + QStringLiteral("：") + text + u'\n').toUtf8().constData(), FOut);
    std::fflush(FOut);
    return false;
}
