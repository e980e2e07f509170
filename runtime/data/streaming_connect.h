#pragma once
// A connection that streams a long result instead of letting the driver build all of it before
// the first row: for the SQLite driver ";StepAPI=1", for the PostgreSQL driver
// ";UseDeclareFetch=1;Fetch=1000" are added unless the connect string sets them itself. Header
// only: the pivot control, which links no ODBC, uses it too.

#include <cctype>
#include <string>

namespace rt {

inline std::string streamingConnect(const std::string& connect) {
    std::string d = connect;
    for (char& ch : d) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (d.find("sqlite") != std::string::npos && d.find("stepapi") == std::string::npos) return connect + ";StepAPI=1";
    if ((d.find("postgres") != std::string::npos || d.find("psqlodbc") != std::string::npos) &&
        d.find("usedeclarefetch") == std::string::npos)
        return connect + ";UseDeclareFetch=1;Fetch=1000";
    return connect;
}

}  // namespace rt
