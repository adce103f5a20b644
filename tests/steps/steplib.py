"""Shared by the system steps' Python clients: the panel's address, and the
checks with their closing line."""
import sys
import time

_counts = {"passed": 0, "failed": 0}


def check(what, ok):
    """Prints "ok" or "FAIL" with the check's name and counts it."""
    _counts["passed" if ok else "failed"] += 1
    print(("ok   " if ok else "FAIL ") + what)


def finish(name):
    """Prints "NAME: N passed, N failed" and ends with the status."""
    print("%s: %d passed, %d failed" % (name, _counts["passed"], _counts["failed"]))
    sys.exit(1 if _counts["failed"] else 0)


def read_panel_url(url_file):
    """The running program's panel from its panel.url (waits up to 30 s):
    (address, host:port, key, port) of the panel named in url_file."""
    addr = ""
    for _ in range(150):
        try:
            with open(url_file, encoding="utf-8") as f:
                addr = f.read().strip()
            if addr:
                break
        except OSError:
            pass
        time.sleep(0.2)
    host = addr[len("http://"):].split("/", 1)[0]
    return addr, host, addr.rsplit("k=", 1)[-1], int(host.split(":")[1])
