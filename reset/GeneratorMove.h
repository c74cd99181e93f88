#pragma once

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
// database of dialect 1 cannot hand out.

// Moves the generator up from `from`, the value read before, to `to`; to
// more where keys were taken since.
qint64 RaiseGenerator(const TAttachment &attachment, const TTransaction &transaction,
                      const TGeneratorLink &link, qint64 from, qint64 to);

// Moves the generator down from `from` to `to`, only if it still holds
// `from` when the server comes to it, and back up at once should another
// connection take a key in the instant between the look and the move.
qint64 LowerUnlessMoved(const TAttachment &attachment, const TTransaction &transaction,
                        const TGeneratorLink &link, qint64 from, qint64 to);
