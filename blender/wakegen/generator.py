"""The wakegen-cli that makes the wakes: where it is, whether it runs, and its runs."""
import json
import os
import shutil
import stat
import subprocess
import sys

PROGRAM = "wakegen-cli"
# What the first line of the program's --version starts with.
VERSION_PREFIX = PROGRAM + " "


class GeneratorError(Exception):
    """A failure to tell the user as it is: the generator's own message, or what stops it."""


def shipped_program():
    """The program the add-on carries for this system, or None where it carries none."""
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bin")
    if sys.platform.startswith("linux"):
        return os.path.join(folder, "linux", PROGRAM)
    if sys.platform == "win32":
        return os.path.join(folder, "windows", PROGRAM + ".exe")
    return None


def restore_run_bit(path):
    """Gives the shipped program back the run bit that an unpacking by zipfile leaves off."""
    if os.name != "posix" or os.access(path, os.X_OK):
        return
    mode = os.stat(path).st_mode
    try:
        # Run bits where there are read bits, as the program was packed.
        os.chmod(path, mode | ((mode & (stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)) >> 2))
    except OSError as error:
        raise GeneratorError(f"cannot make {path} runnable: {error.strerror}") from error


def find_program(chosen_path):
    """The path of the program to run: the one chosen in the preferences, else the shipped one,
    else the first on PATH."""
    if chosen_path:
        if not os.path.isfile(chosen_path):
            raise GeneratorError(f"{chosen_path} (the add-on's preferences) is not a file")
        return chosen_path
    shipped = shipped_program()
    if shipped and os.path.isfile(shipped):
        restore_run_bit(shipped)
        return shipped
    found = shutil.which(PROGRAM)
    if found:
        return found
    raise GeneratorError(
        f"{PROGRAM} not found: this add-on carries none for {sys.platform}; give its path in "
        "the add-on's preferences (Edit > Preferences > Add-ons > Wake) or put it on PATH")


def _run(program, arguments):
    """The finished run of the program with these arguments (a list: no shell reads them)."""
    flags = subprocess.CREATE_NO_WINDOW if sys.platform == "win32" else 0
    try:
        return subprocess.run([program, *arguments], capture_output=True, text=True,
                              encoding="utf-8", errors="replace", creationflags=flags,
                              stdin=subprocess.DEVNULL, check=False)
    except OSError as error:
        raise GeneratorError(f"cannot run {program}: {error.strerror}") from error


_checked_versions = {}


def check_version(program):
    """The program's version line, once it is known to be wakegen-cli."""
    try:
        key = (program, os.stat(program).st_mtime_ns)
    except OSError as error:
        raise GeneratorError(f"cannot run {program}: {error.strerror}") from error
    if key not in _checked_versions:
        run = _run(program, ["--version"])
        first_line = run.stdout.splitlines()[0] if run.stdout else ""
        if run.returncode != 0 or not first_line.startswith(VERSION_PREFIX):
            said = first_line or run.stderr.strip() or f"exit status {run.returncode}"
            raise GeneratorError(f"{program} is not {PROGRAM}: its --version says {said!r}")
        _checked_versions[key] = first_line
    return _checked_versions[key]


def _message(run):
    """The generator's message of a failed run, without the pointer to --help."""
    lines = [line for line in run.stderr.splitlines()
             if line.strip() and not line.startswith("Try '")]
    return " ".join(lines) or f"{PROGRAM} ended with exit status {run.returncode}"


def run_generator(program, arguments):
    """Runs the program; its standard output, or its message as a GeneratorError."""
    run = _run(program, arguments)
    if run.returncode != 0:
        raise GeneratorError(_message(run))
    return run.stdout


def summary(program, arguments):
    """The --summary --json of a run with these arguments, as a dict."""
    return json.loads(run_generator(program, ["--summary", "--json", *arguments]))


def summary_text(program, arguments):
    """The --summary line of a run with these arguments."""
    return run_generator(program, ["--summary", *arguments]).strip()
