#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The targets that --table names, in the order given: each by its caption
// (Contabilità) or its table's name (contab), in any letter case. Raises a
// TError, for the user, for a name that is no target and for a target named
// twice.
QList<int> TargetsNamed(const QStringList &names);

QList<int> AllTargets();
