#pragma once

#include "batch/PlanLine.h"

#include <QString>

// One line of a plan with what the checks and the run made of it.
struct PlanStep {
    enum class State {
        Ready, // checked: can be moved
        AlreadyDone, // the record is already where the line puts it: skipped
        Problem, // the checks refuse it
        Moved,
        Refused, // the server refused it
        NotRun // left untouched after a stop
    };

    PlanLine Line;
    QString Table;
    QString Id;
    QString OldParId;
    QString NewParId;
    int NewLevel = 0;
    State Status = State::Ready;
    QString Reason;

    static QString StateText(State state);
    // Whether the line keeps the plan from being carried out whole.
    bool Fails() const { return Status == State::Problem || Status == State::Refused; }
};
