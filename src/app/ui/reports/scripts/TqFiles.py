"""How the project's scripts open files, by the programs' own rules.

An input must be a regular file: it is opened without waiting and a
folder, a pipe, a device or a socket is refused before anything is read
(a pipe opened for reading would wait for a writer for ever); a link is
followed to what it leads to.

A written file never goes through a name that is already there: its bytes
go to a uniquely named temporary file made beside it (created exclusively,
never through a link), which replaces the target only when it is complete,
and only when the target is not a link, a folder, a pipe or device, or a
second name of another file. A failure leaves the earlier file as it was.

Every refusal raises FileRefused, whose text names the file."""
import contextlib
import os
import secrets
import stat


class FileRefused(Exception):
    pass


def shown(path):
    """The name with its control characters shown as \\xNN."""
    return "".join("\\x%02X" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in path)


def _read_refusal(path, why):
    return FileRefused('Cannot read "%s": %s.' % (shown(path), why))


def _write_refusal(path, why):
    return FileRefused('Cannot write "%s": %s.' % (shown(path), why))


def open_input(path, mode="rb", encoding=None, newline=None):
    """The file object of a regular file, opened for reading (mode,
    encoding and newline as open() takes them)."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as e:
        raise _read_refusal(path, e.strerror) from None
    try:
        st = os.fstat(fd)
        if stat.S_ISDIR(st.st_mode):
            raise _read_refusal(path, "it is a folder")
        if not stat.S_ISREG(st.st_mode):
            raise _read_refusal(path, "it is not a regular file (a pipe, a device or a socket)")
        os.set_blocking(fd, True)
        return os.fdopen(fd, mode, encoding=encoding, newline=newline)
    except BaseException:
        os.close(fd)
        raise


def _target_problem(path):
    """Why the name may not be replaced, or None."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(st.st_mode):
        return "it is a symbolic link, and links are not followed"
    if stat.S_ISDIR(st.st_mode):
        return "it is a folder"
    if not stat.S_ISREG(st.st_mode):
        return "it is not a regular file"
    if st.st_nlink != 1:
        return "it has %d names (a hard link shares its contents with another file)" % st.st_nlink
    return None


@contextlib.contextmanager
def replaced_file(path):
    """A binary file object to write `path` through; when the block ends
    without an error the complete file replaces `path`, otherwise it is
    removed and `path` keeps what it held."""
    problem = _target_problem(path)
    if problem:
        raise _write_refusal(path, problem)
    folder = os.path.dirname(path) or "."
    if not os.path.isdir(folder):
        raise _write_refusal(path, "its folder does not exist")
    base = os.path.basename(path)[:120]
    fd, temp = -1, None
    for _ in range(100):
        temp = os.path.join(folder, ".%s.%d-%s.tmp" % (base, os.getpid(), secrets.token_hex(6)))
        try:
            fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
            break
        except FileExistsError:
            continue
        except OSError as e:
            raise FileRefused('Cannot create a temporary file beside "%s": %s.' % (shown(path), e.strerror)) from None
    if fd < 0:
        raise FileRefused('Cannot create a temporary file beside "%s".' % shown(path))
    try:
        # A file written again keeps its permissions.
        try:
            st = os.lstat(path)
            if stat.S_ISREG(st.st_mode):
                os.fchmod(fd, stat.S_IMODE(st.st_mode))
        except FileNotFoundError:
            pass
        with os.fdopen(fd, "wb") as f:
            fd = -1
            yield f
        # The name is looked at again just before it is replaced.
        problem = _target_problem(path)
        if problem:
            raise _write_refusal(path, problem)
        os.replace(temp, path)
        temp = None
    except OSError as e:
        raise _write_refusal(path, e.strerror or str(e)) from None
    finally:
        if fd >= 0:
            os.close(fd)
        if temp is not None:
            with contextlib.suppress(OSError):
                os.unlink(temp)


def write_file(path, data):
    """Writes bytes (or text, as ASCII) as the whole of `path`."""
    if isinstance(data, str):
        data = data.encode("ascii")
    with replaced_file(path) as f:
        f.write(data)
