#pragma once
#include "context.h"

#include <httplib.h>

namespace lb {

void registerAuthRoutes(httplib::Server &server, Context &ctx);

// A one-time token hash of type magiclink for the user, valid five minutes.
std::string issueMagicLinkToken(Transaction &adminTx, const std::string &userId);

}  // namespace lb
