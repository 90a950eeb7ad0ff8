// SPDX-FileCopyrightText: 2026 the npt-desk authors
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The archive on a clinic's PostgreSQL server, through libpq.
#include <memory>
#include <string>

#include "archive/sql_connection.h"

namespace npt::archive {

// Connects to the server a libpq URI names ("postgresql://user:password@host:port/database?..."
// or "postgres://..."; TLS as the URI and libpq's environment ask). Waits at most 10 s for the
// server unless the URI sets connect_timeout; the connection talks UTF-8 whatever the URI says,
// and waits at most 10 s for a lock another program holds before the statement fails as Busy.
// Throws ArchiveError(Unreachable) when the server is not reached or refuses the login.
std::unique_ptr<SqlConnection> openPostgresql(const std::string& uri);

// The URI as a message may show it: without the password, whether written after the user's
// name or as a "password=" parameter.
std::string uriForMessages(const std::string& uri);

}  // namespace npt::archive
