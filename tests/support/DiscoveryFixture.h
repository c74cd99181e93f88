#pragma once

#include "FixtureDatabase.h"
#include "GeneratorLink.h"
#include "LinkDiscovery.h"

#include <QList>

// A schema of a few dozen tables shaped as real databases are: the clinic's
// seven (one of them with a trigger of its own), triggers written in every
// letter case, quoted, commented, multi-action, inactive and after the
// insert, identity columns, a generator shared by three tables and one fed by
// two triggers of a table, generators used only in a procedure or through a
// variable, a negative increment, an INTEGER key near its end, a generator
// assigned to a column that is not a key, a view's trigger, EXECUTE STATEMENT
// and a UDR trigger.
// Identity columns GENERATED ALWAYS exist from Firebird 4 on.
TFixtureSchema DiscoverySchema(int firebirdVersion);

// The links that discovery must find in it, by table, column and generator.
// An identity column's generator is named by the engine: left empty here.
QList<TGeneratorLink> DiscoverySchemaLinks(int firebirdVersion);

// What it must leave undetermined, in the order discovery gives.
QList<TUndeterminedLink> DiscoverySchemaUndetermined();
