// Test-only: the modelled lines of the pseudo-terminals opened as ports, by descriptor.
#include "kernel/testing/LineModel.h"

#include <map>
#include <memory>
#include <mutex>

#include "kernel/posix/KernelFile.h"
#include "kernel/posix/KernelObject.h"
#include "kernel/testing/CModelledLine.h"
#include "kernel/testing/KernelTesting.h"

namespace {

std::mutex g_lock;
// The kernel binding owns each line while its port is open.
std::map<int, std::weak_ptr<CModelledLine>> g_lines;

std::shared_ptr<CModelledLine> LineOf(HANDLE hPort) {
    std::shared_ptr<CFileObject> file = KernelLookup<CFileObject>(hPort);
    if (!file)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_lines.find(file->Descriptor());
    return it == g_lines.end() ? nullptr : it->second.lock();
}

} // namespace

void KernelModelLine(KernelLine kind) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_lines.clear();
    }
    if (kind == KernelLine::None) {
        KernelSetLineDriverSource({});
        return;
    }
    KernelSetLineDriverSource([kind](int fd) -> std::shared_ptr<CLineDriver> {
        auto line = std::make_shared<CModelledLine>(kind);
        std::lock_guard<std::mutex> guard(g_lock);
        g_lines[fd] = line;
        return line;
    });
}

BOOL KernelModelledLineIdleAt(HANDLE hPort, std::chrono::steady_clock::time_point& at) {
    std::shared_ptr<CModelledLine> line = LineOf(hPort);
    return line && line->IdleAt(at) ? TRUE : FALSE;
}

BOOL KernelStopModelledTransmitter(HANDLE hPort) {
    std::shared_ptr<CModelledLine> line = LineOf(hPort);
    if (!line || line->Flag() != TxFlag::Live)
        return FALSE;
    line->StopTransmitter();
    return TRUE;
}
