#pragma once

#include "GeneratorTargets.h"

#include <QList>
#include <QString>
#include <QStringList>

// The targets that --table names, in the order given: each by its caption
// (Contabilità) or its table's name (contab), in any letter case. Raises a
// TError, for the user, for a name that is no target and for a target named
// twice.
QList<TGeneratorTarget> TargetsNamed(const QStringList &names);

// The clinic's seven, in their order.
QList<TGeneratorTarget> AllTargets();

QList<TGeneratorLink> LinksOf(const QList<TGeneratorTarget> &targets);
