#include "station/ServerStore.h"

// The Windows build has no libpq: a server's store is refused before anything opens.
std::unique_ptr<CStationStore> OpenServerStore(const std::string&, const std::string&,
                                               CStationStore::Access, const CStationProcess&,
                                               std::string& strError) {
    strError = "--station: diese Ausgabe von korvanto-cli kann keinen PostgreSQL-Server nutzen "
               "(sie ist ohne libpq gebaut); --station DATEI nennt eine Datei der Station.";
    return nullptr;
}
