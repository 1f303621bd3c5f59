#!/usr/bin/env python3
"""The page's local server: the regular files of one folder, on 127.0.0.1 only.

usage: web-server.py FOLDER PORT
  PORT 0 takes any free port. The first line printed names the address served.

Only what a browser on this machine needs to run the page: GET and HEAD of the folder's own
files (its index.html for /), asked for by the names 127.0.0.1:PORT or localhost:PORT, so that
a page of another site cannot reach it through a name of its own (DNS rebinding). No link is
followed out of the folder and no folder is listed. Every answer carries nosniff, no-cache and
(but for scripts: see send_page_headers) the policy of the page's own Content-Security-Policy
meta element, read from FOLDER/index.html at start. A bad request gets 400 and the connection
stays open for the next one.
"""

import html.parser
import http
import http.server
import os
import re
import stat
import sys
import urllib.parse

# The types of the files the page is made of; anything else is served as bytes.
SCRIPT_TYPE = "text/javascript; charset=utf-8"
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": SCRIPT_TYPE,
    ".mjs": SCRIPT_TYPE,
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".json": "application/json",
    ".map": "application/json",
    ".txt": "text/plain; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".glb": "model/gltf-binary",
    ".gltf": "model/gltf+json",
}
BYTES_TYPE = "application/octet-stream"
# A "%" not followed by two hexadecimal digits.
BROKEN_ESCAPE = re.compile(r"%(?![0-9A-Fa-f]{2})")


class BadRequest(Exception):
    """A request target the server will not read as a file's name."""


class PolicyReader(html.parser.HTMLParser):
    """Finds the Content-Security-Policy of a page's meta element."""

    def __init__(self):
        super().__init__()
        self.policy = None

    def handle_starttag(self, tag, attrs):
        if tag != "meta" or self.policy is not None:
            return
        values = {name.lower(): value for name, value in attrs}
        if (values.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = " ".join((values.get("content") or "").split())


def page_policy(folder):
    """The policy of FOLDER/index.html's meta element; the server does not start without one."""
    index = os.path.join(folder, "index.html")
    try:
        with open(index, encoding="utf-8") as page:
            text = page.read()
    except OSError as error:
        sys.exit(f"web-server: cannot read {index}: {error.strerror}")
    reader = PolicyReader()
    reader.feed(text)
    if not reader.policy:
        sys.exit(f"web-server: {index} has no Content-Security-Policy meta element")
    return reader.policy


def file_names(target):
    """The names, folder by folder, of the file a request target asks for ([] for the page
    itself), or None for a folder, which is never listed.

    The target is the path of the request line: it must start with "/" (no absolute form), hold
    only printable ASCII, take its percent escapes whole and decode to UTF-8; no name may be
    empty, "." or "..", or hold a backslash or a control character. A query is ignored.
    """
    if not target.startswith("/") or any(not "!" <= c <= "~" for c in target):
        raise BadRequest
    path = target.split("?", 1)[0]
    if "#" in path or BROKEN_ESCAPE.search(path):
        raise BadRequest
    try:
        decoded = urllib.parse.unquote_to_bytes(path).decode("utf-8")
    except UnicodeDecodeError:
        raise BadRequest from None
    if decoded == "/":
        return []
    folder = decoded.endswith("/")
    names = decoded[1:-1 if folder else None].split("/")
    for name in names:
        if name in ("", ".", "..") or any(c == "\\" or ord(c) < 0x20 or c == "\x7f" for c in name):
            raise BadRequest
    return None if folder else names


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 120  # an idle connection is closed after this many seconds

    def version_string(self):
        return "wakegen-web"

    def parse_request(self):
        taken = super().parse_request()
        self.answer_bare_requests_in_full()
        return taken

    def answer_bare_requests_in_full(self):
        # A request without a version (HTTP/0.9) is answered as HTTP/1.0, headers and all, and
        # its connection closed.
        if self.request_version == "HTTP/0.9":
            self.request_version = "HTTP/1.0"
            self.close_connection = True

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def answer(self, body):
        hosts = self.headers.get_all("Host") or []
        if len(hosts) != 1:
            self.reply(http.HTTPStatus.BAD_REQUEST, "One Host header, please.\n", body)
            return
        if hosts[0].lower() not in self.server.hosts:
            self.reply(http.HTTPStatus.MISDIRECTED_REQUEST,
                       "This server answers to 127.0.0.1 and localhost only.\n", body)
            return
        if self.headers.get("Content-Length", "0") != "0" or "Transfer-Encoding" in self.headers:
            # A body nobody reads would be taken for the next request.
            self.close_connection = True
            self.reply(http.HTTPStatus.BAD_REQUEST, "A GET has no body.\n", body)
            return
        try:
            # The target as sent: the standard library's self.path has "//" at its start made "/".
            names = file_names(self.requestline.split()[1])
        except BadRequest:
            self.reply(http.HTTPStatus.BAD_REQUEST, "Bad file name.\n", body)
            return
        names = ["index.html"] if names == [] else names
        descriptor = self.open_file(names) if names is not None else None
        if descriptor is None:
            self.reply(http.HTTPStatus.NOT_FOUND, "Not found.\n", body)
            return
        with os.fdopen(descriptor, "rb") as file:
            size = os.fstat(file.fileno()).st_size
            extension = os.path.splitext(names[-1])[1].lower()
            self.send_response(http.HTTPStatus.OK)
            self.send_page_headers(CONTENT_TYPES.get(extension, BYTES_TYPE), size)
            if body:
                while chunk := file.read(1 << 20):
                    self.wfile.write(chunk)

    def open_file(self, names):
        """An open descriptor of the regular file the names lead to inside the folder, or None."""
        root = self.server.root
        real = os.path.realpath(os.path.join(root, *names))
        if not real.startswith(root + os.sep):
            return None
        try:
            # No link at the last step (one planted after realpath) and no wait on a FIFO.
            descriptor = os.open(real, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError:
            return None
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            os.close(descriptor)
            return None
        return descriptor

    def send_page_headers(self, content_type, length):
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        # The policy binds what a browser shows as a document: the page, and this server's own
        # answers. A script's answer carries none: it would bind the script when run as a
        # worker, and the page's worker runs the module, whose bindings compile their calls from
        # strings, which the page's policy forbids (its meta element never reached the worker).
        if content_type != SCRIPT_TYPE:
            self.send_header("Content-Security-Policy", self.server.policy)
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()

    def reply(self, status, text, body=True):
        """A short plain-text answer; the connection stays open unless it was already closing."""
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_page_headers("text/plain; charset=utf-8", len(data))
        if body:
            self.wfile.write(data)

    def send_error(self, code, message=None, explain=None):
        # What the standard library refuses before a handler runs: a request line or headers it
        # cannot read (the connection is closed: where the next request starts is unknown), or
        # a method other than GET and HEAD (its body, if any, is not read either).
        self.answer_bare_requests_in_full()
        self.close_connection = True
        if code == http.HTTPStatus.NOT_IMPLEMENTED:
            code = http.HTTPStatus.METHOD_NOT_ALLOWED
        self.log_error("code %d, message %s", code, message)
        data = (http.HTTPStatus(code).phrase + ".\n").encode("utf-8")
        self.send_response(code)  # the standard phrase: the message may quote the request
        if code == http.HTTPStatus.METHOD_NOT_ALLOWED:
            self.send_header("Allow", "GET, HEAD")
        self.send_page_headers("text/plain; charset=utf-8", len(data))
        if self.command != "HEAD":
            self.wfile.write(data)


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, folder, port, policy):
        super().__init__(("127.0.0.1", port), PageHandler)
        self.root = os.path.realpath(folder)
        self.policy = policy
        bound = self.server_address[1]
        self.hosts = {f"127.0.0.1:{bound}", f"localhost:{bound}"}


def main(arguments):
    if len(arguments) != 2 or not arguments[1].isdigit() or int(arguments[1]) > 65535:
        sys.exit("usage: web-server.py FOLDER PORT")
    folder, port = arguments[0], int(arguments[1])
    policy = page_policy(folder)
    try:
        server = PageServer(folder, port, policy)
    except OSError as error:
        sys.exit(f"web-server: cannot serve on 127.0.0.1:{port}: {error.strerror}")
    print(f"web-server: serving {folder} at http://127.0.0.1:{server.server_address[1]}/ "
          "(Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main(sys.argv[1:])
