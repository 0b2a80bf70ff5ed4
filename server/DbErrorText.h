#pragma once

#include <QString>

// What the operator reads when a database refuses or fails a statement: Chinese, by what went
// wrong. Each back end tells which failure it met (and logs its own English words).
class DbErrorText {
public:
    enum class Failure {
        MissingTable, // names the table
        MissingColumn, // names the column
        MissingFunction, // names the function
        AmbiguousColumn, // names the column
        Syntax, // names the text the error is near
        IncompleteSql,
        OtherSql,
        NotAllowed,
        Busy,
        Locked,
        OutOfMemory,
        ReadOnly,
        Interrupted,
        Aborted,
        Io,
        Corrupt,
        DiskFull,
        CannotOpen,
        SchemaChanged,
        TooBig,
        Duplicate, // names the constraint or its fields
        NotNull, // names the field
        Constraint, // names the constraint, if known
        TypeMismatch,
        BadValue,
        NotADatabase,
        NoPermission,
        ParameterRange,
        Connection,
        LogInRefused,
        NoSuchDatabase,
        Unknown, // names the back end's code
    };

    static QString text(Failure failure, const QString& name = {});
    // True when a message no pattern of a library's words explains is ours, meant for the operator
    // (Chinese): our functions refuse values with such messages.
    static bool isOperatorText(const QString& message);
};
