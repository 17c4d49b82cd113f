#pragma once
// One HTTP(S) transfer with libcurl, as UrlSession promises it: http and
// https only, TLS peers verified, at most UrlSession::kMaximumRedirects
// redirects and never from https to plain http, the time-out bounding the
// whole transfer, the body capped. A shared-session request brings the
// session's cookies and gets the jar back as it stands after the transfer.

#include "platform/core/FetchWire.h"

namespace fetch {

platform::fetchwire::Answer transfer(const platform::fetchwire::Request& request);

}  // namespace fetch
