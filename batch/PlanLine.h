#pragma once

#include "data/TMoveRules.h"

#include <QString>

// One move of a plan as its file states it.
struct PlanLine {
    int Line = 0; // where it starts in the file, from 1
    QString Category; // menu name or table name
    QString Record; // code (编号) or id
    QString Destination; // code or id of the node the line is relative to
    QString ModeText; // as written
    TMoveRules::Paste Mode = TMoveRules::Paste::AsChild;
    QString Problem; // why the line cannot be read; empty when it can
};
