#!/usr/bin/python3
"""Power cuts replayed from a recorded run.

    power_cut.py --config CHECKS.json [--seed N] [--random N] [--keep DIR] -- COMMAND ARGS...

Runs COMMAND under strace, rebuilds from the trace the files that a power cut
at each point of the run could leave under the roots, and checks the run's
promises on every such state. Exit status 0 when they all hold, 1 when one
fails (the first counterexamples are printed), 2 when the run itself could
not be recorded or replayed.

Model of the disk, the only thing a crash state may rely on:
- Everything under the roots before the run is on disk.
- Data written to a file (write, pwrite, writev, ftruncate, O_TRUNC,
  fallocate) is on disk once that file has been fsynced or fdatasynced.
- A name operation (create, unlink, rename, link, mkdir, rmdir) is on disk
  once its folder has been fsynced or fdatasynced (both folders for a rename
  between two).
- Anything else may or may not be on disk: each write call and each name
  operation on its own, whole or not at all (a write is never torn, the
  sector guarantee SQLite itself assumes). sync and syncfs make all durable.
- Peers do not lose power: whatever left the program before the cut (a
  socket, a pipe, the terminal, a file outside the roots) may have been
  acted on.

Crash points: right before every sync, name operation and message leaving
the program, and after its end. A cut between two of them can leave only
states that a cut right before the later one can leave too (the writes in
between dropped), so these points hold every state there is. The states of
a point are sampled: the operations not yet durable there (pending) are kept
or dropped in these combinations: none, all, every prefix in their order (at
most --prefixes, evenly spread), all but one (each of them; at most
--singles, drawn), names without data, data without names, and --random
random subsets (seeded by --seed); a state is checked once.

Checks (the JSON object; paths are absolute): "roots", the folders whose
files the run writes, and "status", the run's exit status (default 0), then
- always: every SQLite file under the roots opens (rolling back a hot
  journal, as the next program does) and passes integrity_check.
- "logs": file names (any case) of logs whose lines must be on disk before
  the program goes on: every byte appended before the last message that
  left the program must be there.
- "release": {"journal": path, "keys": {table: key column},
  "store": path | "server": path}: every row gone from the store (an SQLite
  file under the roots) or from the server (its file read before and after
  the run; a table's rows count as gone once its "Delete From <table>" has
  left the program) is in a part of the journal of that table. Key values
  must be unique per table.
- "queries": [{"db": path, "sql": query giving one value, "allowed": [...],
  "after": {"marker": text, "allowed": [...]}}]: the value is one of
  "allowed", and one of "after"/"allowed" once a message holding the marker
  (UTF-8 or UTF-16LE) has left the program.
- "files": {"paths": [...], "final_after": marker}: each file is absent
  (only if it was absent before) or whole: the content before or after the
  run of one of these files; once the marker has left the program, each
  holds its content after the run.

Not modelled: processes of the run with fd tables of their own (fds are one
table), writes through mmap, reads (file positions follow write and lseek
only), copy_file_range/sendfile into the roots (refused).
"""

import argparse
import contextlib
import json
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

TRACED = [
    "open", "openat", "openat2", "creat", "close", "dup", "dup2", "dup3", "fcntl", "lseek",
    "write", "pwrite64", "writev", "pwritev", "pwritev2", "fsync", "fdatasync",
    "sync", "syncfs", "rename", "renameat", "renameat2", "unlink", "unlinkat",
    "mkdir", "mkdirat", "rmdir", "link", "linkat", "ftruncate", "truncate",
    "fallocate", "connect", "sendto", "sendmsg", "chdir", "copy_file_range",
    "sendfile", "splice",
]

O_CREAT, O_TRUNC, O_APPEND, O_DIRECTORY = "O_CREAT", "O_TRUNC", "O_APPEND", "O_DIRECTORY"


class ReplayError(Exception):
    pass


# --- the trace ---------------------------------------------------------------

LINE = re.compile(r"^(\d+) +(.*)$")
FD = re.compile(r"^(-?\d+|AT_FDCWD)(?:<((?:\\x[0-9a-f]{2})*)>)?$")
RET = re.compile(r"^(-?\d+)(?:<((?:\\x[0-9a-f]{2})*)>)?")
IOV = re.compile(r'iov_base="((?:\\x[0-9a-f]{2})*)"(\.\.\.)?')


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def split_args(text):
    args, current, depth, quoted, i = [], [], 0, False, 0
    while i < len(text):
        c = text[i]
        if quoted:
            if c == "\\":
                current.append(text[i:i + 2])
                i += 2
                continue
            if c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    if current or args:
        args.append("".join(current).strip())
    return args


def string_arg(arg):
    if not arg.startswith('"'):
        raise ReplayError("not a string: " + arg[:60])
    end = arg.rindex('"')
    if arg[end + 1:].startswith("..."):
        raise ReplayError("a written buffer was cut short in the trace")
    return unhex(arg[1:end])


def fd_arg(arg):
    m = FD.match(arg)
    if not m:
        raise ReplayError("not a descriptor: " + arg[:60])
    number = m.group(1)
    path = os.fsdecode(unhex(m.group(2))) if m.group(2) is not None else None
    return (None if number == "AT_FDCWD" else int(number)), path


def records(path):
    """(syscall, args, result text) of each finished call, resumed calls joined."""
    unfinished = {}
    with open(path, encoding="ascii", errors="replace") as trace:
        for raw in trace:
            m = LINE.match(raw.rstrip("\n"))
            if not m:
                continue
            pid, body = m.groups()
            if body.startswith("<... "):
                head = unfinished.pop(pid, None)
                at = body.find("resumed>")
                if head is None or at < 0:
                    continue
                body = head + body[at + len("resumed>"):]
            elif body.endswith("<unfinished ...>"):
                unfinished[pid] = body[: -len("<unfinished ...>")].rstrip(" ")
                continue
            if body.startswith(("---", "+++")):
                continue
            cut = body.rfind(") = ")
            if cut < 0:
                continue
            name, _, args = body[:cut].partition("(")
            yield name, split_args(args), body[cut + 4:]


# --- files and their durability ----------------------------------------------

def apply_data(content, op):
    kind = op["kind"]
    if kind == "write":
        off, data = op["offset"], op["data"]
        if off > len(content):
            content.extend(bytes(off - len(content)))
        content[off:off + len(data)] = data
    elif kind == "truncate":
        if op["size"] < len(content):
            del content[op["size"]:]
        else:
            content.extend(bytes(op["size"] - len(content)))
    elif kind == "extend":
        if op["size"] > len(content):
            content.extend(bytes(op["size"] - len(content)))


def apply_name(names, dirs, op):
    kind = op["kind"]
    if kind == "create" or kind == "link":
        names[op["path"]] = op["inode"]
    elif kind == "unlink":
        names.pop(op["path"], None)
    elif kind == "mkdir":
        dirs.add(op["path"])
    elif kind == "rmdir":
        dirs.discard(op["path"])
    elif kind == "rename":
        src, dst = op["path"], op["to"]
        if src in names:
            names[dst] = names.pop(src)
        elif src in dirs:
            for p in [p for p in names if p.startswith(src + "/")]:
                names[dst + p[len(src):]] = names.pop(p)
            for d in [d for d in dirs if d == src or d.startswith(src + "/")]:
                dirs.discard(d)
                dirs.add(dst + d[len(src):])


def describe(op):
    if op["kind"] == "write":
        return "write %d bytes at %d of %s" % (len(op["data"]), op["offset"], op["file"])
    if op["kind"] in ("truncate", "extend"):
        return "%s %s to %d" % (op["kind"], op["file"], op["size"])
    if op["kind"] == "rename":
        return "rename %s to %s" % (op["path"], op["to"])
    if op["kind"] == "sync":
        return "%s %s" % (op["call"], op["file"])
    if op["kind"] == "message":
        return "message of %d bytes to %s" % (len(op["data"]), op["target"])
    if op["kind"] == "end":
        return "the end of the run"
    return "%s %s" % (op["kind"], op["path"])


class Fd:
    def __init__(self, kind, path, inode=None, append=False):
        self.kind, self.path, self.inode, self.append, self.pos = kind, path, inode, append, 0


class Replay:
    """The files under the roots as the program sees them (live) and as far
    as they are on disk (durable), fed one call of the trace at a time."""

    def __init__(self, roots, on_point):
        self.roots = [os.path.realpath(r) for r in roots]
        self.on_point = on_point
        self.names, self.dirs, self.content = {}, set(), {}
        self.next_inode = 0
        for root in self.roots:
            for folder, subdirs, files in os.walk(root):
                self.dirs.add(folder)
                for name in files:
                    path = os.path.join(folder, name)
                    if os.path.isfile(path) and not os.path.islink(path):
                        with open(path, "rb") as f:
                            self.content[self.new_inode(path)] = bytearray(f.read())
        self.before = {p: bytes(self.content[i]) for p, i in self.names.items()}
        self.durable_names, self.durable_dirs = dict(self.names), set(self.dirs)
        self.durable = {i: bytes(c) for i, c in self.content.items()}
        self.pending_data = {}  # inode -> [op]
        self.pending_names = []  # ops, each with the folders still to be synced
        self.ops, self.messages = [], []
        self.fds, self.cwd = {}, None

    def new_inode(self, path):
        self.next_inode += 1
        self.names[path] = self.next_inode
        return self.next_inode

    def under(self, path):
        return path is not None and any(path == r or path.startswith(r + "/") for r in self.roots)

    def resolve(self, dirfd_arg, path):
        if path.startswith("/"):
            return os.path.normpath(path)
        number, base = fd_arg(dirfd_arg) if dirfd_arg is not None else (None, None)
        if number is None:
            base = base or self.cwd
        elif number in self.fds:
            base = self.fds[number].path
        if base is None:
            raise ReplayError("a relative path with an unknown folder: " + path)
        return os.path.normpath(os.path.join(base, path))

    # Operations: each is a crash point unless it is a data write.
    def record(self, op, point=True):
        op["index"] = len(self.ops)
        self.ops.append(op)
        if point:
            self.on_point(self, op)
        return op

    def data(self, fd, op):
        op["inode"], op["file"] = fd.inode, fd.path
        self.record(op, point=False)
        self.pending_data.setdefault(fd.inode, []).append(op)
        apply_data(self.content[fd.inode], op)

    def name(self, op, folders):
        op["folders"] = set(folders)
        self.record(op)
        self.pending_names.append(op)
        apply_name(self.names, self.dirs, op)

    def message(self, target, data):
        op = self.record({"kind": "message", "target": target, "data": data})
        self.messages.append(op)

    def sync_file(self, inode):
        content = bytearray(self.durable.get(inode, b""))
        for op in self.pending_data.pop(inode, []):
            apply_data(content, op)
        self.durable[inode] = bytes(content)

    def sync_folder(self, folder):
        left = []
        for op in self.pending_names:
            op["folders"].discard(folder)
            if op["folders"]:
                left.append(op)
            else:
                apply_name(self.durable_names, self.durable_dirs, op)
        self.pending_names = left

    def sync_all(self):
        for inode in list(self.pending_data):
            self.sync_file(inode)
        for op in self.pending_names:
            op["folders"].clear()
            apply_name(self.durable_names, self.durable_dirs, op)
        self.pending_names = []

    def pending(self):
        ops = [op for ops in self.pending_data.values() for op in ops] + self.pending_names
        return sorted(ops, key=lambda op: op["index"])

    def state(self, kept):
        """The files of a cut that kept these pending operations."""
        names, dirs = dict(self.durable_names), set(self.durable_dirs)
        for op in self.pending_names:
            if op["index"] in kept:
                apply_name(names, dirs, op)
        files = {}
        for path, inode in names.items():
            if not self.reachable(path, dirs):
                continue
            ops = [op for op in self.pending_data.get(inode, []) if op["index"] in kept]
            if ops:
                content = bytearray(self.durable.get(inode, b""))
                for op in ops:
                    apply_data(content, op)
                files[path] = bytes(content)
            else:
                files[path] = self.durable.get(inode, b"")
        return files

    def reachable(self, path, dirs):
        folder = os.path.dirname(path)
        while folder not in self.roots:
            if folder not in dirs:
                return False
            folder = os.path.dirname(folder)
        return True

    def live(self):
        return {p: bytes(self.content[i]) for p, i in self.names.items()
                if self.reachable(p, self.dirs)}

    # --- calls ---------------------------------------------------------------
    def call(self, name, args, result):
        m = RET.match(result)
        if not m or int(m.group(1)) < 0:
            return  # failed or never returned: nothing changed
        ret = int(m.group(1))
        ret_path = os.fsdecode(unhex(m.group(2))) if m.group(2) is not None else None
        handler = getattr(self, "on_" + name, None)
        if handler:
            handler(args, ret, ret_path)

    def open_file(self, path, flags, fd):
        if not self.under(path):
            self.fds[fd] = Fd("outside", path)
            return
        if path in self.dirs or O_DIRECTORY in flags:
            self.fds[fd] = Fd("folder", path)
            return
        if path not in self.names:
            if O_CREAT not in flags:
                raise ReplayError("a file under the roots that the replay does not know: " + path)
            self.next_inode += 1
            self.content[self.next_inode] = bytearray()
            self.name({"kind": "create", "path": path, "inode": self.next_inode},
                      [os.path.dirname(path)])
        elif O_TRUNC in flags and self.content[self.names[path]]:
            self.data(Fd("file", path, self.names[path]), {"kind": "truncate", "size": 0})
        self.fds[fd] = Fd("file", path, self.names[path], O_APPEND in flags)

    def on_open(self, args, ret, ret_path):
        path = ret_path or self.resolve(None, os.fsdecode(string_arg(args[0])))
        self.open_file(os.path.normpath(path), args[1], ret)

    def on_openat(self, args, ret, ret_path):
        path = ret_path or self.resolve(args[0], os.fsdecode(string_arg(args[1])))
        self.open_file(os.path.normpath(path), args[2], ret)

    def on_openat2(self, args, ret, ret_path):
        path = ret_path or self.resolve(args[0], os.fsdecode(string_arg(args[1])))
        self.open_file(os.path.normpath(path), args[2], ret)  # {flags=..., ...}

    def on_creat(self, args, ret, ret_path):
        path = ret_path or self.resolve(None, os.fsdecode(string_arg(args[0])))
        self.open_file(os.path.normpath(path), "O_CREAT|O_TRUNC", ret)

    def on_close(self, args, ret, ret_path):
        self.fds.pop(fd_arg(args[0])[0], None)

    def dup(self, args, ret):
        old = fd_arg(args[0])[0]
        if old in self.fds:
            self.fds[ret] = self.fds[old]

    def on_dup(self, args, ret, ret_path):
        self.dup(args, ret)

    on_dup2 = on_dup3 = on_dup

    def on_fcntl(self, args, ret, ret_path):
        if len(args) > 1 and args[1].startswith("F_DUPFD"):
            self.dup(args, ret)

    def on_lseek(self, args, ret, ret_path):
        fd = self.fds.get(fd_arg(args[0])[0])
        if fd:
            fd.pos = ret

    def target(self, arg):
        number, path = fd_arg(arg)
        fd = self.fds.get(number)
        if fd is None:
            if self.under(path):
                raise ReplayError("a descriptor under the roots that the replay does not know: "
                                  + path)
            return None, path or "fd %d" % number
        return fd, fd.path

    def written(self, arg, data, offset=None):
        fd, where = self.target(arg)
        if fd is None or fd.kind == "outside":
            self.message(where, data)
            return
        if fd.kind != "file":
            raise ReplayError("a write to a folder: " + where)
        at = offset
        if at is None:
            at = len(self.content[fd.inode]) if fd.append else fd.pos
        self.data(fd, {"kind": "write", "offset": at, "data": data})
        if offset is None:
            fd.pos = at + len(data)

    def on_write(self, args, ret, ret_path):
        self.written(args[0], string_arg(args[1])[:ret])

    def on_pwrite64(self, args, ret, ret_path):
        self.written(args[0], string_arg(args[1])[:ret], int(args[3]))

    def iov(self, arg, count):
        parts = []
        for m in IOV.finditer(arg):
            if m.group(2):
                raise ReplayError("a written buffer was cut short in the trace")
            parts.append(unhex(m.group(1)))
        return b"".join(parts)[:count]

    def on_writev(self, args, ret, ret_path):
        self.written(args[0], self.iov(args[1], ret))

    def on_pwritev(self, args, ret, ret_path):
        self.written(args[0], self.iov(args[1], ret), int(args[3]))

    on_pwritev2 = on_pwritev

    def on_sendto(self, args, ret, ret_path):
        # A decoded structure (netlink) carries nothing a promise names.
        data = string_arg(args[1])[:ret] if args[1].startswith('"') else b""
        self.written(args[0], data)

    def on_sendmsg(self, args, ret, ret_path):
        self.written(args[0], self.iov(args[1], ret))

    def on_connect(self, args, ret, ret_path):
        self.message(self.target(args[0])[1], b"")

    def on_fsync(self, args, ret, ret_path, call="fsync"):
        fd, where = self.target(args[0])
        if fd is None or fd.kind == "outside":
            return
        self.record({"kind": "sync", "call": call, "file": where})
        if fd.kind == "folder":
            self.sync_folder(fd.path)
        else:
            self.sync_file(fd.inode)

    def on_fdatasync(self, args, ret, ret_path):
        self.on_fsync(args, ret, ret_path, "fdatasync")

    def on_sync(self, args, ret, ret_path):
        self.record({"kind": "sync", "call": "sync", "file": "everything"})
        self.sync_all()

    on_syncfs = on_sync

    def rename(self, src, dst):
        if not (self.under(src) or self.under(dst)):
            return
        if not (self.under(src) and self.under(dst)):
            raise ReplayError("a rename across the roots: %s to %s" % (src, dst))
        self.name({"kind": "rename", "path": src, "to": dst},
                  [os.path.dirname(src), os.path.dirname(dst)])

    def on_rename(self, args, ret, ret_path):
        self.rename(self.resolve(None, os.fsdecode(string_arg(args[0]))),
                    self.resolve(None, os.fsdecode(string_arg(args[1]))))

    def on_renameat(self, args, ret, ret_path):
        if len(args) > 4 and "RENAME_EXCHANGE" in args[4]:
            raise ReplayError("RENAME_EXCHANGE is not modelled")
        self.rename(self.resolve(args[0], os.fsdecode(string_arg(args[1]))),
                    self.resolve(args[2], os.fsdecode(string_arg(args[3]))))

    on_renameat2 = on_renameat

    def remove(self, path, folder=False):
        if self.under(path):
            kind = "rmdir" if folder or path in self.dirs else "unlink"
            self.name({"kind": kind, "path": path}, [os.path.dirname(path)])

    def on_unlink(self, args, ret, ret_path):
        self.remove(self.resolve(None, os.fsdecode(string_arg(args[0]))))

    def on_unlinkat(self, args, ret, ret_path):
        self.remove(self.resolve(args[0], os.fsdecode(string_arg(args[1]))),
                    "AT_REMOVEDIR" in args[2])

    def on_rmdir(self, args, ret, ret_path):
        self.remove(self.resolve(None, os.fsdecode(string_arg(args[0]))), True)

    def make_folder(self, path):
        if self.under(path):
            self.name({"kind": "mkdir", "path": path}, [os.path.dirname(path)])

    def on_mkdir(self, args, ret, ret_path):
        self.make_folder(self.resolve(None, os.fsdecode(string_arg(args[0]))))

    def on_mkdirat(self, args, ret, ret_path):
        self.make_folder(self.resolve(args[0], os.fsdecode(string_arg(args[1]))))

    def link(self, src, dst):
        if self.under(dst):
            if src not in self.names:
                raise ReplayError("a link to a file the replay does not know: " + src)
            self.name({"kind": "link", "path": dst, "inode": self.names[src]},
                      [os.path.dirname(dst)])

    def on_link(self, args, ret, ret_path):
        self.link(self.resolve(None, os.fsdecode(string_arg(args[0]))),
                  self.resolve(None, os.fsdecode(string_arg(args[1]))))

    def on_linkat(self, args, ret, ret_path):
        self.link(self.resolve(args[0], os.fsdecode(string_arg(args[1]))),
                  self.resolve(args[2], os.fsdecode(string_arg(args[3]))))

    def on_ftruncate(self, args, ret, ret_path):
        fd, where = self.target(args[0])
        if fd is not None and fd.kind == "file":
            self.data(fd, {"kind": "truncate", "size": int(args[1])})

    def on_truncate(self, args, ret, ret_path):
        path = self.resolve(None, os.fsdecode(string_arg(args[0])))
        if self.under(path):
            if path not in self.names:
                raise ReplayError("a file under the roots that the replay does not know: " + path)
            self.data(Fd("file", path, self.names[path]),
                      {"kind": "truncate", "size": int(args[1])})

    def on_fallocate(self, args, ret, ret_path):
        fd, where = self.target(args[0])
        if fd is not None and fd.kind == "file" and args[1] == "0":
            self.data(fd, {"kind": "extend", "size": int(args[2]) + int(args[3])})

    def on_chdir(self, args, ret, ret_path):
        self.cwd = self.resolve(None, os.fsdecode(string_arg(args[0])))

    def refuse(self, args, ret, ret_path):
        fd, where = self.target(args[0])
        if fd is not None and fd.kind != "outside":
            raise ReplayError("a copy between descriptors into the roots is not modelled: " + where)

    on_copy_file_range = on_sendfile = on_splice = refuse


def choices(pending, rng, prefixes, singles, randoms):
    """The subsets of pending operations (their indexes) to keep."""
    every = [op["index"] for op in pending]
    out = [frozenset(), frozenset(every)]
    steps = range(1, len(every))
    if len(steps) > prefixes:
        steps = sorted({1 + (len(every) - 2) * k // (prefixes - 1) for k in range(prefixes)})
    out += [frozenset(every[:n]) for n in steps]
    ones = every if len(every) <= singles else rng.sample(every, singles)
    out += [frozenset(every) - {i} for i in ones]
    out.append(frozenset(op["index"] for op in pending if "folders" in op))
    out.append(frozenset(op["index"] for op in pending if "folders" not in op))
    out += [frozenset(i for i in every if rng.random() < 0.5) for _ in range(randoms)]
    seen, unique = set(), []
    for keep in out:
        if keep not in seen:
            seen.add(keep)
            unique.append(keep)
    return unique


# --- the promises ------------------------------------------------------------

SQLITE_HEADER = b"SQLite format 3\x00"


def marker_in(messages, marker):
    forms = (marker.encode("utf-8"), marker.encode("utf-16-le"))
    return any(f in m["data"] for m in messages for f in forms)


def key_text(value):
    if isinstance(value, (bytes, bytearray)):
        value = value.decode("utf-8", "replace")
    try:
        number = float(value)
        return str(int(number)) if number.is_integer() else repr(number)
    except (TypeError, ValueError):
        return str(value).strip()


class Checker:
    def __init__(self, config, work):
        self.config, self.work = config, work
        self.logs = [name.lower() for name in config.get("logs", [])]
        self.log_floor = {}
        self.release_setup = config.get("release")
        self.store_before = self.server_before = self.server_after = None
        if self.release_setup and self.release_setup.get("server"):
            self.server_before = self.keys_of_file(self.release_setup["server"])
        self.final = {}

    def after_run(self):
        if self.release_setup and self.release_setup.get("server"):
            self.server_after = self.keys_of_file(self.release_setup["server"])
        for path in self.config.get("files", {}).get("paths", []):
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.final[path] = f.read()

    def keys_of_file(self, path):
        with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True)) as db:
            return self.keys(db)

    def keys(self, db):
        out = {}
        for table, column in self.release_setup["keys"].items():
            rows = db.execute('SELECT "%s" FROM "%s"' % (column, table)).fetchall()
            out[table] = {key_text(r[0]) for r in rows}
        return out

    @contextlib.contextmanager
    def database(self, files, path):
        """The database at `path` of a state, with its journal beside it,
        opened as the next program opens it; None when it is not there."""
        if path not in files:
            yield None
            return
        folder = tempfile.mkdtemp(dir=self.work)
        local = os.path.join(folder, os.path.basename(path))
        for suffix in ("", "-journal", "-wal"):
            if path + suffix in files:
                with open(local + suffix, "wb") as f:
                    f.write(files[path + suffix])
        db = None
        try:
            db = sqlite3.connect("file:%s?mode=rw" % local, uri=True, isolation_level=None)
            yield db
        finally:
            if db is not None:
                db.close()
            shutil.rmtree(folder, ignore_errors=True)

    def seen_message(self, replay):
        """At each message: the logs as they stand now must be kept."""
        self.log_floor = {path: content for path, content in replay.live().items()
                          if os.path.basename(path).lower() in self.logs}

    def check(self, files, messages, before):
        failures = []
        for path, content in sorted(files.items()):
            if content.startswith(SQLITE_HEADER):
                failures += self.integrity(files, path)
        for path, floor in self.log_floor.items():
            if not files.get(path, b"").startswith(floor):
                failures.append("%s lost lines written before the program went on" % path)
        if self.release_setup:
            failures += self.release(files, messages, before)
        for query in self.config.get("queries", []):
            failures += self.query(files, messages, query)
        if "files" in self.config:
            failures += self.whole_files(files, messages, before)
        return failures

    def integrity(self, files, path):
        try:
            with self.database(files, path) as db:
                result = db.execute("PRAGMA integrity_check").fetchall()
        except sqlite3.Error as e:
            return ["%s cannot be read: %s" % (path, e)]
        if result != [("ok",)]:
            return ["%s fails integrity_check: %s" % (path, result[:3])]
        return []

    def release(self, files, messages, before):
        setup = self.release_setup
        gone = {}
        if setup.get("server"):
            for table in setup["keys"]:
                if marker_in(messages, "Delete From " + table):
                    gone[table] = self.server_before[table] - self.server_after[table]
        else:
            try:
                if self.store_before is None:
                    with self.database(before, setup["store"]) as db:
                        self.store_before = self.keys(db)
                with self.database(files, setup["store"]) as db:
                    if db is None:
                        return ["%s is gone" % setup["store"]]
                    left = self.keys(db)
            except sqlite3.Error as e:
                return ["%s cannot be read: %s" % (setup["store"], e)]
            gone = {t: self.store_before[t] - left[t] for t in left}
        journaled = {table: set() for table in setup["keys"]}
        with self.database(files, setup["journal"]) as db:
            for table, column in setup["keys"].items():
                try:
                    for (value,) in db.execute(
                            "SELECT c.value FROM parts p JOIN rows r ON r.part = p.id"
                            " JOIN cells c ON c.row = r.id WHERE p.table_name = ? AND c.name = ?",
                            (table, column)) if db else []:
                        journaled[table].add(key_text(value))
                except sqlite3.OperationalError:
                    pass  # the journal's tables are not made yet: it holds nothing
        failures = []
        for table, keys in gone.items():
            missing = keys - journaled[table]
            if missing:
                failures.append("rows gone from %s and not in the journal: %s" %
                                (table, ", ".join(sorted(missing))))
        return failures

    def query(self, files, messages, query):
        try:
            with self.database(files, query["db"]) as db:
                if db is None:
                    return ["%s is gone" % query["db"]]
                value = db.execute(query["sql"]).fetchone()[0]
        except sqlite3.Error as e:
            return ["%s cannot be read: %s" % (query["db"], e)]
        allowed, after = query["allowed"], query.get("after")
        if after and marker_in(messages, after["marker"]):
            allowed = after["allowed"]
        if value not in allowed:
            return ["%s gives %r, not one of %s" % (query["sql"], value, allowed)]
        return []

    def whole_files(self, files, messages, before):
        setup = self.config["files"]
        paths, final = setup["paths"], self.final
        whole = {before[p] for p in paths if p in before} | {final[p] for p in paths if p in final}
        must_be_final = bool(setup.get("final_after")) and marker_in(messages, setup["final_after"])
        failures = []
        for path in paths:
            if path not in files:
                if path in before or (must_be_final and path in final):
                    failures.append("%s is missing" % path)
            elif must_be_final and files[path] != final.get(path):
                failures.append("%s is not the file the run left there" % path)
            elif files[path] not in whole:
                failures.append("%s is not whole (%d bytes)" % (path, len(files[path])))
        return failures


# --- the run -----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--random", type=int, default=8)
    parser.add_argument("--prefixes", type=int, default=32)
    parser.add_argument("--singles", type=int, default=64)
    parser.add_argument("--keep", default=os.environ.get("POWER_CUT_KEEP"),
                        help="keep the trace and the run's output here (or $POWER_CUT_KEEP)")
    parser.add_argument("--shown", type=int, default=5, help="counterexamples printed")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command")
    with open(options.config, encoding="utf-8") as f:
        config = json.load(f)
    work = tempfile.mkdtemp(prefix="power-cut-",
                            dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        return run(options, config, command, work)
    except ReplayError as e:
        print("power_cut: cannot replay the run: %s" % e)
        return 2
    finally:
        if options.keep:
            shutil.copytree(work, options.keep, dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)


def run(options, config, command, work):
    checker = Checker(config, work)
    rng = random.Random(options.seed)
    failures, counts = [], {"points": 0, "states": 0}

    def on_point(replay, op):
        pending = replay.pending()
        counts["points"] += 1
        for keep in choices(pending, rng, options.prefixes, options.singles, options.random):
            counts["states"] += 1
            found = checker.check(replay.state(keep), replay.messages, replay.before)
            if found:
                failures.append((op, pending, keep, found))
        if op["kind"] == "message":
            checker.seen_message(replay)

    replay = Replay(config["roots"], on_point)  # the roots as they are before the run
    trace = os.path.join(work, "trace")
    with open(os.path.join(work, "output"), "wb") as out:
        status = subprocess.call(
            ["strace", "-f", "-y", "-xx", "-qq", "-s", str(1 << 26), "-o", trace,
             "-e", "trace=" + ",".join("?" + name for name in TRACED), "--"] + command,
            stdout=out, stderr=subprocess.STDOUT)
    expected = config.get("status", 0)
    if status != expected:
        with open(os.path.join(work, "output"), "rb") as f:
            output = f.read().decode("utf-8", "replace")
        print("power_cut: the run ended with status %d, not %d:\n%s" % (status, expected, output))
        return 2
    checker.after_run()
    for name, args, result in records(trace):
        replay.call(name, args, result)
    replay.record({"kind": "end"})

    syncs = sum(1 for op in replay.ops if op["kind"] == "sync")
    print("power_cut: %s: %d operations (%d syncs), %d crash points, %d states checked" %
          (" ".join([os.path.basename(command[0])] + command[1:3]), len(replay.ops), syncs,
           counts["points"], counts["states"]))
    if not failures:
        print("power_cut: every promise held")
        return 0
    print("power_cut: %d states break a promise; the first ones:" % len(failures))
    shown = []
    for failure in failures:  # the first state of each point
        if len(shown) < options.shown and (not shown or shown[-1][0] is not failure[0]):
            shown.append(failure)
    for op, pending, keep, found in shown:
        print("- cut right before #%d, %s" % (op["index"], describe(op)))
        dropped = [describe(p) for p in pending if p["index"] not in keep]
        kept = [describe(p) for p in pending if p["index"] in keep]
        print("  lost: %s" % ("; ".join(dropped[:6]) or "nothing"))
        print("  kept of the rest: %s" % ("; ".join(kept[:6]) or "nothing"))
        for text in found:
            print("  broken: %s" % text)
    return 1


if __name__ == "__main__":
    sys.exit(main())
