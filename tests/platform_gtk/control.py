#!/usr/bin/env python3
"""Sends one request to the desktop program's test control socket and prints the reply line.

    control.py SOCKET '{"invoke":"get_pet_visible"}'

Waits up to 20 s for the socket to appear. Exits 1 when the reply is an error (the reply is still
printed), 2 when the program cannot be reached.
"""
import json
import os
import socket
import sys
import time


def main() -> int:
    path, request = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 20
    while True:
        try:
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.connect(path)
            break
        except OSError as error:
            client.close()
            if time.monotonic() > deadline:
                print(f"cannot reach {path}: {error}", file=sys.stderr)
                return 2
            time.sleep(0.05)
    client.settimeout(30)
    client.sendall(request.encode() + b"\n")
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = client.recv(65536)
        if not chunk:
            break
        reply += chunk
    client.close()
    text = reply.decode().strip()
    print(text)
    try:
        return 1 if "error" in json.loads(text) else 0
    except ValueError:
        return 2


if __name__ == "__main__":
    sys.exit(main())
