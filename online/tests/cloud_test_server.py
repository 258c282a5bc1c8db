"""A small stand-in for the web API and the object-storage host, on 127.0.0.1.

Usage: cloud_test_server.py <script.json> <log.jsonl>
The script maps a request path to a list of replies [status, body]; each request takes the next
reply, the last one repeats. "{BASE}" in a reply body becomes http://127.0.0.1:<port>; a body
"@file:<path>" answers with that file's bytes, "@slow:<n>" with n bytes sent slowly. Requests with the multipart-upload query items
go to a stand-in of the object storage (OSS_KEY_ID, OSS_SECRET, OSS_TOKEN; OSS_FAIL_PART fails
that part once), which calls the upload callback and relays its answer.
Every request is logged as one JSON line: path, method, content type, the parsed JSON body with
the result of checking its signature, and the fields and file of a multipart form (the file's
bytes are saved beside the log).
The first line printed is the port.
"""
import base64
import email.parser
import hmac
import re
import urllib.parse
import urllib.request
import email.policy
import hashlib
import http.server
import io
import json
import os
import sys
import threading
import time
import zipfile

SCRIPT_PATH, LOG_PATH = sys.argv[1], sys.argv[2]
LOCK = threading.Lock()
with open(SCRIPT_PATH, encoding="utf-8") as f:
    SCRIPT = json.load(f)


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def check_sign(body):
    """Which key signed the body: the items sorted as whole texts (cloud requests) or by name."""
    if not isinstance(body, dict) or "sign" not in body:
        return None
    items = {k: (str(v) if not isinstance(v, str) else v) for k, v in body.items() if k != "sign"}
    by_text = "&".join(sorted(f"{k}={v}" for k, v in items.items()))
    by_name = "&".join(f"{k}={items[k]}" for k in sorted(items))
    for kind, key in (("cloud", os.environ.get("CLOUD_SIGN_KEY", "")), ("dev", os.environ.get("DEV_SIGN_KEY", ""))):
        if key and body["sign"] in (md5(by_text + key), md5(by_name + key)):
            return kind
    return "bad"


def parse_form(content_type, data):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + data)
    fields, files = {}, []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        payload = part.get_payload(decode=True) or b""
        filename = part.get_filename()
        if filename is None:
            fields[name] = payload.decode("utf-8", "replace")
            continue
        entry = {"name": name, "filename": filename, "content_type": part.get_content_type()
                 if part.get("content-type") else "", "size": len(payload)}
        try:
            with zipfile.ZipFile(io.BytesIO(payload)) as z:
                entry["zip_entries"] = z.namelist()
                entry["zip_ok"] = z.testzip() is None
                entry["zip_sizes"] = [i.file_size for i in z.infolist()]
        except zipfile.BadZipFile:
            entry["zip_entries"] = None
        with LOCK:
            saved = os.path.join(os.path.dirname(LOG_PATH), f"upload_{len(os.listdir(os.path.dirname(LOG_PATH)))}.bin")
        with open(saved, "wb") as out:
            out.write(payload)
        entry["saved"] = saved
        files.append(entry)
    return fields, files


UPLOADS = {}
FAILED_PARTS = set()


def oss_signature_ok(handler, resource):
    """Checks the request's "OSS id:signature" against OSS_SECRET and the security token."""
    secret = os.environ.get("OSS_SECRET", "")
    auth = handler.headers.get("Authorization", "")
    oss = sorted((k.lower(), v) for k, v in handler.headers.items() if k.lower().startswith("x-oss-"))
    canonical = "".join(f"{k}:{v}\n" for k, v in oss)
    text = "\n".join([handler.command, handler.headers.get("Content-MD5", ""), handler.headers.get("Content-Type", ""),
                      handler.headers.get("Date", "")]) + "\n" + canonical + resource
    expected = base64.b64encode(hmac.new(secret.encode(), text.encode(), hashlib.sha1).digest()).decode()
    return (auth == f"OSS {os.environ.get('OSS_KEY_ID', '')}:{expected}" and
            handler.headers.get("x-oss-security-token") == os.environ.get("OSS_TOKEN"))


def handle_oss(handler, data, record):
    """Multipart upload of one object: initiate, parts, complete with the callback."""
    url = urllib.parse.urlsplit(handler.path)
    query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
    bucket, _, key = urllib.parse.unquote(url.path).lstrip("/").partition("/")
    sub = "?" + url.query if url.query else ""
    record["oss_sign_ok"] = oss_signature_ok(handler, f"/{bucket}/{key}{sub}")
    record["bucket"], record["key"] = bucket, key
    if not record["oss_sign_ok"]:
        return 403, {}, "<Error>SignatureDoesNotMatch</Error>"
    if "uploads" in query:
        record["oss"] = "initiate"
        upload_id = hashlib.md5(f"{key}{len(UPLOADS)}".encode()).hexdigest()
        UPLOADS[upload_id] = {}
        return 200, {}, f"<InitiateMultipartUploadResult><UploadId>{upload_id}</UploadId></InitiateMultipartUploadResult>"
    upload_id = query.get("uploadId", [""])[0]
    if upload_id not in UPLOADS:
        return 404, {}, "<Error>NoSuchUpload</Error>"
    if "partNumber" in query:
        number = int(query["partNumber"][0])
        record["oss"], record["part"] = "part", number
        fail = int(os.environ.get("OSS_FAIL_PART", "0"))
        if number == fail and number not in FAILED_PARTS:
            FAILED_PARTS.add(number)
            return 500, {}, "<Error>InternalError</Error>"
        UPLOADS[upload_id][number] = data
        return 200, {"ETag": '"' + hashlib.md5(data).hexdigest().upper() + '"'}, ""
    record["oss"] = "complete"
    numbers = [int(n) for n in re.findall(r"<PartNumber>(\d+)</PartNumber>", data.decode())]
    parts = UPLOADS[upload_id]
    if sorted(numbers) != sorted(parts) or not numbers:
        return 400, {}, "<Error>InvalidPart</Error>"
    whole = b"".join(parts[n] for n in sorted(numbers))
    saved = os.path.join(os.path.dirname(LOG_PATH), "object.bin")
    with open(saved, "wb") as out:
        out.write(whole)
    record["saved"], record["size_total"] = saved, len(whole)
    description = json.loads(base64.b64decode(handler.headers.get("x-oss-callback", "")))
    record["callback"] = description
    body = description["callbackBody"]
    for name, value in (("bucket", json.dumps(bucket)), ("object", json.dumps(key)),
                        ("etag", json.dumps(hashlib.md5(whole).hexdigest())), ("size", str(len(whole))),
                        ("mimeType", json.dumps("application/zip"))):
        body = body.replace("${" + name + "}", value)
    record["callback_body"] = body
    request = urllib.request.Request(description["callbackUrl"], data=body.encode(),
                                     headers={"Content-Type": description.get("callbackBodyType", "")})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return 200, {}, answer.read().decode()
    except Exception as error:  # the service answers 203 when the callback fails
        return 203, {}, f"<Error>CallbackFailed {error}</Error>"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length else b""
        content_type = self.headers.get("Content-Type", "")
        record = {"path": self.path, "method": self.command, "content_type": content_type, "size": len(data)}
        if content_type.startswith("application/json"):
            try:
                record["json"] = json.loads(data.decode("utf-8"))
                record["body_ends_with_lf"] = data.endswith(b"\n")
            except ValueError:
                record["json"] = None
            record["sign"] = check_sign(record.get("json"))
        elif content_type.startswith("multipart/form-data"):
            record["form"], record["files"] = parse_form(content_type, data)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        if "timestamp" in query and "sign" in query:
            key = os.environ.get("REPORT_SIGN_KEY", "")
            text = (key + "product" + query["product"][0] + "timestamp" + query["timestamp"][0] + "version" +
                    query.get("version", [""])[0] + data.decode("utf-8", "replace") + key)
            record["query"] = {k: v[0] for k, v in query.items()}
            record["report_sign_ok"] = md5(text) == query["sign"][0]
        path = self.path.split("?")[0]
        if re.search(r"[?&](uploads|uploadId=|partNumber=)", self.path):
            status, headers, body = handle_oss(self, data, record)
            record["status"] = status
            with LOCK:
                with open(LOG_PATH, "a", encoding="utf-8") as log:
                    log.write(json.dumps(record) + "\n")
            payload = body.encode("utf-8")
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
            return
        with LOCK:
            replies = SCRIPT.get(path) or SCRIPT.get("*") or [[404, ""]]
            status, body = replies[0] if len(replies) == 1 else replies.pop(0)
            with open(LOG_PATH, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
        if status == 0:
            # Drop the connection without a reply.
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if body.startswith("@slow:"):
            # A long body trickling out, so that a client can act while it arrives.
            size = int(body[6:])
            self.send_response(status)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            try:
                for offset in range(0, size, 8192):
                    self.wfile.write(b"s" * min(8192, size - offset))
                    self.wfile.flush()
                    time.sleep(0.01)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if body.startswith("@file:"):
            with open(body[6:], "rb") as f:
                payload = f.read()
        else:
            payload = body.replace("{BASE}", f"http://127.0.0.1:{self.server.server_port}").encode("utf-8")
        self.send_response(status)
        # Pages and pictures for the web view say what they are.
        kinds = {".html": "text/html; charset=utf-8", ".png": "image/png"}
        for suffix, kind in kinds.items():
            if path.endswith(suffix):
                self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
