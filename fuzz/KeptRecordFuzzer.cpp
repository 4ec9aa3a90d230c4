#include "standalone/QORKeptPatchesFolder.h"
#include "standalone/QORKeptPatchesRecord.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

/*  Arbitrary bytes as the record an ending left of the patches it kept, read
    at every start before any window: a record that is read tells of a patch,
    and written back as the program writes a record (the framework's JSON
    writer) it reads back the same. Left in an ending's folder, the bytes are
    read through the folder as a start opens it, to the same outcome.
*/
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

bool same (const QORKeptPatchesRecord::Record& a, const QORKeptPatchesRecord::Record& b)
{
    return a.why == b.why && a.kept == b.kept && a.notKept == b.notKept && a.remarks == b.remarks;
}

/** A place of the fuzzer's own with one ending's folder in it, gone at exit. */
struct Place
{
    Place()
    {
        char pattern[] = "/tmp/kept-record-fuzz-XXXXXX";

        if (::mkdtemp (pattern) == nullptr)
            fail ("no folder for the record could be made");

        folder = juce::File (pattern);
        ::mkdir (ending().getFullPathName().toRawUTF8(), 0700);
        opened = QORKeptPatchesFolder::openPlace (folder);

        if (! opened.isOpen())
            fail ("the fuzzer's own place is not read");
    }

    ~Place() { folder.deleteRecursively(); }

    juce::File ending() const { return folder.getChildFile ("2026-12-17 10-00-00"); }

    juce::File folder;
    QORKeptPatchesFolder::Opened opened;
};

/** Reads the bytes as a start reads them from an ending's folder. */
QORKeptPatchesRecord::Reading readFromAFile (const uint8_t* data, size_t size, QORKeptPatchesRecord::Record& record)
{
    static Place place;
    const auto file = QORKeptPatchesRecord::fileIn (place.ending());
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (fd < 0 || (size > 0 && ::write (fd, data, size) != (ssize_t) size) || ::close (fd) != 0)
        fail ("the record could not be left in its folder");

    return QORKeptPatchesRecord::readUntold (place.opened.handle.get(), place.ending().getFileName().toStdString(), place.ending(), record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using Outcome = QORKeptPatchesRecord::Reading::Outcome;
    QORKeptPatchesRecord::Record record, fromFile;
    const auto why = QORKeptPatchesRecord::parse (reinterpret_cast<const char*> (data), size, record);
    const auto reading = readFromAFile (data, size, fromFile);

    if (why.isNotEmpty())
    {
        if (reading.outcome != Outcome::refused)
            fail ("bytes that are no record were read from a file");

        return 0;
    }

    if (reading.outcome != Outcome::read || ! same (fromFile, record))
        fail ("a record was read otherwise from a file");

    if (record.kept.isEmpty() && record.notKept.isEmpty())
        fail ("a record that tells of no patch was read");

    // As the program writes it.
    const auto text = QORKeptPatchesRecord::toText (record);

    QORKeptPatchesRecord::Record again;

    if (const auto whyNot = QORKeptPatchesRecord::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), again); whyNot.isNotEmpty())
        fail (("a record written back is not read: " + whyNot).toRawUTF8());

    if (! same (again, record))
        fail ("a record written back reads back otherwise");

    return 0;
}
