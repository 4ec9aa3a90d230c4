#include "standalone/QORKeptPatches.h"
#include "standalone/QORKeptPatchesRecord.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/*  What a start looks through for the records of kept patches it has not yet
    told: a place holding the argument's count of endings already told, and
    about twenty new ones among them. The time may grow with the count of endings,
    by one look at each told one, and no faster.
*/
namespace
{
void BM_FindRecordsToTell (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("lumivor-kept-bench");
    const auto place = folder.getChildFile ("Lumivor kept patches");
    place.createDirectory();
    const auto told = (int) state.range (0);

    for (int n = 0; n < told + 20; ++n)
    {
        const auto ending = place.getChildFile ("2026-12-17 10-00-00 (" + juce::String (n).paddedLeft ('0', 6) + ")");
        ::mkdir (ending.getFullPathName().toRawUTF8(), 0700);
        QORKeptPatchesRecord::Record record;
        record.why = "a termination signal";
        record.kept.add (ending.getChildFile ("Pad.pch").getFullPathName());
        const auto folderHandle = ::open (ending.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QORKeptPatchesRecord::write (folderHandle, ending, record);

        if (n % (told / 20 + 1) != 0)
            QORKeptPatchesRecord::markTold (folderHandle, ending);

        ::close (folderHandle);
    }

    for (auto _ : state)
    {
        auto found = QORKeptPatches::findToTell ({ place });
        benchmark::DoNotOptimize (found.records);
    }

    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_FindRecordsToTell)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond);
