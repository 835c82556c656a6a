// The run timer: elapsed time with its borrows, the elapsed-time line, and the misuse errors.
#include "vorn_test.h"

using fake::H;

namespace {

ClockReading At(int h, int m, int s, int hh)
{
    return ClockReading{h, m, s, hh};
}

struct TimerCase {
    ClockReading start, stop;
    ElapsedFields elapsed;
    const char* shown;   // between "Time elapsed: " and " seconds"
};

void PrintTo(const TimerCase& c, std::ostream* os)
{
    *os << c.shown;
}

const TimerCase kTimerCases[] = {
    {At(10, 0, 5, 50), At(10, 1, 5, 20), {0, 1, -1, 70}, "59.70"},
    {At(10, 59, 59, 99), At(11, 0, 0, 0), {0, 0, 0, 1}, "0.01"},
    {At(10, 5, 30, 0), At(11, 5, 10, 0), {1, -1, 40, 0}, "3580.00"},
    {At(12, 34, 56, 78), At(12, 34, 56, 78), {0, 0, 0, 0}, "0.00"},
    {At(8, 0, 0, 0), At(9, 2, 3, 4), {1, 2, 3, 4}, "3723.04"},
    {At(10, 0, 0, 0), At(10, 1, 5, 7), {0, 1, 5, 7}, "65.07"},
    // Past midnight into the same hour, earlier within it: taken as one day, so negative.
    {At(10, 30, 0, 0), At(10, 20, 0, 0), {-1, 50, 0, 0}, "-600.00"},
};

class TimedRun : public VornTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimedRun, ClosingShowsTheElapsedTime)
{
    const TimerCase& c = GetParam();
    fake::AddFile("C:\\WORK", "A.TXT");
    H.clock = {c.start, c.stop};
    ASSERT_EQ(Run({"a.txt"}), 0);

    EXPECT_EQ(Timer.ElapsedTime.hours, c.elapsed.hours);
    EXPECT_EQ(Timer.ElapsedTime.minutes, c.elapsed.minutes);
    EXPECT_EQ(Timer.ElapsedTime.seconds, c.elapsed.seconds);
    EXPECT_EQ(Timer.ElapsedTime.hundredths, c.elapsed.hundredths);
    std::string line = "Time elapsed: "s + c.shown + " seconds";
    EXPECT_EQ(Output(), "\r\ndone!\r\n" + line + "\r\n");
    // The start is read before any output, the stop after the closing's line end.
    ASSERT_EQ(H.clockAt.size(), 2u);
    EXPECT_EQ(H.clockAt[0], 0u);
    EXPECT_EQ(H.transcript.substr(H.clockAt[1]), "done!\r\n" + line + "\r\n");
    // No colour code of its own: light grey, as "done!" left it.
    EXPECT_TRUE(Shows(5, 1, "done!", 0x07));
    EXPECT_TRUE(Shows(6, 1, line, 0x07));
}

INSTANTIATE_TEST_SUITE_P(Examples, TimedRun, ::testing::ValuesIn(kTimerCases));

using TimerTest = VornTest;

TEST_F(TimerTest, ChangeOfDayEndsTheClosingWithStatus2)
{
    fake::AddFile("C:\\WORK", "A.TXT");
    fake::AddFile("C:\\WORK", "B.TXT");
    H.clock = {At(23, 59, 58, 0), At(0, 0, 1, 0)};
    EXPECT_EQ(Run({"a.txt"}), 2);
    EXPECT_EQ(Output(), "<erase B.TXT>\r\n Error: Timer can not handle change of day\r\n");
    EXPECT_EQ(H.warnings, " Error: Timer can not handle change of day\r\n");
    // Written plainly, in the dark grey that the separator left.
    EXPECT_TRUE(Shows(5, 1, " Error: Timer can not handle change of day", 0x08));
    ExpectCursor(6, 1);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (std::vector<std::string>{"A.TXT"}));
}

// The timer's operations called on their own, from the program's start state.
TEST_F(TimerTest, StopTwiceIsError1)
{
    TextAttribute = 0x4E;
    EXPECT_EQ(fake::Capture(StopTimer), fake::kReturned);   // accepted from the start state
    EXPECT_EQ(fake::Capture(StopTimer), 1);
    EXPECT_EQ(H.transcript, " Error: Must Use StartTimer before StopTimer\r\n");
    EXPECT_EQ(H.warnings, H.transcript);
    EXPECT_TRUE(Shows(0, 1, " Error: Must Use StartTimer before StopTimer", 0x4E));
    ExpectCursor(1, 1);
    EXPECT_EQ(H.clockAt.size(), 1u) << "the failing stop takes no reading";
}

TEST_F(TimerTest, DisplayWithoutStopIsError3)
{
    StartTimer();
    EXPECT_EQ(fake::Capture(DispTime), 3);
    EXPECT_EQ(H.transcript, " Error: Internal - Must StopTimer before DispTime\r\n");

    fake::Reset();
    StopTimer();
    StartTimer();   // re-arms after a stop
    EXPECT_EQ(fake::Capture(DispTime), 3);
    EXPECT_EQ(H.transcript, " Error: Internal - Must StopTimer before DispTime\r\n");
}

TEST_F(TimerTest, StopFromTheStartStateMeasuresFromMidnight)
{
    H.clock = {At(1, 2, 3, 4)};
    StopTimer();
    DispTime();
    EXPECT_EQ(Timer.ElapsedTime.hours, 1);
    EXPECT_EQ(Timer.ElapsedTime.minutes, 2);
    EXPECT_EQ(Timer.ElapsedTime.seconds, 3);
    EXPECT_EQ(Timer.ElapsedTime.hundredths, 4);
}

TEST_F(TimerTest, SecondStartReplacesTheFirst)
{
    H.clock = {At(9, 0, 0, 0), At(9, 0, 1, 0), At(10, 0, 0, 0), At(10, 0, 2, 50)};
    StartTimer();
    StopTimer();
    StartTimer();
    StopTimer();
    DispTime();
    EXPECT_EQ(fake::Str(ElapsedLine()), "Time elapsed: 2.50 seconds");
}

TEST_F(TimerTest, BorrowsRaiseTheStopReadingItself)
{
    H.clock = {At(10, 0, 5, 50), At(10, 1, 5, 20)};
    StartTimer();
    StopTimer();
    DispTime();
    EXPECT_EQ(Timer.StopTime.hundredths, 120);
    EXPECT_EQ(Timer.StopTime.seconds, 5);
    EXPECT_EQ(Timer.TimerStopped, 1);
}

}  // namespace
