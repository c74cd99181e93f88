#pragma once

#include <firebird/Interface.h>

#include <memory>

// The Firebird client library, loaded at run time rather than linked: a
// machine without it still starts the program, which then says what is
// missing, and the same code finds fbclient.dll on Windows.
namespace FirebirdClient
{

// Loads the client on the first call; raises a TError when it cannot.
// Safe to call from any thread.
Firebird::IMaster *Master();

struct TParameterBlockDisposer {
    void operator()(Firebird::IXpbBuilder *builder) const { builder->dispose(); }
};
using TParameterBlock = std::unique_ptr<Firebird::IXpbBuilder, TParameterBlockDisposer>;

// An empty parameter block for an attach or a create.
TParameterBlock NewDatabaseParameterBlock();

} // namespace FirebirdClient
