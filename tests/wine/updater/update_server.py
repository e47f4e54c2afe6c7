#!/usr/bin/env python3
"""Update server for the updater's Wine tests.

HTTPS on 127.0.0.1:443 (the updater's fixed port) and on a second port that
stands for another server (the target of redirects), both with the
certificate the current case asks for. A plain control port lets the test set
the case ("CASE <json>") and read back what the server saw ("SEEN").

A case (all keys optional):
  tls        good | untrusted | othername
  payload    the signed payload text; {sha} and {SHA} become the installer's
             SHA-256 in lower and upper case
  signature  valid | flipped | otherkey | short | long
  blank      payload | signature: a blank after that key's colon
  manifest   ok | 404 | 304 | redirect | cut | oversize | trickle
  installer  program | text | 404 | redirect | cut | oversize | trickle

"trickle" sends the headers at once, then one byte of the body a second, for
at most TRICKLE_SECONDS, and stops as soon as the client has gone.
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

LIMIT = 64 * 1024 * 1024
TRICKLE_SECONDS = 100
LEASE_SECONDS = 95
LEASE_WAIT_SECONDS = 100
MANIFEST_PATH = "/halcyra-demo/download/update-beta.json"
DEFAULT_PAYLOAD = ('{"product":"Halcyra","channel":"beta","version":"1.0.1",'
                   '"url":"https://localhost/halcyra-demo/download/Halcyra-Setup-1.0.1.exe","sha256":"{sha}"}')


class State:
    lock = threading.Lock()
    lease = threading.Condition()
    leased_until = 0.0
    case = {}
    seen = []
    contexts = {}
    args = None
    alt_port = 0


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def der_signature_to_raw(der):
    # SEQUENCE { INTEGER r, INTEGER s }, each left-padded to 32 bytes.
    assert der[0] == 0x30
    pos = 2 if der[1] < 0x80 else 2 + (der[1] & 0x7F)
    out = b""
    for _ in range(2):
        assert der[pos] == 0x02
        length = der[pos + 1]
        value = der[pos + 2:pos + 2 + length].lstrip(b"\x00")
        out += value.rjust(32, b"\x00")
        pos += 2 + length
    return out


def sign(payload, key_file):
    der = subprocess.run([State.args.openssl, "dgst", "-sha256", "-sign", key_file],
                         input=payload, capture_output=True, check=True).stdout
    return der_signature_to_raw(der)


def installer_bytes(case):
    mode = case.get("installer", "program")
    if mode == "text":
        return b"This is a text file, not a program.\r\n"
    with open(State.args.installer, "rb") as f:
        return f.read()


def manifest_bytes(case):
    digest = hashlib.sha256(installer_bytes(case)).hexdigest()
    payload = case.get("payload", DEFAULT_PAYLOAD).replace("{sha}", digest).replace("{SHA}", digest.upper())
    payload = payload.encode("utf-8")
    mode = case.get("signature", "valid")
    key = State.args.other_key if mode == "otherkey" else State.args.key
    signature = sign(payload, key)
    if mode == "flipped":
        signature = signature[:10] + bytes([signature[10] ^ 0x01]) + signature[11:]
    elif mode == "short":
        signature = signature[:63]
    elif mode == "long":
        signature = signature + b"\x00"
    blank = case.get("blank", "")
    p_sep = '": "' if blank == "payload" else '":"'
    s_sep = '": "' if blank == "signature" else '":"'
    text = ('{\n  "payload' + p_sep + b64url(payload) + '",\n  "signature' + s_sep + b64url(signature) +
            '",\n  "note":"ignored"\n}\n')
    return text.encode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HalcyraTestUpdateServer"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.server.server_address[1], fmt % args))

    def send_simple(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if body and status != 304:
            self.wfile.write(body)
        self.close_connection = True

    def send_cut(self, body):
        # Announce the whole body, send half of it, then drop the connection.
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def send_oversize(self):
        block = b"\0" * (1024 * 1024)
        self.send_response(200)
        self.send_header("Content-Length", str(LIMIT + 1))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for _ in range(LIMIT // len(block)):
                self.wfile.write(block)
            self.wfile.write(b"\0")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True

    def send_trickle(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        stop_at = time.monotonic() + TRICKLE_SECONDS
        sent = 0
        try:
            while sent < len(body) and time.monotonic() < stop_at:
                time.sleep(1)
                self.wfile.write(body[sent:sent + 1])
                self.wfile.flush()
                sent += 1
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        sys.stderr.write("trickle of %s ended after %d of %d bytes\n" % (self.path, sent, len(body)))
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def do_GET(self):
        port = self.server.server_address[1]
        ua = self.headers.get("User-Agent", "")
        with State.lock:
            case = dict(State.case)
            State.seen.append("%s GET %s|%s" % ("main" if port == 443 else "other", self.path, ua))
        is_manifest = self.path == MANIFEST_PATH
        if not is_manifest and not self.path.startswith("/halcyra-demo/download/"):
            self.send_simple(404, b"not here\n")
            return
        if port != 443:
            # The other server serves the real thing: an updater that got here
            # followed a redirect and would go on as if nothing happened.
            self.send_simple(200, manifest_bytes(case) if is_manifest else installer_bytes(case))
            return
        if is_manifest:
            mode = case.get("manifest", "ok")
            body = manifest_bytes(case) if mode in ("ok", "cut", "trickle") else b""
        else:
            mode = case.get("installer", "program")
            if mode in ("program", "text"):
                mode = "ok"
            body = installer_bytes(case) if mode in ("ok", "cut", "trickle") else b""
        if mode == "ok":
            self.send_simple(200, body)
        elif mode == "404":
            self.send_simple(404, b"not found\n")
        elif mode == "304":
            self.send_simple(304)
        elif mode == "redirect":
            target = "https://localhost:%d%s" % (State.alt_port, self.path)
            self.send_simple(302, b"moved\n", [("Location", target)])
        elif mode == "cut":
            self.send_cut(body)
        elif mode == "oversize":
            self.send_oversize()
        elif mode == "trickle":
            self.send_trickle(body)
        else:
            self.send_simple(500, b"unknown case\n")


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def finish_request(self, request, client_address):
        with State.lock:
            context = State.contexts[State.case.get("tls", "good")]
        request.settimeout(30)
        try:
            tls = context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            with State.lock:
                State.seen.append("%s TLS refused" % ("main" if self.server_address[1] == 443 else "other"))
            sys.stderr.write("TLS handshake failed: %s\n" % error)
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline().decode("utf-8").strip()
        if line.startswith("CASE "):
            case = json.loads(line[5:])
            if not take_lease():
                self.wfile.write(b"BUSY\n")
                return
            with State.lock:
                State.case = case
                State.seen = []
            self.wfile.write(b"OK\n")
        elif line == "END":
            with State.lease:
                State.leased_until = 0.0
                State.lease.notify_all()
            self.wfile.write(b"OK\n")
        elif line == "SEEN":
            with State.lock:
                seen = list(State.seen)
            self.wfile.write("".join(s + "\n" for s in seen).encode("utf-8"))
        else:
            self.wfile.write(b"ERROR\n")


def take_lease():
    give_up_at = time.monotonic() + LEASE_WAIT_SECONDS
    with State.lease:
        while True:
            now = time.monotonic()
            if now >= State.leased_until:
                State.leased_until = now + LEASE_SECONDS
                return True
            if now >= give_up_at:
                return False
            State.lease.wait(min(State.leased_until, give_up_at) - now)


class ControlServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def context_for(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certs", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--other-key", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("--ready", required=True)
    parser.add_argument("--port", type=int, default=443)
    State.args = parser.parse_args()
    c = State.args.certs
    State.contexts = {
        "good": context_for(os.path.join(c, "localhost.crt"), os.path.join(c, "localhost.key")),
        "othername": context_for(os.path.join(c, "othername.crt"), os.path.join(c, "othername.key")),
        "untrusted": context_for(os.path.join(c, "untrusted.crt"), os.path.join(c, "untrusted.key")),
    }
    main_server = TlsServer(("127.0.0.1", State.args.port), Handler)
    other_server = TlsServer(("127.0.0.1", 0), Handler)
    State.alt_port = other_server.server_address[1]
    control = ControlServer(("127.0.0.1", 0), ControlHandler)
    for server in (main_server, other_server, control):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(State.args.ready + ".tmp", "w") as f:
        f.write("%d\n" % control.server_address[1])
    os.replace(State.args.ready + ".tmp", State.args.ready)
    threading.Event().wait()


if __name__ == "__main__":
    main()
