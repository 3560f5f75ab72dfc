#!/usr/bin/env python3
"""HTTPS servers on 127.0.0.1 for the Windows build's tests, run on the build machine.

Makes a certificate authority "good" (its certificate in good-ca.pem), an unrelated one
(other-ca.pem), a server certificate for 127.0.0.1 and localhost and one for another
name only, both signed by "good", and serves each on a port of its own until the file
"stop" appears in the folder (or ten minutes pass). When both listen it writes their
ports to "ports" ("<good> <wrong-name>").

Each server answers GET /echo/<name> with "path <name> agent <User-Agent> cookie <Cookie>"
and a cookie "seen=<name>", and GET /big with 300000 bytes (i % 251).

Usage: tls_test_server.py <folder>
"""

import http.server
import os
import ssl
import subprocess
import sys
import threading
import time


def openssl(*args, folder):
    subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)


def make_certificates(folder):
    for ca in ("good", "other"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN=Zova test {ca} CA",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-keyout", f"{ca}-ca-key.pem", "-out", f"{ca}-ca.pem", folder=folder)
    # 127.0.0.1 also as a DNS name: wine's WinHTTP matches the address against DNS names only.
    for name, alt in (("server", "IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"), ("wrong-name", "DNS:elsewhere.invalid")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={name}", "-keyout", f"{name}-key.pem",
                "-out", f"{name}.csr", folder=folder)
        with open(os.path.join(folder, f"{name}.ext"), "w") as ext:
            ext.write(f"subjectAltName={alt}\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "good-ca.pem", "-CAkey", "good-ca-key.pem",
                "-CAcreateserial", "-days", "2", "-extfile", f"{name}.ext", "-out", f"{name}.pem", folder=folder)


BIG = bytes(i % 251 for i in range(300000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if self.path == "/big":
            body, headers = BIG, [("Content-Type", "application/octet-stream")]
        elif self.path.startswith("/echo/"):
            name = self.path[len("/echo/"):]
            body = f"path {name} agent {self.headers.get('User-Agent', '')} cookie {self.headers.get('Cookie', '')}"
            body, headers = body.encode("latin-1"), [("Set-Cookie", f"seen={name}; Path=/")]
        else:
            body, headers = b"none", []
        self.send_response(200 if body != b"none" else 404)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(folder, certificate, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, certificate), os.path.join(folder, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    good = serve(folder, "server.pem", "server-key.pem")
    wrong = serve(folder, "wrong-name.pem", "wrong-name-key.pem")
    with open(os.path.join(folder, "ports.part"), "w") as ports:
        ports.write(f"{good} {wrong}\n")
    os.replace(os.path.join(folder, "ports.part"), os.path.join(folder, "ports"))
    deadline = time.monotonic() + 600
    while not os.path.exists(os.path.join(folder, "stop")) and time.monotonic() < deadline:
        time.sleep(0.1)


if __name__ == "__main__":
    main()
