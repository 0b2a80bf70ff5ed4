#pragma once

#include <QString>

enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };

struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
};

// Every message box of the program goes through the one presenter, so that tests can answer
// them and code without widgets can raise them. The program installs QMessageBoxPresenter as the
// default; without a default the text goes to the log and a question is answered No.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows the box modally; true when the operator chose OK or Yes.
    virtual bool present(const MessageRequest& request) = 0;
};

// nullptr restores the default presenter. The caller keeps ownership.
void SetMessagePresenter(MessagePresenter* presenter);
// The presenter used while none is set; nullptr restores the log. The caller keeps ownership.
void SetDefaultMessagePresenter(MessagePresenter* presenter);
MessagePresenter& CurrentMessagePresenter();
