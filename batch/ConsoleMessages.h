#pragma once

#include "base/MessagePresenter.h"

#include <cstdio>

// The message boxes of the data module, for a program without a window: the text goes to the
// terminal (stderr) and every question is answered No, since nobody is there to answer it.
class ConsoleMessages : public MessagePresenter {
public:
    explicit ConsoleMessages(std::FILE* out);
    bool present(const MessageRequest& request) override;

private:
    std::FILE* FOut;
};
