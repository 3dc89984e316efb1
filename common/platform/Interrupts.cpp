// The registry of temporary files and the handlers that remove them: sigaction on POSIX, the console
// control handler on Windows. Each slot's state is one lock-free atomic; its name is written while
// the slot is held for filling and read only while the slot is held for removal.
#include "platform/Interrupts.h"

#include "platform/OutputFolder.h"
#include "platform/WindowsApi.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

#ifdef _WIN32
#include "platform/Utf8.h"
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ea::platform {

namespace {

constexpr int kSlots = 64;

// A slot's life: free -> filling -> live -> (removing -> removed) -> free.
enum SlotState : int { kFree, kFilling, kLive, kRemoving, kRemoved };

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

#ifdef _WIN32
// The whole wide name: the handler runs on a thread of its own and deletes by name.
constexpr std::size_t kNameCapacity = 4096;
using NameChar = wchar_t;
#else
// The name inside the folder: NAME_MAX and its terminating zero.
constexpr std::size_t kNameCapacity = 256;
using NameChar = char;
#endif

struct Slot {
    std::atomic<int> State{kFree};
    int Folder = -1;
    NameChar Name[kNameCapacity]{};
};

Slot registry[kSlots];

void RemoveSlotFile(const Slot& slot) noexcept
{
#ifdef _WIN32
    DeleteFileW(slot.Name);
#else
    ::unlinkat(slot.Folder, slot.Name, 0);
#endif
}

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD)
{
    RemoveTemporaries();
    return FALSE; // on to the system's handler, which ends the process as usual
}

#else

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void OnInterrupt(int signal)
{
    const int savedErrno = errno;
    RemoveTemporaries();
    // Back to the usual action, which the signal, raised again, takes once the handler returns.
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
    errno = savedErrno;
}

#endif

} // namespace

int RegisterTemporary(const OutputFolder& folder, const std::string& name) noexcept
{
#ifdef _WIN32
    std::wstring wide;
    try {
        wide = folder.WidePath() + utf8::Widen(name);
    } catch (...) {
        return -1;
    }
#else
    const std::string& wide = name;
    if (folder.Descriptor() < 0)
        return -1;
#endif
    if (wide.size() >= kNameCapacity)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = registry[i];
        int expected = kFree;
        if (!slot.State.compare_exchange_strong(expected, kFilling))
            continue;
#ifndef _WIN32
        slot.Folder = folder.Descriptor();
#endif
        std::size_t at = 0;
        for (; at < wide.size(); ++at)
            slot.Name[at] = wide[at];
        slot.Name[at] = 0;
        slot.State.store(kLive);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int registration) noexcept
{
    if (registration < 0 || registration >= kSlots)
        return;
    std::atomic<int>& state = registry[registration].State;
    for (;;) {
        int seen = state.load();
        // A handler on another thread is removing the file; the process ends once it is done.
        if (seen == kRemoving) {
            std::this_thread::yield();
            continue;
        }
        if (state.compare_exchange_weak(seen, kFree))
            return;
    }
}

void RemoveTemporaries() noexcept
{
    for (Slot& slot : registry) {
        int expected = kLive;
        if (!slot.State.compare_exchange_strong(expected, kRemoving))
            continue;
        RemoveSlotFile(slot);
        slot.State.store(kRemoved);
    }
}

void RemoveTemporariesOnInterrupt()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = OnInterrupt;
        // One interruption at a time: the others wait until the files are gone.
        sigemptyset(&handler.sa_mask);
        for (const int other : kSignals)
            sigaddset(&handler.sa_mask, other);
        sigaction(signal, &handler, nullptr);
    }
#endif
}

} // namespace ea::platform
