#pragma once

#include <QtGlobal>

// Whether a trigger of this RDB$TRIGGER_TYPE fires before an insert into its
// table, alone or as one of the actions of a multi-action trigger. Database
// and DDL triggers never do.
bool FiresBeforeInsert(qint64 triggerType);
