#pragma once

#include "base/ProgressReporter.h"

// Reports progress with the status popup and its animated busy cursor.
class StatusPopupProgress : public ProgressReporter {
public:
    void Started(const QString& text) override;
    void Finished() override;
};
