#include "base/MessagePresenter.h"

#include <QDebug>

namespace {

// Without widgets there is nobody to ask: the message goes to the log and the answer is No.
class LogPresenter : public MessagePresenter {
public:
    bool present(const MessageRequest& request) override
    {
        qWarning().noquote() << request.caption << ":" << request.text;
        return request.buttons == MessageButtons::Ok;
    }
};

LogPresenter logPresenter;
MessagePresenter* fallback = &logPresenter;
MessagePresenter* current = nullptr;

} // namespace

void SetMessagePresenter(MessagePresenter* presenter)
{
    current = presenter;
}

void SetDefaultMessagePresenter(MessagePresenter* presenter)
{
    fallback = presenter ? presenter : &logPresenter;
}

MessagePresenter& CurrentMessagePresenter()
{
    return current ? *current : *fallback;
}
