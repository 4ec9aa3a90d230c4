/*
 * Holds one list of added sources for the whole process, behind one mutex, and hands out copies of
 * it. The sources themselves are shared by pointer, so replacing the list leaves those a processor
 * already holds alive.
 */
#include "QORMidiDeviceSources.h"

#include <mutex>

namespace QORMidiDeviceSources
{
namespace
{
std::mutex& additionalLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<QORMidiDeviceSource>>& additional()
{
    static std::vector<std::shared_ptr<QORMidiDeviceSource>> sources;
    return sources;
}
} // namespace

void setAdditional (std::vector<std::shared_ptr<QORMidiDeviceSource>> sources)
{
    const std::lock_guard<std::mutex> g (additionalLock());
    additional() = std::move (sources);
}

std::vector<std::shared_ptr<QORMidiDeviceSource>> forNewProcessor()
{
    // Made fresh for each call, before the lock is taken.
    std::vector<std::shared_ptr<QORMidiDeviceSource>> sources { std::make_shared<QORSystemMidiDevices>() };
    const std::lock_guard<std::mutex> g (additionalLock());
    sources.insert (sources.end(), additional().begin(), additional().end());
    return sources;
}
} // namespace QORMidiDeviceSources
