// Internal to the binding: an event behind a HANDLE (kernel/EventApi.h).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kernel/posix/KernelObject.h"

// What the handles of one event share.
struct EventState {
    std::mutex lock;
    std::condition_variable signalled;
    bool bSignalled = false;
    bool bManualReset = false;
};

class CEventObject : public CKernelObject {
public:
    explicit CEventObject(std::shared_ptr<EventState> state) : m_state(std::move(state)) {}
    EventState& State() { return *m_state; }

private:
    std::shared_ptr<EventState> m_state;
};
