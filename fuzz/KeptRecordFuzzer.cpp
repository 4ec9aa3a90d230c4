#include "standalone/QORKeptPatchesRecord.h"

#include <cstdio>
#include <cstdlib>

/*  Arbitrary bytes as the record an ending left of the patches it kept, read
    at every start before any window: a record that is read tells of a patch,
    and written back as the program writes a record (the framework's JSON
    writer) it reads back the same.
*/
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    QORKeptPatchesRecord::Record record;

    if (QORKeptPatchesRecord::parse (reinterpret_cast<const char*> (data), size, record).isNotEmpty())
        return 0;

    if (record.kept.isEmpty() && record.notKept.isEmpty())
        fail ("a record that tells of no patch was read");

    // As the program writes it.
    const auto text = QORKeptPatchesRecord::toText (record);

    QORKeptPatchesRecord::Record again;

    if (const auto why = QORKeptPatchesRecord::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), again); why.isNotEmpty())
        fail (("a record written back is not read: " + why).toRawUTF8());

    if (again.why != record.why || again.kept != record.kept || again.notKept != record.notKept || again.remarks != record.remarks)
        fail ("a record written back reads back otherwise");

    return 0;
}
