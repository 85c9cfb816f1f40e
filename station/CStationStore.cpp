#include "station/CStationStore.h"

#include <cctype>

#include "station/CSqliteStore.h"
#include "station/ServerStore.h"

namespace {

// A connection string: a PostgreSQL URI, or keyword=value pairs that begin with a word of
// letters and underscores and its "=" ("host=db dbname=werk"). A file whose name looks
// like that is named with a folder in front ("./host=x").
bool NamesServer(const std::string& strWhere) {
    if (strWhere.rfind("postgresql://", 0) == 0 || strWhere.rfind("postgres://", 0) == 0)
        return true;
    size_t n = strWhere.find_first_not_of(" \t");
    const size_t nWord = n;
    while (n < strWhere.size() &&
           (std::islower(static_cast<unsigned char>(strWhere[n])) || strWhere[n] == '_'))
        ++n;
    n = n < strWhere.size() ? strWhere.find_first_not_of(" \t", n) : n;
    return nWord != std::string::npos && n != nWord && n < strWhere.size() && strWhere[n] == '=';
}

} // namespace

std::unique_ptr<CStationStore> OpenStationStore(const std::string& strWhere,
                                                CStationStore::Access eAccess,
                                                const CStationProcess& process,
                                                std::string& strError) {
    return OpenStationStore(strWhere, std::string(), eAccess, process, strError);
}

std::unique_ptr<CStationStore> OpenStationStore(const std::string& strWhere,
                                                const std::string& strLocalFile,
                                                CStationStore::Access eAccess,
                                                const CStationProcess& process,
                                                std::string& strError) {
    if (NamesServer(strWhere))
        return OpenServerStore(strWhere, strLocalFile, eAccess, process, strError);
    auto store = std::make_unique<CSqliteStore>(strWhere, process);
    if (!store->Open(eAccess)) {
        strError = store->Error();
        return nullptr;
    }
    return store;
}
