#pragma once

#include "server/ProcParam.h"

#include <QString>
#include <functional>

// ExecSP of the move procedure as the client calls it, whatever back end runs the move: the name
// ("P_BaseInfo_MoveNode;1" or without ";1", letter case ignored), the parameters @szDBName,
// @szOldId, @szOldParId, @szNewParid, @NewLeveal in, @szNewID out.
class MoveNodeCall {
public:
    struct Move {
        QString table, id, oldParId, newParId;
        int newLevel = 0;
    };
    // Returns a MoveNodeProcedure::Code; Failed comes with *error.
    using Mover = std::function<int(const Move& move, QString* newId, QString* error)>;

    // true: *result holds the procedure's code and params "@szNewID". false: an unknown procedure,
    // a missing or bad parameter, or a failed move; *error says which.
    static bool run(
        const QString& procName, ProcParams& params, int* result, QString* error, const Mover& mover);
};
