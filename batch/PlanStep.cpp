/*
 * Maps each step state to the Chinese label used in reports and summaries; NotRun, and any value
 * outside the switch, gives "未执行".
 */
#include "batch/PlanStep.h"

QString PlanStep::StateText(State state)
{
    switch (state) {
    case State::Ready:
        return QStringLiteral("可搬移");
    case State::AlreadyDone:
        return QStringLiteral("已在目标位置");
    case State::Problem:
        return QStringLiteral("有问题");
    case State::Moved:
        return QStringLiteral("已搬移");
    case State::Refused:
        return QStringLiteral("被拒绝");
    case State::NotRun:
        break;
    }
    return QStringLiteral("未执行");
}
