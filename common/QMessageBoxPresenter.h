#pragma once

#include "base/MessagePresenter.h"

// Shows each message as a modal QMessageBox with Chinese button texts. The program installs it as
// the default presenter; code below the widgets only knows the seam.
class QMessageBoxPresenter : public MessagePresenter {
public:
    bool present(const MessageRequest& request) override;
};
