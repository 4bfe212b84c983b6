"""A proxy of the tests' own between a client and a calendar server, on
127.0.0.1, that counts the requests and injects faults.

It prints "port N" once it listens, then reads one command a line (JSON)
from standard input and answers each with one line:

  {"upstream": PORT}        forward to 127.0.0.1:PORT from now on
  {"rule": {...}}           add a fault rule (below)
  {"clear": true}           drop every rule
  {"counts": true}          answer the requests so far by method, as JSON,
                            and start counting afresh

A rule matches a request by "method" and a "path" substring (both
optional), lets the first "skip" of them pass (default 0) and applies
"times" times (default 1, -1 for ever):

  "status": N, "body": "..."      answer N without asking the server
  "stall": true                   answer nothing until the proxy ends
  "drop": "before" | "after"      close the connection without an answer,
                                  before forwarding or after the server
                                  has done the request (a lost reply)
  "replace": ["old", "new"]       forward, then replace text in the body
  "body_as": "..."                forward, then answer this body instead
  "redirect": N, "to": "/path"    answer N with Location: /path

Usage: fault_proxy.py
"""

import http.client
import http.server
import json
import socketserver
import sys
import threading

STATE = {"upstream": None, "rules": [], "counts": {}}
LOCK = threading.Lock()
FOREVER = threading.Event()


def take_rule(method, path):
    with LOCK:
        STATE["counts"][method] = STATE["counts"].get(method, 0) + 1
        for rule in STATE["rules"]:
            if rule.get("method", method) != method or rule.get("path", "") not in path:
                continue
            if rule.get("times", 1) == 0:
                continue
            if rule.get("skip", 0) > 0:
                rule["skip"] -= 1
                return None
            if rule.get("times", 1) > 0:
                rule["times"] = rule.get("times", 1) - 1
            return dict(rule)
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def forward(self, body):
        connection = http.client.HTTPConnection("127.0.0.1", STATE["upstream"], timeout=120)
        # Plain answers, so that a rule can change their text.
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection", "accept-encoding")}
        connection.request(self.command, self.path, body=body, headers=headers)
        reply = connection.getresponse()
        data = reply.read()
        connection.close()
        return reply.status, [(k, v) for k, v in reply.getheaders()
                              if k.lower() not in ("content-length", "connection", "transfer-encoding")], data

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        rule = take_rule(self.command, self.path)
        if rule and "status" in rule:
            self.answer(rule["status"], rule.get("body", "").encode())
            return
        if rule and rule.get("stall"):
            FOREVER.wait()
            return
        if rule and rule.get("drop") == "before":
            self.drop()
            return
        if rule and "redirect" in rule:
            self.answer(rule["redirect"], b"", [("Location", rule["to"])])
            return
        try:
            status, headers, data = self.forward(body)
        except OSError:
            self.drop()
            return
        if rule and rule.get("drop") == "after":
            self.drop()
            return
        if rule and "replace" in rule:
            data = data.replace(rule["replace"][0].encode(), rule["replace"][1].encode())
        if rule and "body_as" in rule:
            data = rule["body_as"].encode()
        self.answer(status, data, headers)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    for line in sys.stdin:
        command = json.loads(line)
        with LOCK:
            if "upstream" in command:
                STATE["upstream"] = command["upstream"]
            if "rule" in command:
                STATE["rules"].append(command["rule"])
            if command.get("clear"):
                STATE["rules"] = []
            if command.get("counts"):
                print(json.dumps(STATE["counts"]), flush=True)
                STATE["counts"] = {}
                continue
        print("ok", flush=True)


if __name__ == "__main__":
    main()
