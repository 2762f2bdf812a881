#!/usr/bin/env python3
"""Roster flood: forged announcements against zorvi-cli while two real participants chat.

Starts the loopback test reflector and two zorvi-cli clients (alice, bob) on their own
loopback addresses, then sends valid open/continue records from DISTINCT forged participant
addresses to alice, from the reflector's own address (the only source a client accepts), at
RATE a second for SECONDS. Meanwhile alice and bob chat, and alice is asked for `stats`
every 50 ms. Prints one JSON summary line:

    stats_max_ms / stats_p99_ms   slowest and 99th-percentile `stats` answer during the run
    chat_lines / chat_ok          chat lines sent, and whether each was shown once at the other
    backlog_ms                    from the flood's end until a chat line sent then is shown
    participants / dropped        alice's roster size and dropped records after the flood
    rss_before_kb / hwm_kb        alice's resident memory before and her peak
    limit_events                  "limit" lines alice printed (if the client reports them)

Usage: roster_flood.py --cli build/release/cli/zorvi-cli [--addresses 20000 --rate 5000
--seconds 10]. Exit status 0 when every check of the issue holds.
"""

import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HDR = struct.Struct(">HHIHHIIHHH")


def pstring(text, field):
    raw = text.encode("ascii")[: field - 1]
    return bytes([len(raw)]) + raw + bytes(field - 1 - len(raw))


def announcement(src_address, dest_address, seq, name):
    body = struct.pack(">HI", 0, 1) + pstring(name, 20) + bytes([0, 1, 0xA4, 0x28])
    head = HDR.pack(2, 0, dest_address, 1, 7648, src_address, seq, 1, 101, 26 + len(body))
    return head + body


class Cli:
    """One zorvi-cli: its JSON lines with arrival times, and `stats` round trips."""

    def __init__(self, binary, port, bind, nickname, ttl):
        env = dict(os.environ)
        self.proc = subprocess.Popen(
            [binary, "--connect", "127.0.0.1:%d" % port, "--bind", bind, "--nickname", nickname,
             "--ttl", str(ttl)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
            text=True, bufsize=1)
        self.nickname = nickname
        self.lock = threading.Lock()
        self.events = []  # (time, event)
        self.stats_sent = []  # times `stats` was written
        self.stats_got = []  # (time, event)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            now = time.monotonic()
            try:
                event = json.loads(line)
            except ValueError:
                continue
            with self.lock:
                if event.get("event") == "stats":
                    self.stats_got.append((now, event))
                else:
                    self.events.append((now, event))

    def command(self, text):
        if text == "stats":
            with self.lock:
                self.stats_sent.append(time.monotonic())
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def wait_for(self, predicate, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                for when, event in self.events:
                    if predicate(event):
                        return when
            time.sleep(0.01)
        return None

    def memory(self):
        fields = {}
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])

    def stop(self):
        try:
            self.command("quit")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--addresses", type=int, default=20000)
    parser.add_argument("--rate", type=int, default=5000)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()

    reflector = subprocess.Popen([sys.executable, os.path.join(HERE, "reflector.py"), "--port", "0"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    port = json.loads(reflector.stdout.readline())["port"]
    # The reflector prints a line per datagram; nobody needs them here.
    threading.Thread(target=lambda: [None for _ in reflector.stdout], daemon=True).start()

    alice = Cli(args.cli, port, "127.0.0.2", "alice", 30)
    bob = Cli(args.cli, port, "127.0.0.3", "bob", 30)
    ok = True
    try:
        for cli, other in ((alice, "bob"), (bob, "alice")):
            if cli.wait_for(lambda e, o=other: e.get("event") == "participant-joined"
                            and e.get("name", e.get("participant")) == o, 20) is None:
                print(json.dumps({"error": "%s never saw %s" % (cli.nickname, other)}))
                return 1
        alice_port = 7648  # a session's protocol socket takes the protocol's port on its address
        rss_before, _ = alice.memory()

        flood = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        flood.bind(("127.0.0.1", 0))  # the reflector's address: the only source a client takes
        alice_address = struct.unpack(">I", socket.inet_aton("127.0.0.2"))[0]
        stop = threading.Event()

        def ask_stats():
            while not stop.is_set():
                alice.command("stats")
                time.sleep(0.05)

        asker = threading.Thread(target=ask_stats, daemon=True)
        asker.start()

        chat_lines = []
        start = time.monotonic()
        sent = 0
        total = int(args.rate * args.seconds)
        next_chat = start
        chat_number = 0
        while sent < total:
            now = time.monotonic()
            due = min(total, int((now - start) * args.rate))
            while sent < due:
                i = sent % args.addresses
                forged = 0x0A000000 + 0x100 + i  # 10.0.1.0 onwards, one address per participant
                flood.sendto(announcement(forged, alice_address, sent // args.addresses + 1,
                                          "forged%d" % i), ("127.0.0.2", alice_port))
                sent += 1
            if now >= next_chat:
                chat_number += 1
                for cli in (alice, bob):
                    text = "%s line %d" % (cli.nickname, chat_number)
                    cli.command("chat " + text)
                    chat_lines.append((cli.nickname, text))
                next_chat += 0.5
            time.sleep(0.002)
        flood_end = time.monotonic()
        bob.command("chat after the flood")
        chat_lines.append(("bob", "after the flood"))
        shown = alice.wait_for(lambda e: e.get("event") == "chat" and e.get("text") == "after the flood", 30)
        backlog_ms = None if shown is None else int((shown - flood_end) * 1000)
        time.sleep(1.0)
        stop.set()
        asker.join()
        time.sleep(0.3)
        rss_after, hwm = alice.memory()

        with alice.lock:
            latencies = [(got[0] - sent_at) * 1000 for sent_at, got in zip(alice.stats_sent, alice.stats_got)]
            last_stats = alice.stats_got[-1][1] if alice.stats_got else {}
            limit_events = sum(1 for _, e in alice.events if "limit" in e.get("event", ""))
        latencies.sort()
        chat_ok = True
        for sender, text in chat_lines:
            receiver = bob if sender == "alice" else alice
            with receiver.lock:
                count = sum(1 for _, e in receiver.events
                            if e.get("event") == "chat" and e.get("text") == text and e.get("sender") == sender)
            if count != 1:
                chat_ok = False
        summary = {
            "sent": sent,
            "rate": args.rate,
            "addresses": args.addresses,
            "flood_s": round(flood_end - start, 2),
            "stats_asked": len(alice.stats_sent),
            "stats_answered": len(latencies),
            "stats_max_ms": round(latencies[-1], 1) if latencies else None,
            "stats_p99_ms": round(latencies[int(len(latencies) * 0.99) - 1], 1) if latencies else None,
            "chat_lines": len(chat_lines),
            "chat_ok": chat_ok,
            "backlog_ms": backlog_ms,
            "participants": last_stats.get("participants"),
            "dropped": last_stats.get("participants_dropped"),
            "rss_before_kb": rss_before,
            "rss_after_kb": rss_after,
            "hwm_kb": hwm,
            "limit_events": limit_events,
        }
        print(json.dumps(summary))
        ok = (chat_ok and latencies and latencies[-1] <= 100 and backlog_ms is not None
              and backlog_ms <= 2000 and len(latencies) == len(alice.stats_sent))
    finally:
        alice.stop()
        bob.stop()
        reflector.stdin.write("quit\n")
        reflector.stdin.flush()
        reflector.wait(timeout=10)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
