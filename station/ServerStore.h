// The station's store on a server, opened by OpenStationStore for a connection string:
// built with libpq where the system has it (Linux), refused with a German reason where
// it does not (the Windows build).
#pragma once

#include <memory>
#include <string>

#include "station/CStationStore.h"

// A connection string that holds a password is refused: on the command line every user
// of the computer can read it. strLocalFile is needed for writing. nullptr with the German
// reason in strError.
std::unique_ptr<CStationStore> OpenServerStore(const std::string& strConnInfo,
                                               const std::string& strLocalFile,
                                               CStationStore::Access eAccess,
                                               const CStationProcess& process,
                                               std::string& strError);
