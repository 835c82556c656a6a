// The fixture of the unit tests: a fresh fake host and the core in its start-of-program state.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "fake/fake_host.h"
#include "host/common.h"

using namespace std::string_literals;

// The closing of a run that ends as it should, after the blank line before it.
inline const std::string kClosing = "\r\ndone!\r\nTime elapsed: 0.00 seconds\r\n";

class VornTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::Reset();
        ResetCore();
    }

    // One whole run with these parameters; gives its exit status.
    int Run(const std::vector<std::string>& args)
    {
        fake::H.args = args;
        int status = fake::Capture([] { RunVorn(); });
        EXPECT_EQ(fake::H.openSearches, 0) << "a search was left open";
        EXPECT_FALSE(fake::H.keyReadUnflushed) << "a key was read before the prompt was shown";
        return status;
    }

    // What a run wrote after the banner and the separator line.
    static std::string Output()
    {
        const std::string separator = std::string(80, '-') + "\r\n";
        const std::string& t = fake::H.transcript;
        size_t at = t.find(separator);
        return at == std::string::npos ? t : t.substr(at + separator.size());
    }

    // The screen shows text from row (from 0) and column (from 1) on, every cell in attr.
    static ::testing::AssertionResult Shows(int row, int column, const std::string& text,
                                            unsigned char attr)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const fake::Cell& cell = fake::H.screen[row][column - 1 + static_cast<int>(i)];
            if (cell.ch != static_cast<unsigned char>(text[i]) || cell.attr != attr)
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << column + static_cast<int>(i) << ": '"
                       << cell.ch << "' in " << std::hex << int(cell.attr) << ", wanted '"
                       << text[i] << "' in " << int(attr);
        }
        return ::testing::AssertionSuccess();
    }

    static void ExpectCursor(int row, int column)
    {
        EXPECT_EQ(fake::H.row, row);
        EXPECT_EQ(fake::H.column + 1, column);
    }
};

// A file of a report or listing test: its name and attributes, what the host makes of it, and the
// words after its name under /V and under /L.
struct OutcomeCase {
    const char* name;
    unsigned char attr;
    Outcome outcome;
    const char* done;
    const char* listed;
};

// Each case's file beside KEEP, which the run keeps; the host refuses it as the case says.
inline void AddOutcomeFiles(const OutcomeCase* cases, int count)
{
    fake::AddFile("C:\\WORK", "KEEP");
    for (int i = 0; i < count; ++i) {
        fake::AddFile("C:\\WORK", cases[i].name, cases[i].attr);
        if (cases[i].outcome != kDisposed && cases[i].outcome != kStayedReadOnly)
            fake::H.refusals[cases[i].name] = cases[i].outcome;
    }
}

// Rows 4 on tell each case's words, in order; only a failure of the act is red.
inline void ExpectOutcomeRows(const OutcomeCase* cases, int count, bool listing)
{
    for (int i = 0; i < count; ++i) {
        const OutcomeCase& c = cases[i];
        std::string name = c.name + " "s, words = listing ? c.listed : c.done;
        std::string row = fake::Row(4 + i);
        EXPECT_EQ(row, "file: " + name + words);
        unsigned char colour = !listing && c.outcome != kDisposed && c.outcome != kAlreadyGone ? 0x0C : 0x07;
        for (size_t at = 6 + name.size(); at < row.size(); ++at)
            EXPECT_EQ(fake::H.screen[4 + i][at].attr, colour) << row;
    }
}
