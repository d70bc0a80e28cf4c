#!/usr/bin/env python3
"""Sends one request to the desktop program's test control socket and prints the reply line.

    control.py SOCKET '{"invoke":"get_pet_visible"}'

Waits up to $TOLV_CONTROL_SECONDS (default 180 s) for the socket to appear and as long again for
the reply: the program answers once its main loop gets to the request, which on a loaded machine
(its web views starting, other builds on every core) can take minutes; a passing request returns as
soon as the reply comes. Exits 1 when the reply is an error (the reply is still printed), 2 when the
program cannot be reached or does not answer, saying which.
"""
import json
import os
import socket
import sys
import time


def main() -> int:
    path, request = sys.argv[1], sys.argv[2]
    patience = float(os.environ.get("TOLV_CONTROL_SECONDS", "180"))
    deadline = time.monotonic() + patience
    while True:
        try:
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.connect(path)
            break
        except OSError as error:
            client.close()
            if time.monotonic() > deadline:
                print(f"cannot reach {path} within {patience:.0f} s: {error}", file=sys.stderr)
                return 2
            time.sleep(0.05)
    client.settimeout(patience)
    reply = b""
    try:
        client.sendall(request.encode() + b"\n")
        while not reply.endswith(b"\n"):
            chunk = client.recv(65536)
            if not chunk:
                break
            reply += chunk
    except socket.timeout:
        print(f"no reply to {request} within {patience:.0f} s (got {reply[:200]!r})", file=sys.stderr)
        return 2
    finally:
        client.close()
    text = reply.decode().strip()
    print(text)
    try:
        return 1 if "error" in json.loads(text) else 0
    except ValueError:
        return 2


if __name__ == "__main__":
    sys.exit(main())
