#include "station/CStationStore.h"

#include "station/CSqliteStore.h"

std::unique_ptr<CStationStore> OpenStationStore(const std::string& strWhere,
                                                CStationStore::Access eAccess,
                                                const CStationProcess& process,
                                                std::string& strError) {
    auto store = std::make_unique<CSqliteStore>(strWhere, process);
    if (!store->Open(eAccess)) {
        strError = store->Error();
        return nullptr;
    }
    return store;
}
