"""The running program's panel address, read from its panel.url (waits up to 30 s)."""
import time


def read_panel_url(url_file):
    """(address, host:port, key, port) of the panel named in url_file."""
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
