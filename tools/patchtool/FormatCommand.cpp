#include "FormatCommand.h"

#include "view/QORValueFormatting.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A whole number as the lines write it: an optional sign, then decimal digits
    or "0x" and hexadecimal digits; nothing may follow, and it must fit an int.
*/
std::optional<int> parseNumber (const std::string& word)
{
    const char* begin = word.data();
    const char* const end = begin + word.size();
    bool negative = false;

    if (begin != end && (*begin == '-' || *begin == '+'))
        negative = *begin++ == '-';

    int base = 10;

    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
    {
        base = 16;
        begin += 2;
    }

    // from_chars takes no sign of its own here, so that "--5" and "-+5" are refused.
    if (begin == end || *begin == '-' || *begin == '+')
        return std::nullopt;

    long long magnitude = 0;
    const auto [stop, error] = std::from_chars (begin, end, magnitude, base);

    if (error != std::errc() || stop != end)
        return std::nullopt;

    const long long n = negative ? -magnitude : magnitude;

    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;

    return (int) n;
}

std::vector<std::string> wordsOf (const std::string& line)
{
    std::istringstream words (line);
    std::vector<std::string> result;

    for (std::string word; words >> word;)
        result.push_back (word);

    return result;
}
} // namespace

int formatLines (std::istream& in, std::ostream& out, std::ostream& err)
{
    int status = 0;
    int lineNumber = 0;

    for (std::string line; std::getline (in, line);)
    {
        ++lineNumber;

        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        const auto words = wordsOf (line);

        if (words.empty() || words.front().front() == '#')
            continue;

        if (words.size() < 2 || words.size() > 3)
        {
            err << "line " << lineNumber << ": expected FORMAT VALUE [LINKED]\n";
            status = 1;
            continue;
        }

        int numbers[3] = { 0, 0, 0 }; // the linked value is 0 when left out
        bool readAll = true;

        for (size_t i = 0; i < words.size() && readAll; ++i)
        {
            const auto n = parseNumber (words[i]);

            if (! n)
            {
                err << "line " << lineNumber << ": \"" << words[i] << "\" is not a whole number that fits an int\n";
                status = 1;
                readAll = false;
            }
            else
            {
                numbers[i] = *n;
            }
        }

        if (! readAll)
            continue;

        out << formatParameterValue (numbers[0], numbers[1], numbers[2]).toStdString() << "\n";
    }

    return status;
}

int runFormatCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (! args.isEmpty())
    {
        err << "usage: patchtool format < LINES   (each line: FORMAT VALUE [LINKED])\n";
        return 1;
    }

    const auto status = formatLines (std::cin, out, err);

    // The stream reads a failed read (a folder given as input, a device error)
    // as the end of the lines; only the C stream underneath tells them apart.
    if (std::ferror (stdin) != 0)
    {
        const int error = errno;
        struct stat input
        {
        };
        const bool folder = ::fstat (STDIN_FILENO, &input) == 0 && S_ISDIR (input.st_mode);

        const std::string why = folder ? "it is a folder" : (error != 0 ? std::strerror (error) : "a read failed");
        err << "patchtool: standard input could not be read (" << why << ")\n";
        return 1;
    }

    return status;
}
