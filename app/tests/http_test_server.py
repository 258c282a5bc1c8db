#!/usr/bin/python3
"""Local HTTP server and HTTP proxy for the app's transfer tests (127.0.0.1 only, port chosen by
the system and printed as the first line of standard output).

    http_test_server.py server
    http_test_server.py proxy
    http_test_server.py oss

The object-storage stand-in checks every request's signature with the secret in TEST_OSS_SECRET
and the token in TEST_OSS_TOKEN, fails the upload of part TEST_OSS_FAIL_PART once, and reports
what it stored at GET /oss-stats.

The proxy asks for Basic credentials when TEST_PROXY_CREDENTIALS ("user:password") is set, and
marks every request it forwards with the header "X-Via-Test-Proxy: 1".
"""
import base64
import email.parser
import email.policy
import http.client
import http.server
import hashlib
import hmac
import json
import os
import re
import sys
import threading
import time
import urllib.parse


class Server(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        parts = [p for p in url.path.split("/") if p]
        data = self.body()
        if parts[:1] == ["echo"]:
            headers = {}
            for name, value in self.headers.items():
                headers.setdefault(name.lower(), []).append(value)
            out = {"method": self.command, "path": self.path, "headers": headers,
                   "body": data.decode("latin-1")}
            self.reply(200, json.dumps(out).encode(), [("Content-Type", "application/json")])
        elif parts[:1] == ["redirect"]:
            left = int(parts[1])
            if left > 0:
                self.reply(302, b"", [("Location", "/redirect/%d" % (left - 1))])
            else:
                self.reply(200, b"landed")
        elif parts[:1] == ["redirect-to"]:
            code = int(parts[1])
            self.reply(code, b"", [("Location", "/" + "/".join(parts[2:]))])
        elif parts[:1] == ["status"]:
            self.reply(int(parts[1]), b"status body")
        elif parts[:1] == ["bytes"]:
            count = int(parts[1])
            self.reply(200, bytes((i * 7) & 0xFF for i in range(count)))
        elif parts[:1] == ["slow"]:
            # Announces more than it sends, one byte every 100 ms for up to 30 s.
            self.send_response(200)
            self.send_header("Content-Length", "300")
            self.end_headers()
            try:
                for _ in range(300):
                    self.wfile.write(b"s")
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        elif parts[:1] == ["multipart"]:
            raw = b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + data
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
            fields = []
            for part in message.iter_parts():
                payload = part.get_payload(decode=True) or b""
                fields.append({"name": part.get_param("name", header="content-disposition"),
                               "filename": part.get_filename(),
                               "data": base64.b64encode(payload).decode()})
            self.reply(200, json.dumps(fields).encode(), [("Content-Type", "application/json")])
        else:
            self.reply(404, b"no such test page")

    do_GET = do_POST = do_PUT = do_HEAD = handle_any


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    credentials = None

    def log_message(self, *args):
        pass

    def forward(self):
        if self.credentials is not None:
            expected = "Basic " + base64.b64encode(self.credentials.encode()).decode()
            if self.headers.get("Proxy-Authorization") != expected:
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="test"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length else None
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("proxy-authorization", "proxy-connection", "connection")}
        headers["X-Via-Test-Proxy"] = "1"
        connection = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
        target = url.path + ("?" + url.query if url.query else "")
        connection.request(self.command, target, body=data, headers=headers)
        response = connection.getresponse()
        body = response.read()
        self.send_response(response.status)
        for name, value in response.getheaders():
            if name.lower() not in ("content-length", "connection", "transfer-encoding"):
                self.send_header(name, value)
        self.send_header("X-Test-Proxy", "seen")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = do_PUT = forward


class Oss(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    uploads = {}
    objects = {}
    stats = {"parts": 0, "callbacks": [], "bad_signatures": 0}
    failed_once = set()
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def signed(self, query):
        oss_headers = sorted((k.lower(), v) for k, v in self.headers.items() if k.lower().startswith("x-oss-"))
        resource = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if query:
            resource += "?" + query
        text = "\n".join([self.command, self.headers.get("Content-MD5", ""), self.headers.get("Content-Type", ""),
                          self.headers.get("Date", "")]) + "\n"
        text += "".join("%s:%s\n" % (k, v) for k, v in oss_headers) + resource
        digest = hmac.new(os.environ["TEST_OSS_SECRET"].encode(), text.encode(), hashlib.sha1).digest()
        expected = "OSS %s:%s" % (os.environ.get("TEST_OSS_KEY_ID", ""), base64.b64encode(digest).decode())
        return (self.headers.get("Authorization") == expected and
                self.headers.get("x-oss-security-token") == os.environ.get("TEST_OSS_TOKEN"))

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length else b""
        if url.path == "/oss-stats":
            with self.lock:
                out = dict(self.stats)
                out["objects"] = {k: hashlib.md5(v).hexdigest() for k, v in self.objects.items()}
            self.reply(200, json.dumps(out).encode())
            return
        if not self.signed(url.query):
            with self.lock:
                self.stats["bad_signatures"] += 1
            self.reply(403, b"<Error>SignatureDoesNotMatch</Error>")
            return
        key = urllib.parse.unquote(url.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        callback = self.headers.get("x-oss-callback")
        with self.lock:
            if self.command == "POST" and "uploads" in query:
                upload = "up%d" % (len(self.uploads) + 1)
                self.uploads[upload] = {}
                self.reply(200, ("<InitiateMultipartUploadResult><UploadId>%s</UploadId>"
                                 "</InitiateMultipartUploadResult>" % upload).encode())
            elif self.command == "PUT" and "partNumber" in query:
                number = int(query["partNumber"][0])
                fail = os.environ.get("TEST_OSS_FAIL_PART")
                if fail and int(fail) == number and number not in self.failed_once:
                    self.failed_once.add(number)
                    self.reply(500, b"<Error>InternalError</Error>")
                    return
                self.uploads[query["uploadId"][0]][number] = data
                self.stats["parts"] += 1
                self.reply(200, b"", [("ETag", '"%s"' % hashlib.md5(data).hexdigest().upper())])
            elif self.command == "POST" and "uploadId" in query:
                parts = self.uploads[query["uploadId"][0]]
                listed = [int(n) for n in re.findall(r"<PartNumber>(\d+)</PartNumber>", data.decode())]
                if listed != sorted(parts):
                    self.reply(400, b"<Error>InvalidPart</Error>")
                    return
                self.objects[key] = b"".join(parts[n] for n in listed)
                self.stats["callbacks"].append(json.loads(base64.b64decode(callback)))
                self.reply(200, b'{"Status":"OK"}', [("ETag", '"%s-%d"' % (hashlib.md5(self.objects[key]).hexdigest().upper(), len(listed)))])
            elif self.command == "PUT":
                self.objects[key] = data
                self.stats["callbacks"].append(json.loads(base64.b64decode(callback)))
                self.reply(200, b'{"Status":"OK"}', [("ETag", '"%s"' % hashlib.md5(data).hexdigest().upper())])
            else:
                self.reply(400, b"<Error>Unsupported</Error>")

    do_GET = do_POST = do_PUT = handle_any


def main():
    mode = sys.argv[1]
    handler = Server
    if mode == "proxy":
        handler = Proxy
        handler.credentials = os.environ.get("TEST_PROXY_CREDENTIALS")
    if mode == "oss":
        handler = Oss
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
