// Undo mode of a build with a trash: the refusals, the words of every outcome after the act and in
// a listing, the prompt, and what an undo without /V says. The counts, and the line of a run to the
// trash that tells of the undo, are Linux's (linux_conventions_test.cpp).
#include "fake/fake_undo.h"
#include "vorn_test.h"

using fake::H;
using fake::U;

namespace {

using Names = std::vector<std::string>;

class UndoTest : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        U = fake::Undo{};
        fake::AddFile("C:\\WORK", "KEEP");
    }

    void Note(std::initializer_list<fake::NotedFile> files)
    {
        U.noted = true;
        U.files = files;
    }
};

TEST_F(UndoTest, Refusals)
{
    EXPECT_EQ(Run({"/u", "keep"}), 0);
    EXPECT_EQ(H.warnings, "Warning: /U takes no files to keep!\r\n");
    EXPECT_TRUE(U.calls.empty());
    SetUp();
    EXPECT_EQ(Run({"/U"}), 0);
    EXPECT_EQ(H.warnings, "Warning: nothing to undo in this folder!\r\n");
    EXPECT_EQ(U.calls, (Names{"StartUndo quiet"}));
}

// Every outcome, after the act under /V and in a listing, which only judges; the failures are red.
TEST_F(UndoTest, OutcomeWords)
{
    const struct {
        fake::NotedFile file;
        const char* done;
        const char* listed;
    } cases[] = {
        {{"BACK", kRestored}, "- restored.", "- would be restored."},
        {{"AGAIN", kAlreadyRestored}, "- already restored.", "- already restored."},
        {{"TAKEN", kNameTaken}, "- not restored: TAKEN exists.", "- would not be restored: TAKEN exists."},
        {{"EMPTIED", kNoLongerInTrash}, "- not restored: no longer in the trash.",
         "- would not be restored: no longer in the trash."},
        {{"DENIED", kRestoreDenied}, "- not restored: permission denied.",
         "- would not be restored: permission denied."},
        {{"ROFS", kRestoreReadOnlyFs}, "- not restored: read-only file system.",
         "- would not be restored: read-only file system."},
        {{"UNMOUNTED", kTrashNotFound}, "- not restored: the trash cannot be found.",
         "- would not be restored: the trash cannot be found."},
        {{"OTHER", kNotRestored}, "- not restored.", "- would not be restored."},
    };
    for (bool listing : {false, true}) {
        SetUp();
        for (const auto& c : cases)
            U.files.push_back(c.file);
        U.noted = true;
        EXPECT_EQ(Run({listing ? "/l" : "/v", "/u"}), 0);
        int row = 4;
        Names calls{listing ? "StartUndo judging" : "StartUndo"};
        for (const auto& c : cases) {
            std::string said = listing ? c.listed : c.done;
            std::string name = c.file.name;
            EXPECT_EQ(fake::Row(row), "file: " + name + " " + said);
            bool failed = c.file.outcome != kRestored && c.file.outcome != kAlreadyRestored;
            EXPECT_TRUE(Shows(row, 7 + static_cast<int>(name.size()) + 1, said.substr(0, 1),
                              failed && !listing ? 0x0C : 0x07))
                << name;
            calls.push_back((listing ? "Judge " : "Restore ") + name);
            ++row;
        }
        calls.push_back("FinishUndo");
        EXPECT_EQ(U.calls, calls);
    }
}

// Quiet, an undo says only what stayed in the trash.
TEST_F(UndoTest, QuietUndoSaysWhatStayed)
{
    Note({{"A", kRestored}, {"B", kNameTaken}, {"C", kAlreadyRestored}, {"D", kNoLongerInTrash}});
    EXPECT_EQ(Run({"/U"}), 0);
    EXPECT_EQ(Output(), "file: B - not restored: B exists.\r\nfile: D - not restored: no longer in the trash.\r\n" +
                            kClosing);
    EXPECT_EQ(Driver.FilesStayed, 2u);
    // Nothing is shown of each file as it comes back, so the host may bring them back as it likes.
    EXPECT_EQ(U.calls, (Names{"StartUndo quiet", "Restored A", "Restored B", "Restored C", "Restored D", "FinishUndo"}));
}

// The prompt asks only about a file that would come back; one answered no is left as it is.
TEST_F(UndoTest, PromptAsksToRestore)
{
    Note({{"A", kRestored}, {"B", kAlreadyRestored}, {"C", kRestored}});
    H.keys = {'x', 'y', 'n'};
    EXPECT_EQ(Run({"/p", "/v", "/u"}), 0);
    EXPECT_EQ(Output(), "Restore A (Y/n)? <key x>x\r\nRestore A (Y/n)? <key y>y\r\nfile: A - restored.\r\n"
                        "file: B - already restored.\r\n"
                        "Restore C (Y/n)? <key n>n\r\n" +
                            kClosing);
    EXPECT_EQ(U.calls, (Names{"StartUndo", "Judge A", "Restore A", "Judge B", "Restore B", "Judge C", "FinishUndo"}));
}

}  // namespace
