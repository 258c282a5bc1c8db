"""A small stand-in for the web API and the object-storage host, on 127.0.0.1.

Usage: cloud_test_server.py <script.json> <log.jsonl>
The script maps a request path to a list of replies [status, body]; each request takes the next
reply, the last one repeats. "{BASE}" in a reply body becomes http://127.0.0.1:<port>.
Every request is logged as one JSON line: path, method, content type, the parsed JSON body with
the result of checking its signature, and the fields and file of a multipart form (the file's
bytes are saved beside the log).
The first line printed is the port.
"""
import email.parser
import email.policy
import hashlib
import http.server
import io
import json
import os
import sys
import threading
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
        path = self.path.split("?")[0]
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
        payload = body.replace("{BASE}", f"http://127.0.0.1:{self.server.server_port}").encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
