#pragma once

#include "Error.h"

class TAttachment;
struct TGeneratorTarget;

// The refusal of a reset whose table another connection holds, on a server
// that runs read consistency, naming those connections as far as the
// monitoring tables let it.
TError TableHeldByWriters(const TAttachment &attachment, const TGeneratorTarget &target);
