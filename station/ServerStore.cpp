/*
 * Refuses a server connection string before any connection is tried, when it holds a password or
 * when writing has no local file, and otherwise builds a CPgStore and opens it. Every refusal or
 * failed open returns nullptr with the German reason in strError.
 */
#include "station/ServerStore.h"

#include "station/CPgConnection.h"
#include "station/CPgStore.h"

std::unique_ptr<CStationStore> OpenServerStore(const std::string& strConnInfo,
                                               const std::string& strLocalFile,
                                               CStationStore::Access eAccess,
                                               const CStationProcess& process,
                                               std::string& strError) {
    // The password check comes first, so such a string is refused even for reading.
    if (CPgConnection::HoldsPassword(strConnInfo)) {
        strError = "--station: die Verbindungsangabe enthält ein Passwort. Auf der "
                   "Befehlszeile kann es jeder Benutzer dieses Rechners lesen; es gehört in "
                   "~/.pgpass (nur für den Benutzer lesbar), in die Datei, die PGPASSFILE "
                   "nennt, oder in PGPASSWORD.";
        return nullptr;
    }
    // Reading needs no local file; only writing does.
    if (strLocalFile.empty() && eAccess == CStationStore::Access::Write) {
        strError = "Kein Ordner für die Daten des Benutzers bekannt (weder XDG_DATA_HOME noch "
                   "HOME gesetzt): die Station braucht ihre lokale Datei für die Aufzeichnungen, "
                   "die der Server nicht gleich nimmt.";
        return nullptr;
    }
    auto store = std::make_unique<CPgStore>(strConnInfo, strLocalFile, process);
    // A failed open passes on the store's own Error() text.
    if (!store->Open(eAccess)) {
        strError = store->Error();
        return nullptr;
    }
    return store;
}
