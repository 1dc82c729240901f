#!/usr/bin/env python3
"""A scripted Art-Net peer, run inside a test's network namespace.

Reports every datagram it receives on standard output as one JSON line
{"t": monotonic seconds, "src": [ip, port], "dst": ip, "data": hex}; takes commands on standard
input, one JSON object a line: {"send": hex, "to": [ip, port]} sends one datagram,
{"replies": [hex, ...]} sets the datagrams it answers every ArtPoll with (to the poll's source),
{"quit": true} ends it. Prints {"ready": port} once bound.
"""

import argparse
import json
import socket
import sys
import threading
import time

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
ART_POLL_HEAD = b"Art-Net\x00\x00\x20"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=6454)
    args = parser.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    sock.bind((args.bind, args.port))
    out_lock = threading.Lock()
    replies = []

    def emit(obj):
        with out_lock:
            sys.stdout.write(json.dumps(obj) + "\n")
            sys.stdout.flush()

    def receive():
        while True:
            data, anc, _flags, src = sock.recvmsg(65535, socket.CMSG_SPACE(12))
            now = time.monotonic()
            dst = None
            for level, kind, payload in anc:
                if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(payload) >= 12:
                    dst = socket.inet_ntoa(payload[8:12])
            emit({"t": now, "src": list(src), "dst": dst, "data": data.hex()})
            if data.startswith(ART_POLL_HEAD):
                for r in list(replies):
                    sock.sendto(bytes.fromhex(r), src)

    threading.Thread(target=receive, daemon=True).start()
    emit({"ready": sock.getsockname()[1]})
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        if command.get("quit"):
            break
        if "replies" in command:
            replies[:] = command["replies"]
        if "send" in command:
            ip, port = command["to"]
            sock.sendto(bytes.fromhex(command["send"]), (ip, port))
            emit({"sent": time.monotonic()})


if __name__ == "__main__":
    main()
