#!/usr/bin/python3
"""power_cut.py on small programs whose faults are known: each runs once in a
form that leaves a gap a power cut can hit and once in the sound form; the
tool must find the first and pass the second."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "power_cut.py")

# A commit in a rollback journal, then a message that tells a peer it is done.
COMMIT_THEN_SEND = """
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=DELETE")
db.execute("PRAGMA synchronous=" + sys.argv[2])
db.execute("BEGIN IMMEDIATE")
db.execute("INSERT INTO t VALUES (1)")
db.execute("COMMIT")
os.write(1, b"sent\\n")
"""

# A file written beside its target, synced and renamed over it; the folder is
# synced only when asked.
REPLACE_THEN_SEND = """
import os, sys
target, sync_folder = sys.argv[1], sys.argv[2] == "1"
beside = target + ".tmp"
fd = os.open(beside, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
os.write(fd, b"new program")
os.fsync(fd)
os.close(fd)
os.rename(beside, target)
if sync_folder:
    folder = os.open(os.path.dirname(target), os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)
os.write(1, b"installed\\n")
"""

# A log line appended, synced only when asked, then the program goes on.
LOG_THEN_SEND = """
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)
os.write(fd, b"what went wrong\\r\\n")
if sys.argv[2] == "1":
    os.fdatasync(fd)
os.close(fd)
os.write(2, b"failed\\n")
"""


class PowerCutTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.root = os.path.join(self.dir, "root")
        os.mkdir(self.root)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self, config, script, *args):
        config = dict(config, roots=[self.root])
        path = os.path.join(self.dir, "checks.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(config, f)
        program = os.path.join(self.dir, "program.py")
        with open(program, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(script))
        run = subprocess.run([sys.executable, TOOL, "--config", path, "--", sys.executable,
                              program] + list(args), capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def test_a_commit_told_to_a_peer_survives_only_with_its_folder_synced(self):
        db = os.path.join(self.root, "journal.db")
        config = {"queries": [{"db": db, "sql": "SELECT count(*) FROM t", "allowed": [0, 1],
                               "after": {"marker": "sent", "allowed": [1]}}]}
        # FULL leaves the unlink that commits without a sync of the folder.
        for synchronous, status_wanted, texts in [
                ("FULL", 1, ["lost: unlink %s-journal" % db, "gives 0, not one of [1]"]),
                ("EXTRA", 0, ["every promise held"])]:
            with self.subTest(synchronous=synchronous):
                if os.path.exists(db):
                    os.remove(db)
                sqlite3.connect(db).execute("CREATE TABLE t (a INTEGER)").connection.close()
                status, output = self.run_tool(config, COMMIT_THEN_SEND, db, synchronous)
                self.assertEqual(status, status_wanted, output)
                for text in texts:
                    self.assertIn(text, output)

    def test_a_replaced_file_is_whole_and_lasts_once_its_folder_is_synced(self):
        target = os.path.join(self.root, "Galdrin.exe")
        with open(target, "wb") as f:
            f.write(b"old program")
        config = {"files": {"paths": [target], "final_after": "installed"}}
        for sync_folder, status_wanted, text in [
                ("0", 1, "Galdrin.exe is not the file the run left there"),
                ("1", 0, "every promise held")]:
            with self.subTest(sync_folder=sync_folder):
                with open(target, "wb") as f:
                    f.write(b"old program")
                status, output = self.run_tool(config, REPLACE_THEN_SEND, target, sync_folder)
                self.assertEqual(status, status_wanted, output)
                self.assertIn(text, output)

    def test_log_lines_are_on_disk_before_the_program_goes_on(self):
        log = os.path.join(self.root, "Err.log")
        config = {"logs": ["err.log"]}
        for synced, status_wanted, text in [
                ("0", 1, "Err.log lost lines written before the program went on"),
                ("1", 0, "every promise held")]:
            with self.subTest(synced=synced):
                with open(log, "wb") as f:
                    f.write(b"an earlier line\r\n")
                status, output = self.run_tool(config, LOG_THEN_SEND, log, synced)
                self.assertEqual(status, status_wanted, output)
                self.assertIn(text, output)

    def test_a_run_that_fails_is_reported_with_its_output(self):
        status, output = self.run_tool({}, "import sys\nprint('no store')\nsys.exit(3)\n")
        self.assertEqual(status, 2, output)
        self.assertIn("status 3, not 0", output)
        self.assertIn("no store", output)


if __name__ == "__main__":
    unittest.main()
