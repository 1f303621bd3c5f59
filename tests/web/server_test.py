#!/usr/bin/env python3
"""The page's local server (script/web-server.py) against a table of requests.

A folder like build/web with links planted in it (to /etc/passwd, to /etc, to a file and a
folder inside), a FIFO and a sub-folder; the requests go over one connection, so that each answer
also shows the connection outlived the bad requests before it.
usage: server_test.py WEB_SERVER_PY
"""

import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile

passed = 0
failed = 0


def check(name, condition):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print(f"FAILED: {name}", flush=True)


POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob:"
# The policy over several lines, as a page's source may hold it.
PAGE = """<!doctype html>
<meta charset="utf-8">
<META HTTP-EQUIV="content-security-policy"
  content="%s">
<title>test page</title>
""" % POLICY.replace("; ", ";\n    ")
FILES = {
    "index.html": PAGE.encode(),
    "page.js": b"export const page = 1;\n",
    "style.css": b"body {}\n",
    "wakegen.wasm": b"\0asm\1\0\0\0",
    "data.bin": b"\1\2\3",
    "three/build/three.module.js": b"export {};\n",
    "three/index.html": b"<!doctype html>\n",
    "caf\u00e9.js": b"// accented\n",
}


def make_folder(root):
    for name, data in FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
    os.symlink("/etc/passwd", os.path.join(root, "passwd"))
    os.symlink("/etc", os.path.join(root, "etc"))
    os.symlink("page.js", os.path.join(root, "inside.js"))
    os.symlink("three", os.path.join(root, "three-link"))
    os.symlink("../outside.js", os.path.join(root, "up.js"))
    with open(os.path.join(os.path.dirname(root), "outside.js"), "wb") as file:
        file.write(b"// outside\n")
    os.mkfifo(os.path.join(root, "pipe.js"))


def start(server, folder):
    process = subprocess.Popen([sys.executable, server, folder, "0"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    address = line.split("http://", 1)[1].split("/", 1)[0] if "http://" in line else ""
    return process, address


def request(connection, method, target, headers):
    """Sends one request as raw bytes; its answer as (status, headers, body)."""
    lines = [f"{method} ".encode() + target + b" HTTP/1.1"]
    lines += [f"{name}: {value}".encode() for name, value in headers]
    connection.sendall(b"\r\n".join(lines) + b"\r\n\r\n")
    response = http.client.HTTPResponse(connection, method=method)
    response.begin()
    return response.status, response.headers, response.read()


def main(server, work):
    folder = os.path.join(work, "web")
    os.mkdir(folder)
    make_folder(folder)
    process, address = start(server, folder)
    check("starts and names its address", address.startswith("127.0.0.1:"))
    if not address:
        return
    port = address.split(":")[1]
    try:
        here = ("Host", address)
        html, js, css, wasm = ("text/html; charset=utf-8", "text/javascript; charset=utf-8",
                               "text/css; charset=utf-8", "application/wasm")
        text = "text/plain; charset=utf-8"
        # Rows: name, method, target, headers, status, type, body (None: not compared).
        rows = [
            ("the page", "GET", b"/", [here], 200, html, FILES["index.html"]),
            ("the page by name", "GET", b"/index.html", [here], 200, html, FILES["index.html"]),
            ("a script", "GET", b"/page.js", [here], 200, js, FILES["page.js"]),
            ("a style sheet", "GET", b"/style.css", [here], 200, css, FILES["style.css"]),
            ("the module", "GET", b"/wakegen.wasm", [here], 200, wasm, FILES["wakegen.wasm"]),
            ("other bytes", "GET", b"/data.bin", [here], 200, "application/octet-stream", None),
            ("in a folder", "GET", b"/three/build/three.module.js", [here], 200, js, None),
            ("a query", "GET", b"/page.js?v=2", [here], 200, js, FILES["page.js"]),
            ("escaped letters", "GET", b"/caf%C3%A9.js", [here], 200, js, None),
            ("a link inside", "GET", b"/inside.js", [here], 200, js, FILES["page.js"]),
            ("through a link to a folder inside", "GET", b"/three-link/build/three.module.js",
             [here], 200, js, FILES["three/build/three.module.js"]),
            # A range is not served: the whole file is.
            ("a range", "GET", b"/page.js", [here, ("Range", "bytes=1-2")], 200, js,
             FILES["page.js"]),
            ("HEAD", "HEAD", b"/page.js", [here], 200, js, b""),
            ("localhost", "GET", b"/page.js", [("Host", f"localhost:{port}")], 200, js, None),
            ("LOCALHOST", "GET", b"/page.js", [("Host", f"LOCALHOST:{port}")], 200, js, None),
            ("a link to /etc/passwd", "GET", b"/passwd", [here], 404, text, None),
            ("through a link to /etc", "GET", b"/etc/passwd", [here], 404, text, None),
            ("a link out of the folder", "GET", b"/up.js", [here], 404, text, None),
            ("a FIFO", "GET", b"/pipe.js", [here], 404, text, None),
            ("a missing file", "GET", b"/missing.js", [here], 404, text, None),
            ("a folder", "GET", b"/three/", [here], 404, text, None),
            ("a folder without its slash", "GET", b"/three", [here], 404, text, None),
            ("an escaped NUL", "GET", b"/page.js%00.html", [here], 400, text, None),
            ("a NUL", "GET", b"/page.js\0", [here], 400, text, None),
            ("..", "GET", b"/../etc/passwd", [here], 400, text, None),
            ("escaped ..", "GET", b"/%2e%2e/%2E%2E/etc/passwd", [here], 400, text, None),
            ("escaped slashes", "GET", b"/three/..%2f..%2fetc%2fpasswd", [here], 400, text, None),
            ("a backslash", "GET", b"/three%5c..%5cpage.js", [here], 400, text, None),
            ("an empty name", "GET", b"//etc/passwd", [here], 400, text, None),
            ("a broken escape", "GET", b"/page%zz.js", [here], 400, text, None),
            ("not UTF-8", "GET", b"/caf%E9.js", [here], 400, text, None),
            ("not ASCII", "GET", b"/caf\xc3\xa9.js", [here], 400, text, None),
            ("the absolute form", "GET", f"http://{address}/".encode(), [here], 400, text, None),
            ("another host", "GET", b"/", [("Host", "attacker.example")], 421, text, None),
            ("another host, this port", "GET", b"/", [("Host", f"attacker.example:{port}")],
             421, text, None),
            ("no port", "GET", b"/", [("Host", "127.0.0.1")], 421, text, None),
            ("another port", "GET", b"/", [("Host", "127.0.0.1:1")], 421, text, None),
            ("no Host", "GET", b"/", [], 400, text, None),
            ("two Hosts", "GET", b"/", [here, ("Host", "attacker.example")], 400, text, None),
            ("the page again", "GET", b"/", [here], 200, html, FILES["index.html"]),
        ]
        connection = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
        for name, method, target, headers, status, kind, body in rows:
            try:
                got, answer, data = request(connection, method, target, headers)
            except (OSError, http.client.HTTPException) as error:
                check(f"{name}: an answer ({error})", False)
                connection = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
                continue
            check(f"{name}: {status}", got == status)
            check(f"{name}: {kind}", answer.get("Content-Type") == kind)
            # A script's answer carries no policy: it would bind the page's worker.
            policy = None if kind == js else POLICY
            check(f"{name}: the page's policy", answer.get("Content-Security-Policy") == policy)
            check(f"{name}: nosniff", answer.get("X-Content-Type-Options") == "nosniff")
            check(f"{name}: no-cache", answer.get("Cache-Control") == "no-cache")
            check(f"{name}: the connection stays", answer.get("Connection") != "close")
            if body is not None:
                check(f"{name}: the bytes", data == body)
            if got == 200 and method == "HEAD":
                length = str(len(FILES["page.js"]))
                check(f"{name}: the length", answer.get("Content-Length") == length)
        connection.close()

        # Requests that leave the connection unreadable or carry a body: an answer, then closed.
        with_body = b" / HTTP/1.1\r\nHost: %b\r\nContent-Length: 2\r\n\r\nab" % address.encode()
        closing = [
            ("POST", b"POST" + with_body, 405),
            ("a garbled request line", b"GARBAGE\r\n\r\n", 400),
            ("a GET with a body", b"GET" + with_body, 400),
            # One header past what the standard library reads.
            ("too many headers", b"GET / HTTP/1.1\r\nHost: %b\r\n%b\r\n" % (
                address.encode(), b"".join(b"X-%d: y\r\n" % i for i in range(100))), 431),
            ("HTTP/2.0", b"GET / HTTP/2.0\r\nHost: %b\r\n\r\n" % address.encode(), 505),
            # HTTP/1.0 closes after its answer.
            ("HTTP/1.0", b"GET /page.js HTTP/1.0\r\nHost: %b\r\n\r\n" % address.encode(), 200),
        ]
        for name, raw, status in closing:
            with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as connection:
                connection.sendall(raw)
                response = http.client.HTTPResponse(connection)
                try:
                    response.begin()
                    response.read()
                except (OSError, http.client.HTTPException) as error:
                    check(f"{name}: an answer ({error!r:.60})", False)
                    continue
                check(f"{name}: {status}", response.status == status)
                sniffing = response.headers.get("X-Content-Type-Options")
                check(f"{name}: nosniff", sniffing == "nosniff")
                check(f"{name}: closed", connection.recv(1) == b"")

        # Bound to 127.0.0.1 alone: the kernel's table of listening sockets.
        with open("/proc/net/tcp") as table:
            entries = [line.split() for line in table.readlines()[1:]]
        listening = [entry[1] for entry in entries if entry[3] == "0A"]
        check("listens on 127.0.0.1 only",
              [entry for entry in listening if entry.endswith(f":{int(port):04X}")] ==
              [f"0100007F:{int(port):04X}"])
    finally:
        process.terminate()
        process.wait()

    # A page without its policy is not served at all.
    os.remove(os.path.join(folder, "index.html"))
    with open(os.path.join(folder, "index.html"), "w") as page:
        page.write("<!doctype html><title>no policy</title>\n")
    try:
        refused = subprocess.run([sys.executable, server, folder, "0"], capture_output=True,
                                 text=True, timeout=10)
        check("no policy: refuses to start", refused.returncode != 0 and
              "has no Content-Security-Policy meta element" in refused.stderr)
    except subprocess.TimeoutExpired:
        check("no policy: refuses to start (it served)", False)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: server_test.py WEB_SERVER_PY")
    work = tempfile.mkdtemp()
    try:
        main(sys.argv[1], work)
    finally:
        shutil.rmtree(work)
    print(f"server: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
