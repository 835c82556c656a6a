// Text routines (separators, letter case, numbers, shown text) and the file routines.
#include "util/files.h"
#include "util/strings.h"

#include "vorn_test.h"

using fake::EntryNamed;
using fake::H;
using fake::Str;
using fake::ToText;

namespace {

// Checks text routines by passing a plain string through ToText, calling the routine and comparing
// its result, turned back by Str, with a table entry or a value built in a loop. The file routines
// run against a fake host instead: a fixture fills its disk, the test calls the routine, and the
// outcome is compared along with what the host recorded in H. Those records pile up during a test,
// so a check on the first call needs the list cleared between cases.
TEST(Backslash, Table)
{
    // Stripping depends on the character before the backslash: a colon protects it, so "C:\" and
    // ":\" stay whole, while "AB\" of the same length as "C:\" loses it. A lone backslash strips
    // to an empty text.
    struct {
        const char* text;
        const char* added;
        const char* stripped;
    } cases[] = {
        {"", "\\", ""},
        {"\\", "\\", ""},
        {"C:", "C:\\", "C:"},
        {"C:\\", "C:\\", "C:\\"},
        {":\\", ":\\", ":\\"},
        {"AB\\", "AB\\", "AB"},
        {"C:\\DIR", "C:\\DIR\\", "C:\\DIR"},
        {"C:\\DIR\\", "C:\\DIR\\", "C:\\DIR"},
        {"C:\\\\", "C:\\\\", "C:\\"},   // one backslash only: the drive root is left
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(AddBackslash(ToText(c.text))), c.added) << c.text;
        EXPECT_EQ(Str(StripBackslash(ToText(c.text))), c.stripped) << c.text;
    }
}

TEST(Backslash, LooksAtTheRealLastCharacterAtEveryLength)
{
    // Covers each length a text can have, so a routine that misjudges the last position fails at
    // some n.
    for (size_t n = 0; n <= 255; ++n) {
        std::string plain(n, 'a');
        // A full text has no room for the separator and keeps its 255 characters.
        EXPECT_EQ(Str(AddBackslash(ToText(plain))), n < 255 ? plain + "\\" : plain) << n;
        EXPECT_EQ(Str(StripBackslash(ToText(plain))), plain) << n;
        // With n at 0, n - 1 would wrap around to a huge size_t.
        if (n == 0)
            continue;
        // At n = 255 the text is full but already ends in a backslash, so adding changes nothing
        // and stripping leaves 254 characters.
        std::string ending = std::string(n - 1, 'a') + "\\";
        EXPECT_EQ(Str(AddBackslash(ToText(ending))), ending) << n;
        EXPECT_EQ(Str(StripBackslash(ToText(ending))), std::string(n - 1, 'a')) << n;
    }
}

TEST(LowerStr, LowersOnlyAToZ)
{
    EXPECT_EQ(Str(LowerStr(ToText("ReadMe.TXT"))), "readme.txt");
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    std::string lowered = Str(LowerStr(ToText(all)));
    // Must stop the test on failure, since the loop below indexes lowered by the length of all.
    ASSERT_EQ(lowered.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(all[i]);
        // 'A' is 0x41 and becomes 0x61. Bytes from 0x80 up must pass unchanged, whatever letters a
        // code page gives them.
        unsigned char want = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
        EXPECT_EQ(static_cast<unsigned char>(lowered[i]), want) << int(c);
    }
}

TEST(NumStr, SignAndDigitsOnly)
{
    // The lowest value has no positive counterpart in int32_t, so negating it before taking digits
    // would overflow.
    struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {125, "125"}, {3723, "3723"}, {-5, "-5"}, {-600, "-600"},
        {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(NumStr(c.value)), c.text);
}

TEST(CutAtCharacter, NeverSplitsAUtf8Character)
{
    const std::string q(6, 'q');
    // The limit counts bytes. With "qqq\xC3\xA9q" and 4, the first byte dropped would be \xA9, a
    // continuation byte, so the cut moves back to 3, before \xC3. In the runs of \x82 it moves
    // back from 5 to 2 and from 6 to 3, then gives up.
    struct {
        std::string text;
        unsigned int most;
        std::string cut;
    } cases[] = {
        {q, 6, q},
        {q, 9, q},
        {q, 4, "qqqq"},
        {"qqq\xC3\xA9q", 5, "qqq\xC3\xA9"},              // the cut after a whole character
        {"qqq\xC3\xA9q", 4, "qqq"},                       // before its second byte
        {"qq\xE2\x82\xACq", 4, "qq"},                     // a three-byte character
        {"q\xF0\x9F\x98\x80q", 4, "q"},                   // a four-byte character
        {"\xF0\x9F\x98\x80q", 3, ""},
        // Bytes that no UTF-8 lead byte precedes cost at most three: in a code page of one byte
        // per character each of them is a character.
        {"q\x82\x82\x82\x82\x82q", 5, "q\x82"},
        {"q\x82\x82\x82\x82\x82\x82q", 6, "q\x82\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(CutAtCharacter(ToText(c.text), c.most)), c.cut) << c.text << " at " << c.most;
}

TEST(ShownText, ReplacesControlCharactersAndDelete)
{
    for (int c = 1; c < 256; ++c) {
        std::string shown = Str(ShownText(ToText(std::string("a") + static_cast<char>(c))));
        // Bytes from 0x80 up are shown as they are. The leading "a" proves that the replacement
        // leaves its neighbour and the length alone.
        char want = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
        EXPECT_EQ(shown, std::string("a") + want) << c;
    }
}

class FileRoutinesTest : public VornTest {
protected:
    // ODD carries the archive bit beside the directory bit, so code that compares the attributes
    // for equality with kDirectory would take it for a file.
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\", "TOP.TXT");
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "RO.TXT", kReadOnly | kArchive);
        fake::AddFile("C:\\WORK", "HID.TXT", kHidden | kArchive);
        fake::AddFile("C:\\WORK", "SYS.TXT", kSystem);
        fake::AddSubdir("C:\\WORK", "SUB");
        fake::AddSubdir("C:\\WORK", "ODD", kDirectory | kArchive);
    }
};

TEST_F(FileRoutinesTest, SearchFindsFilesOrDirectoriesOnly)
{
    struct {
        const char* name;
        Found found;
    } cases[] = {
        {"a.txt", kFoundFile}, {"ro.txt", kFoundFile}, {"hid.txt", kFoundFile}, {"sys.txt", kFoundFile},
        {"sub", kFoundDirectories}, {"odd", kFoundDirectories}, {"s*", kFoundFile}, {"?d?", kFoundDirectories},
        {"*.txt", kFoundFile}, {"..\\top.txt", kFoundFile}, {"c:\\top.txt", kFoundFile}, {"c:\\work", kFoundDirectories},
        {"*.zip", kFoundNothing}, {"b.txt", kFoundNothing}, {"nodir\\a.txt", kFoundNothing}, {"q:a.txt", kFoundNothing},
        // Many stars against a long name: no search may try every way of dividing it.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*.txt", kFoundFile},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*.zip", kFoundNothing},
    };
    fake::AddFile("C:\\WORK", std::string(60, 'A') + ".TXT");
    for (const auto& c : cases) {
        EXPECT_EQ(SearchFinds(ToText(c.name)), c.found) << c.name;
        std::string search = "FindFirst "s + c.name + " 3F:";   // with every attribute bit
        EXPECT_EQ(H.calls.front().substr(0, search.size()), search);
        EXPECT_EQ(H.openSearches, 0) << c.name;
        H.calls.clear();
    }
    EXPECT_EQ(H.transcript, "");
}

TEST_F(FileRoutinesTest, EmptyNameNeverExists)
{
    H.emptyPatternFinds = true;   // a host whose search succeeds for an empty name
    EXPECT_EQ(SearchFinds(ToText("")), kFoundNothing);
    EXPECT_EQ(H.openSearches, 0);
}

TEST_F(FileRoutinesTest, AwaitedDeletionRemovesFilesOnly)
{
    auto outcome = [](const char* name) { return DisposeFile(EntryNamed(name), kDelete, kAwait); };
    EXPECT_EQ(outcome("sub"), kStayed);
    EXPECT_EQ(outcome("odd"), kStayed);
    EXPECT_EQ(outcome("ro.txt"), kStayedReadOnly);
    EXPECT_EQ(outcome("missing.txt"), kAlreadyGone);
    // A failure leaves nothing behind: later deletions go on.
    EXPECT_EQ(outcome("a.txt"), kDisposed);
    EXPECT_EQ(outcome("HID.TXT"), kDisposed);
    EXPECT_EQ(fake::Remaining("C:\\WORK"),
              (std::vector<std::string>{"RO.TXT", "SYS.TXT", "SUB", "ODD"}));
    EXPECT_EQ(H.transcript, "<erase sub refused><erase odd refused><erase ro.txt refused>"
                            "<erase missing.txt gone><erase a.txt><erase HID.TXT>");
}

TEST_F(FileRoutinesTest, CurrentDirWithAndWithoutTheBackslash)
{
    fake::ChangeDir("C:\\WORK\\SUB");
    EXPECT_EQ(Str(CurrentDir(0, true)), "C:\\WORK\\SUB\\");
    EXPECT_EQ(Str(CurrentDir(0, false)), "C:\\WORK\\SUB");
    fake::ChangeDir("C:\\");
    EXPECT_EQ(Str(CurrentDir(0, true)), "C:\\");
    // The root keeps its backslash even when none is asked for, because "C:" alone would mean the
    // current directory of that drive.
    EXPECT_EQ(Str(CurrentDir(0, false)), "C:\\");
    // Drive 4 is D, whatever the current drive.
    H.curDir['D' - 'A'] = "\\DATA";
    // Drive numbers count from 1, with 0 for the current drive, while curDir counts from 0, so D
    // is 4 here and index 3 there.
    EXPECT_EQ(Str(CurrentDir(4, true)), "D:\\DATA\\");
    EXPECT_EQ(H.calls.back(), "GetCurDir 4");
}

}  // namespace
