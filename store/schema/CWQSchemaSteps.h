#pragma once

#include <QString>
#include <QVariantMap>
#include <QVector>

// The ordered, named steps that take an account database from one schema version to the next.
class CWQSchemaSteps {
public:
    struct Statement {
        QString sql;
        QVariantMap binds; // placeholder name to value; values never go into the text
    };
    struct Step {
        int fromVersion = 0; // the step takes a file from this version to the next
        QString name;
        QVector<Statement> statements;
        bool ignoreFailures = false; // a failing statement is skipped, the next one runs
    };

    // Every step in order of its version, from the oldest upgradable one to the current version.
    // Built on each call, so texts from the display dictionary are the ones loaded by then.
    static QVector<Step> steps();
};
