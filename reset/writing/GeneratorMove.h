#pragma once

#include "Error.h"

#include <QtGlobal>

class TAttachment;
class TTransaction;
struct TGeneratorLink;

// A generator is moved with gen_id(generator, difference): the server applies
// it at once, outside any transaction, and adds the difference to whatever
// value the generator holds at that moment. A key that another connection
// takes meanwhile is therefore never handed out again, which a value set
// outright would do. Both return the value the generator holds right after
// the move, and raise a TError with nothing moved for a value that a
// database of dialect 1 cannot hand out, or a TMoveInDoubt.

// The call that moves the generator failed: the connection was lost before
// the answer came, the reset was aborted, the server cancelled it. The
// server may have moved the generator all the same, and since the move is
// never undone, only its value, read again, can tell. The message is the
// client's.
class TMoveInDoubt : public TError
{
public:
    using TError::TError;
};

// Moves the generator up from `from`, the value read before, to `to`; to
// more where keys were taken since.
qint64 RaiseGenerator(const TAttachment &attachment, const TTransaction &transaction,
                      const TGeneratorLink &link, qint64 from, qint64 to);

// Moves the generator down from `from` to `to`, only if it still holds
// `from` when the server comes to it, and back up at once should another
// connection take a key in the instant between the look and the move.
qint64 LowerUnlessMoved(const TAttachment &attachment, const TTransaction &transaction,
                        const TGeneratorLink &link, qint64 from, qint64 to);
