#pragma once

#include "Error.h"

class TAttachment;
struct TGeneratorLink;

// The refusal of a reset whose table another connection holds, on a server
// that runs read consistency: one that writes to it, has locked rows of it, or
// reserved it. Names those connections as far as the monitoring tables show
// them to the reset's user, and says why when it cannot.
TError TableHeldByOthers(const TAttachment &attachment, const TGeneratorLink &link);
