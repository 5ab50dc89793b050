#!/usr/bin/python3
"""A stand-in for the cloud OCR service, for tests.

A real HTTPS server on loopback, with a certificate for the name "localhost"
issued by a test CA that this script makes with the openssl command at first
start (into the state folder, never into the source tree). It answers the
token endpoint and every recognition endpoint the way the service does, can be
scripted per test and records every request.

Control requests (same server, never recorded):
  POST /_double/script    body: JSON list of rules, appended to the queue
  POST /_double/reset     forget rules, record and issued tokens
  GET  /_double/requests  JSON list of the recorded requests
  POST /_double/shutdown  stop the server

A rule answers the next request(s) to its path instead of the built-in answer:
  {"path": "/rest/2.0/ocr/v1/general_basic",   required
   "times": 1,                                  how many requests it answers
   "status": 200,                               HTTP status
   "json": {...} | "body": "raw text",          answer (json wins)
   "delay": 0.0,                                seconds to wait before answering
   "trickle": 0.0,                              seconds between the answer's bytes
   "endless": false}                            an answer without end: body bytes
                                                until the client hangs up

Built-in answers (a token from a scripted token answer is accepted as well):
the token endpoint issues "24.double/token+N=" (characters
that must be escaped in a query) valid for 30 days; a recognition call whose
access_token was not issued gets error 110; a picture whose base64 form is
over 4 MiB gets error 216202, as from the service. Recognition answers are made from
the uploaded picture's bytes read as UTF-8 text: one general line per text
line ("[left,top,width,height]text" gives the line that location); for card
endpoints "name=value" lines become the card's fields.

Usage: ocr_service_double.py --state DIR --port-file FILE [--idle-exit SECONDS]
"""

import argparse
import base64
import http.server
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

TOKEN_PATH = "/oauth/2.0/token"
OCR_PREFIX = "/rest/2.0/ocr/v1/"
MAX_IMAGE_BASE64 = 4 << 20
ENDLESS_LIMIT = 1 << 30  # a client that never hangs up still ends the answer


def make_certificates(state):
    """Test CA, a server certificate for localhost signed by it, and an
    unrelated second CA, made once per state folder."""
    final = os.path.join(state, "certs")
    if os.path.exists(os.path.join(final, "server.pem")):
        return final
    os.makedirs(state, exist_ok=True)
    work = tempfile.mkdtemp(prefix="certs-", dir=state)

    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    for ca in ("ca", "other-ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                "-keyout", ca + ".key", "-out", ca + ".pem",
                "-subj", "/CN=kovaOCR test " + ca,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key",
            "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "30", "-extfile", "server.ext", "-out", "server.pem")
    try:
        os.rename(work, final)  # atomic: concurrent starts keep the first set
    except OSError:
        shutil.rmtree(work, ignore_errors=True)
    return final


def picture_text(form):
    raw = form.get("image", "")
    try:
        data = base64.b64decode(raw, validate=True)
    except ValueError:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def card_fields(text, default_name):
    fields = {}
    for line in (text or "").splitlines():
        if "=" in line:
            name, value = line.split("=", 1)
            fields[name] = value
    if not fields and text:
        fields[default_name] = text.strip()
    return fields


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.rules = []
        self.requests = []
        self.tokens = set()
        self.token_count = 0
        self.log_id = 1000
        self.last_activity = time.time()

    def reset(self):
        with self.lock:
            self.rules.clear()
            self.requests.clear()
            self.tokens.clear()
            self.token_count = 0

    def take_rule(self, path):
        with self.lock:
            for rule in self.rules:
                if rule.get("path") == path and rule.get("times", 1) > 0:
                    rule["times"] = rule.get("times", 1) - 1
                    return dict(rule)
        return None

    def issue_token(self):
        with self.lock:
            self.token_count += 1
            token = "24.double/token+%d=" % self.token_count
            self.tokens.add(token)
            return token

    def next_log_id(self):
        with self.lock:
            self.log_id += 1
            return self.log_id


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ocr-double/1"

    def log_message(self, fmt, *args):
        pass

    def send_body(self, status, body, content_type="application/json;charset=utf-8", trickle=0.0):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if not trickle:
            self.wfile.write(data)
            return
        try:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(trickle)
        except OSError:
            self.close_connection = True  # the client gave up

    def send_endless(self, status):
        self.send_response(status)
        self.send_header("Content-Type", "application/json;charset=utf-8")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b'{"words_result":[' + b'{"words":"x"},' * 4096
        sent = 0
        try:
            while sent < ENDLESS_LIMIT:
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass  # the client hung up, as it should

    def send_json(self, status, value):
        self.send_body(status, json.dumps(value, ensure_ascii=False))

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def handle_any(self, method):
        state = self.server.state
        state.last_activity = time.time()
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        if url.path.startswith("/_double/"):
            self.control(url.path, body)
            return
        record = {
            "method": method,
            "path": url.path,
            "query": url.query,
            "body": body.decode("latin-1"),
            "content_type": self.headers.get("Content-Type") or "",
        }
        with state.lock:
            state.requests.append(record)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        form = dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True,
                                           encoding="latin-1"))
        rule = state.take_rule(url.path)
        if rule is not None:
            if rule.get("delay"):
                time.sleep(float(rule["delay"]))
            status = int(rule.get("status", 200))
            if rule.get("endless"):
                self.send_endless(status)
                return
            answer = rule.get("json")
            if url.path == TOKEN_PATH and isinstance(answer, dict) and answer.get("access_token"):
                with state.lock:
                    state.tokens.add(answer["access_token"])  # scripted tokens are valid too
            trickle = float(rule.get("trickle", 0))
            if "json" in rule:
                body = json.dumps(rule["json"], ensure_ascii=False)
                self.send_body(status, body, trickle=trickle)
            else:
                self.send_body(status, rule.get("body", ""), "text/html", trickle=trickle)
            return
        self.builtin(method, url.path, query, form)

    def control(self, path, body):
        state = self.server.state
        if path == "/_double/script":
            rules = json.loads(body.decode("utf-8"))
            with state.lock:
                state.rules.extend(rules)
            self.send_json(200, {"rules": len(state.rules)})
        elif path == "/_double/reset":
            state.reset()
            self.send_json(200, {})
        elif path == "/_double/requests":
            with state.lock:
                self.send_json(200, list(state.requests))
        elif path == "/_double/shutdown":
            self.send_json(200, {})
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        else:
            self.send_json(404, {"error": "unknown control path"})

    def builtin(self, method, path, query, form):
        state = self.server.state
        if path == TOKEN_PATH:
            if query.get("grant_type") != "client_credentials":
                self.send_json(400, {"error": "unsupported_grant_type",
                                     "error_description": "grant type not supported"})
                return
            self.send_json(200, {"access_token": state.issue_token(), "expires_in": 2592000,
                                 "scope": "public brain_all_scope", "session_key": "double"})
            return
        if not path.startswith(OCR_PREFIX) or method != "POST":
            self.send_json(404, {"error_code": 3, "error_msg": "Unsupported openapi method"})
            return
        if query.get("access_token") not in state.tokens:
            self.send_json(200, {"error_code": 110,
                                 "error_msg": "Access token invalid or no longer valid"})
            return
        if len(form.get("image", "")) > MAX_IMAGE_BASE64:
            self.send_json(200, {"error_code": 216202, "error_msg": "image size error"})
            return
        text = picture_text(form)
        if text is None:
            self.send_json(200, {"error_code": 216201, "error_msg": "image format error"})
            return
        log_id = state.next_log_id()
        kind = path[len(OCR_PREFIX):]
        if kind in ("general_basic", "accurate_basic"):
            lines = text.splitlines()
            words = []
            for line in lines:
                item = {"words": line}
                # "[left,top,width,height]text": the line with its location.
                boxed = re.match(r"\[(\d+),(\d+),(\d+),(\d+)\](.*)$", line)
                if boxed:
                    left, top, width, height = (int(v) for v in boxed.groups()[:4])
                    item = {"words": boxed.group(5),
                            "location": {"left": left, "top": top, "width": width, "height": height}}
                if form.get("probability") == "true":
                    item["probability"] = {"average": 0.9, "min": 0.8, "variance": 0.01}
                words.append(item)
            answer = {"log_id": log_id, "words_result_num": len(words), "words_result": words}
            if form.get("detect_direction") == "true":
                answer["direction"] = 0
            if form.get("detect_language") == "true":
                answer["language"] = -1
            self.send_json(200, answer)
        elif kind == "bankcard":
            lines = text.splitlines() + ["", ""]
            self.send_json(200, {"log_id": log_id, "result": {
                "bank_card_number": lines[0], "bank_name": lines[1], "bank_card_type": 1}})
        elif kind in ("idcard", "driving_license", "vehicle_license", "business_license",
                      "passport", "vat_invoice"):
            fields = card_fields(text, "姓名")
            if kind == "vat_invoice":
                words = dict(fields)
            else:
                words = {name: {"words": value, "location": {"left": 0, "top": 0, "width": 1,
                                                             "height": 1}}
                         for name, value in fields.items()}
            answer = {"log_id": log_id, "words_result_num": len(words), "words_result": words}
            if kind == "idcard":
                answer["image_status"] = "normal"
                answer["idcard_number_type"] = 1
            self.send_json(200, answer)
        else:
            self.send_json(200, {"error_code": 3, "error_msg": "Unsupported openapi method"})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--idle-exit", type=float, default=300.0)
    args = parser.parse_args()

    certs = make_certificates(args.state)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))

    server = Server(("127.0.0.1", 0), Handler)
    server.state = State()
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)

    def watchdog():
        while True:
            time.sleep(1.0)
            if time.time() - server.state.last_activity > args.idle_exit:
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    port_file = args.port_file
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(port_file + ".tmp", port_file)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        try:
            os.remove(port_file)
        except OSError:
            pass


if __name__ == "__main__":
    sys.exit(main())
