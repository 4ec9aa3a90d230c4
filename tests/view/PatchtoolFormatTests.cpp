/*
 * Feeds text to the format command through string streams and compares its status, output and
 * error text. The lines are handled one by one, so a line that cannot be read costs the final
 * status but not the output of the others.
 */
#include "FormatCommand.h"

#include <gtest/gtest.h>

#include <sstream>

/*  `patchtool format` run on a stream: one text a line, hex or decimal ids,
    notes and blank lines skipped, bad lines reported by number.
*/
namespace
{
struct Run
{
    int status;
    std::string out, err;
};

Run format (const std::string& input)
{
    std::istringstream in (input);
    std::ostringstream out, err;
    const int status = formatLines (in, out, err);
    return { status, out.str(), err.str() };
}
} // namespace

TEST (PatchtoolFormat, PrintsOneTextPerLine)
{
    const auto run = format ("# the cutoff of a filter\n"
                             "0x3001B 80 0\n"
                             "196635 79\n" // 0x3001B in decimal, linked value left out
                             "\n"
                             "0X30012 127 2\r\n"
                             "0x30027 14 0\n"
                             "0x30017 64 0\n" // morph: the empty text
                             "0x30007 1 0\n"
                             "0x30003 +69 -0\n");

    EXPECT_EQ (run.status, 0);
    EXPECT_EQ (run.err, "");
    // Seven input lines carry a value, and seven lines come out; the empty text still takes a line
    // of its own. The literal is split after \xb1 because a hex escape takes in all the hex digits
    // that follow, and the 7 would become part of it.
    EXPECT_EQ (run.out, "1.0KHz\n988Hz\n392Hz\n\xc2\xb1"
                        "7.0 (5th)\n\n--\n440.0Hz\n");
}

TEST (PatchtoolFormat, ReportsLinesItCannotReadAndGoesOn)
{
    // Only the first and last lines are good. Both are printed, which shows that the six errors
    // between them do not stop the run. Line numbers start at 1.
    const auto run = format ("0x30001 5\n"
                             "0x30001\n"
                             "0x30001 1 2 3\n"
                             "0x3000G 1\n"
                             "0x30001 99999999999\n"
                             "0x30001 --5\n"
                             "0x 1\n"
                             "0x30001 7\n");

    EXPECT_EQ (run.status, 1);
    EXPECT_EQ (run.out, "5\n7\n");
    EXPECT_EQ (run.err, "line 2: expected FORMAT VALUE [LINKED]\n"
                        "line 3: expected FORMAT VALUE [LINKED]\n"
                        "line 4: \"0x3000G\" is not a whole number that fits an int\n"
                        "line 5: \"99999999999\" is not a whole number that fits an int\n"
                        "line 6: \"--5\" is not a whole number that fits an int\n"
                        "line 7: \"0x\" is not a whole number that fits an int\n");
}

TEST (PatchtoolFormat, TakesNoArguments)
{
    std::ostringstream out, err;
    EXPECT_EQ (runFormatCommand ({ "extra" }, out, err), 1);
    EXPECT_EQ (out.str(), "");
    EXPECT_NE (err.str().find ("usage"), std::string::npos);
}
