/*
 * Keeps each object handed out as a HANDLE in one process-wide map keyed by the object's own
 * address, under one mutex; lookups share ownership, and unregistering hands the last table
 * reference to the caller, which closes it.
 */
#include "kernel/linux/KernelObject.h"

#include <map>
#include <mutex>

namespace {

// Function-local statics are built on first use, so registration works even from other files'
// static initialisers.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<HANDLE, std::shared_ptr<CKernelObject>>& Table() {
    static std::map<HANDLE, std::shared_ptr<CKernelObject>> table;
    return table;
}

} // namespace

CKernelObject::~CKernelObject() = default;

HANDLE KernelRegisterObject(std::shared_ptr<CKernelObject> object) {
    // The table's reference keeps the address from being reused while the handle is valid.
    HANDLE h = object.get(); // never NULL, never INVALID_HANDLE_VALUE
    std::lock_guard<std::mutex> guard(TableLock());
    Table()[h] = std::move(object);
    return h;
}

std::shared_ptr<CKernelObject> KernelLookupObject(HANDLE h) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find(h);
    return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<CKernelObject> KernelUnregisterObject(HANDLE h) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find(h);
    if (it == Table().end())
        return nullptr;
    // Moved out before erasing, so the object outlives its entry until the caller drops it.
    std::shared_ptr<CKernelObject> object = std::move(it->second);
    Table().erase(it);
    return object;
}
