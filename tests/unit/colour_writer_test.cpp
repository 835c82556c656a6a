// The colour-code writer: reading code texts, PipeWrite, PipeWriteLn and the separator line.
#include "util/screen.h"

#include "vorn_test.h"

using fake::H;
using fake::ToText;

namespace {

TEST(CodeValue, ReadsOneOrTwoCharactersAsANumber)
{
    struct {
        const char* code;
        int value;
    } cases[] = {
        {"07", 7}, {" 7", 7}, {"+7", 7}, {"$F", 15}, {"$a", 10}, {"7", 7}, {"99", 99},
        {"-7", -7}, {"-0", 0},
        {"7 ", 0}, {"7x", 0}, {"x7", 0}, {"  ", 0}, {"", 0}, {" ", 0}, {"+", 0}, {"-", 0},
        {"$", 0}, {"+$", 0}, {" $", 0}, {"$g", 0}, {"1$", 0}, {"$$", 0}, {"--", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeValue(ToText(c.code)), c.value) << "'" << c.code << "'";
}

struct WriteCase {
    const char* text;
    const char* shown;        // what reaches the screen
    unsigned char shownAttr;  // the attribute of every shown character
    unsigned char finalAttr;  // the attribute afterwards
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << "'" << c.text << "'";
}

// The screen starts in yellow on blue, so that a change of either half shows.
const WriteCase kWriteCases[] = {
    {"", "", 0x1E, 0x1E},
    {"|15Hi", "Hi", 0x1F, 0x1F},
    {"|01x", "x", 0x11, 0x11},
    {"|16", "", 0x1E, 0x0E},
    {"|23", "", 0x1E, 0x7E},
    {"|00", "", 0x1E, 0x1E},
    {"|24", "", 0x1E, 0x1E},
    {"|99", "", 0x1E, 0x1E},
    {"|-5", "", 0x1E, 0x1E},
    {"|$0", "", 0x1E, 0x1E},
    {"|7x", "", 0x1E, 0x1E},
    {"| 7", "", 0x1E, 0x17},
    {"|+7", "", 0x1E, 0x17},
    {"|7 ", "", 0x1E, 0x1E},
    {"|$F", "", 0x1E, 0x1F},
    {"|$a", "", 0x1E, 0x1A},
    {"ab|", "ab", 0x1E, 0x1E},
    {"ab|9", "ab", 0x1E, 0x19},
    {"||15", "5", 0x1E, 0x1E},   // the first code text is '|1'
    {"|Hello", "llo", 0x1E, 0x1E},
};

class PipeWriteTable : public VornTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PipeWriteTable, ShowsAllButTheCodes)
{
    const WriteCase& c = GetParam();
    fake::Reset(0x1E);
    PipeWrite(ToText(c.text));
    EXPECT_EQ(H.transcript, c.shown);
    EXPECT_TRUE(Shows(0, 1, c.shown, c.shownAttr));
    ExpectCursor(0, 1 + static_cast<int>(std::string(c.shown).size()));
    EXPECT_EQ(TextAttribute, c.finalAttr);
    EXPECT_FALSE(H.unflushed);
}

INSTANTIATE_TEST_SUITE_P(Codes, PipeWriteTable, ::testing::ValuesIn(kWriteCases));

using PipeWriteTest = VornTest;

TEST_F(PipeWriteTest, EachCharacterInTheColoursOfItsMoment)
{
    fake::Reset(0x1E);
    PipeWrite(ToText("a|12b|20c|07"));
    EXPECT_TRUE(Shows(0, 1, "a", 0x1E));
    EXPECT_TRUE(Shows(0, 2, "b", 0x1C));
    EXPECT_TRUE(Shows(0, 3, "c", 0x4C));
    EXPECT_EQ(TextAttribute, 0x47);
}

TEST_F(PipeWriteTest, HandsControlCharactersOnOneByOne)
{
    PipeWrite(ToText("ab\a\bc"));
    EXPECT_EQ(H.transcript, "ab\a\bc");
    EXPECT_EQ(H.bells, 1);
    EXPECT_EQ(fake::Row(0), "ac");
}

TEST_F(PipeWriteTest, ScansAFullLengthTextToItsEnd)
{
    // A code text of one character at the very end: '|' at 254, '9' at 255.
    std::string text = std::string(253, 'x') + "|9";
    PipeWrite(ToText(text));
    EXPECT_EQ(H.transcript, std::string(253, 'x'));
    EXPECT_EQ(TextAttribute, 0x09);

    fake::Reset();
    PipeWrite(ToText(std::string(255, 'y')));
    EXPECT_EQ(H.transcript, std::string(255, 'y'));
    ExpectCursor(3, 16);
}

TEST_F(PipeWriteTest, LineEndsAreCutWithTheText)
{
    struct {
        std::string text, written;
    } cases[] = {
        {"", "\r\n"},
        {"ab", "ab\r\n"},
        {std::string(253, 'a'), std::string(253, 'a') + "\r\n"},
        {std::string(254, 'a'), std::string(254, 'a') + "\r"},
        {std::string(255, 'a'), std::string(255, 'a')},
        // A '|' at the end takes the line end as its code text.
        {"ab|", "ab"},
        {"ab|1", "ab\n"},
    };
    for (const auto& c : cases) {
        fake::Reset();
        PipeWriteLn(ToText(c.text));
        EXPECT_EQ(H.transcript, c.written) << c.text.size() << " characters";
    }
}

TEST_F(PipeWriteTest, ALineOf254EndsBackAtItsFirstColumn)
{
    PipeWriteLn(ToText(std::string(254, 'a')));
    ExpectCursor(3, 1);
    fake::Reset();
    PipeWriteLn(ToText(std::string(255, 'a')));
    ExpectCursor(3, 16);
}

struct LineCase {
    unsigned char ch, lastColumn, colour;
    int startColumn;
    std::string written;
    int endRow, endColumn;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << "'" << c.ch << "' to " << int(c.lastColumn) << " from " << c.startColumn;
}

const LineCase kLineCases[] = {
    {'-', 80, 8, 1, std::string(80, '-') + "\r\n", 2, 1},
    {'-', 40, 8, 41, "", 0, 41},
    {'-', 40, 8, 40, "-", 0, 41},
    {'*', 79, 2, 1, std::string(79, '*'), 0, 80},   // no line end below column 80
    {'=', 85, 4, 75, "======\r\n=====", 2, 6},
    {'-', 255, 8, 1, std::string(80, '-') + "\r\n" + std::string(175, '-'), 4, 16},
};

class DrawLineTable : public VornTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DrawLineTable, DrawsFromTheCursorToTheLastColumn)
{
    const LineCase& c = GetParam();
    fake::Reset(0x1E);
    fake::SetCursor(0, c.startColumn);
    DrawLine(c.ch, c.lastColumn, c.colour);
    EXPECT_EQ(H.transcript, c.written);
    ExpectCursor(c.endRow, c.endColumn);
    // The foreground is set in every case, the background is kept.
    EXPECT_EQ(TextAttribute, 0x10 | c.colour);
    EXPECT_FALSE(H.unflushed);
}

INSTANTIATE_TEST_SUITE_P(Lines, DrawLineTable, ::testing::ValuesIn(kLineCases));

using DrawLineTest = VornTest;

TEST_F(DrawLineTest, SeparatorLeavesAnEmptyLineBelowIt)
{
    fake::Reset(0x1E);
    DrawLine('-', 80, 8);
    EXPECT_TRUE(Shows(0, 1, std::string(80, '-'), 0x18));
    EXPECT_EQ(fake::Row(1), "");
    ExpectCursor(2, 1);
}

}  // namespace
