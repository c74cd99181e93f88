#pragma once

#include "DatabaseAnchor.h"
#include "GeneratorTargets.h"
#include "Transaction.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Puts generators back in line with their tables' largest keys. Every reset
// of one target attaches, works in one transaction, and detaches again.
class TGeneratorReset
{
public:
    // Raises a TError when Qt's Firebird driver cannot be loaded.
    TGeneratorReset();
    ~TGeneratorReset();
    TGeneratorReset(const TGeneratorReset &) = delete;
    TGeneratorReset &operator=(const TGeneratorReset &) = delete;

    // Sets the generator of target Index to the largest key of its table.
    void ResetGenerator(const QString &DatabasePath, int Index);
    // Resets targets 0 to 6 in order; the first error ends the run.
    void ResetAllGenerators(const QString &DatabasePath);

private:
    void Open(const QString &DatabasePath);
    void Close() noexcept;
    qint64 ReadMaximum(const TGeneratorTarget &target);
    void RefusePendingChanges(const TGeneratorTarget &target);
    void WriteGenerator(const TGeneratorTarget &target, qint64 value);

    const QString ConnectionName;
    QSqlDatabase IBDatabase1;
    TTransaction IBTransaction1{&IBDatabase1};
    // Statements live only while attached: Qt binds them to the attachment
    // that exists when they are created.
    std::optional<QSqlQuery> IBSQL1; // writes the generator
    std::optional<QSqlQuery> IBSQL2; // reads the largest key
    // Set for the length of a full run: its first attach that succeeds places
    // an anchor beside itself, and the run releases it when it ends.
    bool AnchorWanted = false;
    std::optional<TDatabaseAnchor> Anchor;
};
