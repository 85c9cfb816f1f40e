// Test-only: the modelled lines of the pseudo-terminals opened as ports, by descriptor.
#include "kernel/testing/LineModel.h"

#include <map>
#include <memory>
#include <mutex>

#include "kernel/linux/KernelFile.h"
#include "kernel/linux/KernelObject.h"
#include "kernel/testing/TestCalls.h"

namespace {

std::mutex g_lock;
// The kind given to each pseudo-terminal port opened from now on; None gives it no line.
KernelLine g_kind = KernelLine::None;
// The binding owns each line while its port is open.
std::map<int, std::weak_ptr<CModelledLine>> g_lines;

// Null when the handle names no file object or its descriptor has no live line.
std::shared_ptr<CModelledLine> LineOf(HANDLE hPort) {
    std::shared_ptr<CFileObject> file = KernelLookup<CFileObject>(hPort);
    return file ? KernelTestLineOf(file->Descriptor()) : nullptr;
}

} // namespace

void KernelModelLine(KernelLine kind) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Ports still open keep their line object, but KernelTestLineOf no longer finds it.
    g_lines.clear();
    g_kind = kind;
}

std::shared_ptr<CModelledLine> KernelTestNewLine(int fd) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_kind == KernelLine::None)
        return nullptr;
    auto line = std::make_shared<CModelledLine>(g_kind);
    // Only a weak reference is kept; a descriptor number reused by a later port overwrites its
    // entry.
    g_lines[fd] = line;
    return line;
}

std::shared_ptr<CModelledLine> KernelTestLineOf(int fd) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_lines.find(fd);
    // lock yields null once the binding has dropped the line, though its entry stays.
    return it == g_lines.end() ? nullptr : it->second.lock();
}

BOOL KernelModelledLineIdleAt(HANDLE hPort, std::chrono::steady_clock::time_point& at) {
    std::shared_ptr<CModelledLine> line = LineOf(hPort);
    return line && line->IdleAt(at) ? TRUE : FALSE;
}

BOOL KernelStopModelledTransmitter(HANDLE hPort) {
    std::shared_ptr<CModelledLine> line = LineOf(hPort);
    // Only the Uart kind has a Live flag; the USB kinds return FALSE.
    if (!line || line->Flag() != TxFlag::Live)
        return FALSE;
    line->StopTransmitter();
    return TRUE;
}
