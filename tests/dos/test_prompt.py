"""The confirmation dialogue of /P with keys from the BIOS keyboard buffer, and Ctrl-Break, in
VORN.EXE under DOSBox."""
import unittest

from dosrun import (BREAK_AT_FIRST_DELETE, KEY_BACKSPACE, KEY_CTRL_G, KEY_ENTER, KEY_F1,
                    KEY_N_LOWER, KEY_Y_LOWER, KEY_Y_UPPER, DosCase, Job)

WHITE, GREY = 0x0F, 0x07


def prompt(name):
    return f"Delete {name} (Y/n)? "


def report(name):
    return f"file: {name} - deleted."


class Prompt(DosCase):
    keys = [KEY_Y_LOWER,                                        # A.TXT
            KEY_N_LOWER,                                        # B.TXT
            KEY_ENTER, KEY_CTRL_G, KEY_BACKSPACE, KEY_Y_LOWER,  # C.TXT
            KEY_F1, KEY_Y_UPPER]                                # D.TXT
    # E.TXT finds no key left: the harness answers the read with a Ctrl-Break.
    jobs = {"prompt": Job("/p keep.me /v", keys=keys)}

    @classmethod
    def make_disk(cls, disk):
        for name in ("KEEP.ME", "A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"):
            disk.add(name)

    def test_each_key_is_one_answer(self):
        r = self.results["prompt"]
        self.assertEqual(r.rows()[4:17], [
            prompt("A.TXT") + "y", report("A.TXT"),
            prompt("B.TXT") + "n",
            # Enter, BEL and BS are echoed as what they do, and none of them answers.
            prompt("C.TXT").rstrip(), prompt("C.TXT").rstrip(), prompt("C.TXT").rstrip(),
            prompt("C.TXT") + "y", report("C.TXT"),
            # F1 comes as two characters, 0 and its scan code 59, and so as two answers.
            prompt("D.TXT") + "\0", prompt("D.TXT") + ";", prompt("D.TXT") + "Y", report("D.TXT"),
            prompt("E.TXT") + "^C",
        ])
        self.assertEqual(r.runs(4), [("Delete ", GREY), ("A.TXT", WHITE), (" (Y/n)? y", GREY)])

    def test_a_break_at_the_key_read_ends_the_run(self):
        r = self.results["prompt"]
        self.assertEndedWith(r, 255)
        self.assertEqual(r.cursor, (17, 0))
        self.assertEqual(self.disk.names(), ["B.TXT", "E.TXT", "KEEP.ME"])


class Break(DosCase):
    jobs = {"output": Job("keep.txt /v", flags=BREAK_AT_FIRST_DELETE)}

    @classmethod
    def make_disk(cls, disk):
        for name in ("KEEP.TXT", "A.TXT", "B.TXT", "C.TXT"):
            disk.add(name)

    def test_a_break_during_a_deletion_ends_the_run_at_the_next_output(self):
        r = self.results["output"]
        self.assertEndedWith(r, 255)
        # The deletion under way is finished, and its report, the next output, gives way to ^C.
        self.assertEqual(r.rows()[4:6], ["^C", ""])
        self.assertEqual(r.cursor, (5, 0))
        self.assertEqual(self.disk.names(), ["B.TXT", "C.TXT", "KEEP.TXT"])


if __name__ == "__main__":
    unittest.main()
