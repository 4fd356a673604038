#pragma once
#include "context.h"

#include <httplib.h>

namespace lb {

// The edge function "pin-login": sign-in by username and PIN.
void registerFunctionRoutes(httplib::Server &server, Context &ctx);

}  // namespace lb
