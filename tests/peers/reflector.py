#!/usr/bin/env python3
"""A scriptable loopback reflector for Zorvi's end-to-end tests.

It relays every participant's datagrams to the other participants of the same
conference, the way a conference reflector does, and lets a test script what a
real reflector would do to a client: fake participants, a message of the day, a
refusal, rate-control replies reporting a chosen loss, dropped datagrams and
raw bytes.

It writes one JSON object per line on standard output (the first is
{"event": "listening", "port": N}) and reads one command per line on standard
input:

    motd TEXT                 send a message of the day to every client now
    motd-on-join TEXT         send it to each client when it first appears
    refuse TEXT               refuse every client from now on (data type 104)
    participant ADDR NAME     announce a fake participant every 3 s
    leave ADDR                the fake participant leaves (close record)
    chat ADDR TEXT            the fake participant sends a public chat item
    loss PERCENT              rate-control replies report this loss
    recv-cap KBPS             receive cap in rate-control replies
    drop-every N [TYPE]       drop every Nth relayed datagram (of TYPE only)
    drop-none                 stop dropping
    silence                   stop relaying and answering altogether (what arrives is
                              still reported as "unanswered")
    send HEX                  send these bytes to every client
    clients                   print the known clients
    quit                      end

Its TCP control service listens on the same address and port number. It answers a
request for the conference list (type 6) with the list (type 7) and closes on the end
of an exchange (type 5). The list is empty until given:

    conference LINE           add LINE and a line feed to the list
    conference-body HEX       the list's body is exactly these bytes
    control-reply HEX         answer list requests with exactly these bytes instead
    control-chunks N          write answers N bytes at a time, 20 ms apart (0: whole)
    control-off               close the control port: connects are refused from now on

RTP: a client registers over the control service (type 2, answered; type 48 naming its
conference, answered with type 24) and opens its path with the two bytes 0x20 0x00 sent
to the reflector's UDP port 24032 (of --rtp-port). RTP datagrams reaching that port from
the address a test named are relayed to every client that opened its path:

    rtp-sender ADDR           relay RTP datagrams that come from ADDR (any port)
    rtp-source ADDR SSRC PT   the fake participant ADDR announces source SSRC for payload
                              type PT (block 29) from now on
    video ADDR CODE W H       the fake participant ADDR describes video of wire code CODE
                              (four characters) at W x H (block 200) and says it sends
    rtp-drop-every N          drop every Nth relayed RTP datagram (0: none)
    rtp-register off|on       refuse RTP registrations (never answer type 48) or take them
    control-silent            accept control connections and read them, never answer

Records of clients are reported as "record-flags" whenever their capability byte or
protocol level changes.

It binds only to the address it is given, which must be a loopback address
(or one inside a network namespace the test made).
"""

import argparse
import json
import os
import select
import socket
import struct
import sys
import time

HDR = struct.Struct(">HHIHHIIHHH")  # korvana header, 26 bytes
HDR_LEN = 26
OPEN_CONTINUE = 101
REFUSAL = 104
MOTD = 105
RATE_QUERY = 110
RATE_REPLY = 111
VIDEO = 200
SUPERVISOR = 256
CHAT = 257
OC_FIXED = 56
ENTRY_LEN = 12
CLIENT_TTL = 30.0
PORT = 7648


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def ip_to_u32(text):
    return struct.unpack(">I", socket.inet_aton(text))[0]


def u32_to_ip(value):
    return socket.inet_ntoa(struct.pack(">I", value))


def header(dest_kind, dest_port, dest_address, src_port, src_address, seq, message, data_type, length):
    return HDR.pack(dest_kind, dest_port, dest_address, 1, src_port, src_address, seq, message,
                    data_type, length)


def pstring(text, field):
    raw = text.encode("mac_roman", "replace")[: field - 1]
    return bytes([len(raw)]) + raw + bytes(field - 1 - len(raw))


class Client:
    def __init__(self, addr):
        self.addr = addr  # (ip text, port)
        self.conference = 0
        self.name = ""
        self.last_heard = time.monotonic()
        self.bytes_received = 0
        self.views = set()  # addresses (u32) this client wants video from
        self.motd_sent = False
        self.rc_query_seq = 0

    @property
    def address(self):
        return ip_to_u32(self.addr[0])


class FakeParticipant:
    def __init__(self, address, name):
        self.address = address
        self.name = name
        self.seq = 1
        self.version = 1
        self.item_number = int(time.monotonic() * 1000) & 0x7FFFFFFF or 1
        self.item_id = 0
        self.sources = {}  # payload type -> SSRC
        self.video = None  # block 200 payload

    def blocks(self):
        out = b""
        for payload_type, ssrc in sorted(self.sources.items()):
            out += struct.pack(">HHI3sB", 29, 8, ssrc, b"\0\0\0", payload_type)
        if self.video:
            out += struct.pack(">HH", 200, len(self.video)) + self.video
        return out


class ControlService:
    """The reflector's TCP control service: conference lists."""

    LIST_REQUEST = 6
    LIST = 7
    END = 5
    RTP_OPEN = 2
    RTP_REQUEST = 48
    RTP_ACCEPTED = 24

    def __init__(self, address, port):
        self.listener = None
        self.connections = {}  # socket -> bytes received and not yet taken
        self.body = b""
        self.reply = None
        self.chunk = 0
        self.rtp_register = True
        self.silent = False
        try:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind((address, port))
            listener.listen(8)
            self.listener = listener
        except OSError as err:
            emit(event="control-error", error=str(err))

    def sockets(self):
        return ([self.listener] if self.listener else []) + list(self.connections)

    def off(self):
        if self.listener:
            self.listener.close()
            self.listener = None

    def on_readable(self, sock):
        if sock is self.listener:
            connection, addr = sock.accept()
            self.connections[connection] = b""
            emit(event="control-connected", address=addr[0])
            return
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.drop(sock)
            return
        buffered = self.connections[sock] + data
        while len(buffered) >= 8:
            kind, length = struct.unpack_from(">II", buffered, 0)
            if length < 8:
                emit(event="control-bad-length", length=length)
                self.drop(sock)
                return
            if len(buffered) < length:
                break
            buffered_message = buffered[:length]
            buffered = buffered[length:]
            emit(event="control-message", type=kind, length=length)
            if self.silent:
                continue
            if kind == self.END:
                self.reply_raw(sock, struct.pack(">II", self.END, 8))
                self.drop(sock)
                return
            if kind == self.LIST_REQUEST:
                self.answer(sock)
            elif kind == self.RTP_OPEN:
                self.reply_raw(sock, struct.pack(">II", self.RTP_OPEN, 8))
            elif kind == self.RTP_REQUEST and self.rtp_register:
                request = buffered_message[8:length]
                conference = struct.unpack_from(">H", request, 4)[0] if len(request) >= 6 else -1
                emit(event="rtp-registered", conference=conference, body=request.hex())
                self.reply_raw(sock, struct.pack(">II", self.RTP_ACCEPTED, 8))
        self.connections[sock] = buffered

    def reply_raw(self, sock, data):
        try:
            sock.sendall(data)
        except OSError as err:
            emit(event="control-error", error=str(err))

    def answer(self, sock):
        reply = self.reply
        if reply is None:
            reply = struct.pack(">II", self.LIST, 8 + len(self.body)) + self.body
        step = self.chunk or len(reply)
        try:
            for start in range(0, len(reply), step):
                if start:
                    time.sleep(0.02)
                sock.sendall(reply[start:start + step])
        except OSError as err:
            emit(event="control-error", error=str(err))

    def drop(self, sock):
        self.connections.pop(sock, None)
        sock.close()
        emit(event="control-closed")


class Reflector:
    def __init__(self, sock):
        self.sock = sock
        self.clients = {}
        self.fakes = {}
        self.motd_on_join = None
        self.refusal = None
        self.loss = 0.0
        self.recv_cap = 10000
        self.drop_every = 0
        self.drop_type = None
        self.relay_count = 0
        self.silent = False
        self.last_announce = 0.0
        self.last_query = 0.0
        self.control = None
        self.rtp_sock = None
        self.rtp_clients = set()  # (ip, port) that opened their RTP path
        self.rtp_senders = set()  # ip whose RTP datagrams are relayed
        self.rtp_drop_every = 0
        self.rtp_relayed = 0
        self.flags = {}  # client addr -> (capabilities, protocol level)

    # -- sending -------------------------------------------------------------
    def send(self, data, client):
        try:
            self.sock.sendto(data, client.addr)
        except OSError as err:
            emit(event="send-error", error=str(err))

    def relay(self, data, sender, recipient):
        data_type = struct.unpack_from(">H", data, 22)[0] & 0xFFF
        self.relay_count += 1
        if self.drop_every and (self.drop_type is None or self.drop_type == data_type):
            if self.relay_count % self.drop_every == 0:
                emit(event="dropped", type=data_type, to=recipient.addr[0])
                return
        out = bytearray(data)
        # The reflector tells each client the address it knows it under.
        struct.pack_into(">I", out, 4, recipient.address)
        if data_type == OPEN_CONTINUE:
            out = self.filter_entries(out, recipient)
            if out is None:
                return
        self.send(bytes(out), recipient)

    def filter_entries(self, data, recipient):
        """Keep only the entry that concerns the recipient, as reflectors do."""
        length = struct.unpack_from(">H", data, 24)[0]
        if length < OC_FIXED or len(data) < length:
            return None
        count = struct.unpack_from(">H", data, 26)[0]
        if OC_FIXED + ENTRY_LEN * count > length:
            return None
        entries = [bytes(data[OC_FIXED + i * ENTRY_LEN: OC_FIXED + (i + 1) * ENTRY_LEN]) for i in range(count)]
        kept = [e for e in entries if struct.unpack_from(">I", e, 0)[0] == recipient.address][:1]
        blocks = bytes(data[OC_FIXED + ENTRY_LEN * count: length])
        out = bytearray(data[:OC_FIXED]) + b"".join(kept) + blocks
        struct.pack_into(">H", out, 26, len(kept))
        struct.pack_into(">H", out, 24, len(out))
        return out

    def send_motd(self, client, text):
        raw = text.encode("mac_roman", "replace")
        body = struct.pack(">HH", 0, len(raw)) + raw
        data = header(2, client.addr[1], client.address, PORT, self.own_address(), 0, 0, MOTD,
                      HDR_LEN + len(body)) + body
        self.send(data, client)

    def send_refusal(self, client, text):
        raw = text.encode("mac_roman", "replace")[:255]
        body = struct.pack(">H", 0) + bytes([len(raw)]) + raw
        data = header(2, client.addr[1], client.address, PORT, self.own_address(), 0, 0, REFUSAL,
                      HDR_LEN + len(body)) + body
        self.send(data, client)

    def own_address(self):
        return ip_to_u32(self.sock.getsockname()[0])

    # -- receiving -----------------------------------------------------------
    def on_datagram(self, data, addr):
        if self.silent:
            # Heard but never answered: tests still see what a client sends to a dead reflector.
            if len(data) >= HDR_LEN:
                fields = HDR.unpack_from(data, 0)
                emit(event="unanswered", address=addr[0], type=fields[8] & 0xFFF, message=fields[7])
            return
        if len(data) < HDR_LEN:
            emit(event="short", size=len(data))
            return
        fields = HDR.unpack_from(data, 0)
        dest_kind, dest_port, dest_address, _, src_port, src_address, seq, message, data_type, length = fields
        data_type &= 0xFFF
        client = self.clients.get(addr)
        if client is None:
            client = Client(addr)
            self.clients[addr] = client
            emit(event="client-seen", address=addr[0], port=addr[1])
        client.last_heard = time.monotonic()
        client.bytes_received += len(data) + 28
        if self.refusal is not None:
            self.send_refusal(client, self.refusal)
            emit(event="refused", address=addr[0])
            return
        if self.motd_on_join is not None and not client.motd_sent:
            client.motd_sent = True
            self.send_motd(client, self.motd_on_join)
        emit(event="datagram", address=addr[0], port=addr[1], type=data_type, length=length, size=len(data),
             message=message, dest_kind=dest_kind, seq=seq)
        if data_type == RATE_QUERY:
            self.answer_query(data, client)
            return
        if data_type == RATE_REPLY:
            return
        if data_type == OPEN_CONTINUE:
            self.on_open_continue(data, client, dest_port, message)
        self.route(data, client, dest_kind, dest_address, data_type)
        if data_type == OPEN_CONTINUE and message == 6:
            del self.clients[addr]
            emit(event="client-left", address=addr[0], port=addr[1])

    def on_rtp(self, data, addr):
        if data == b"\x20\x00":
            self.rtp_clients.add(addr)
            emit(event="rtp-opened", address=addr[0], port=addr[1])
            return
        if addr[0] not in self.rtp_senders:
            return
        self.rtp_relayed += 1
        if self.rtp_drop_every and self.rtp_relayed % self.rtp_drop_every == 0:
            seq = struct.unpack_from(">H", data, 2)[0] if len(data) >= 4 else -1
            emit(event="rtp-dropped", seq=seq)
            return
        for target in self.rtp_clients:
            try:
                self.rtp_sock.sendto(data, target)
            except OSError as err:
                emit(event="send-error", error=str(err))

    def on_open_continue(self, data, client, conference, message):
        if len(data) < OC_FIXED:
            return
        flags = (data[54], data[55])
        if self.flags.get(client.addr) != flags:
            self.flags[client.addr] = flags
            emit(event="record-flags", address=client.addr[0], capabilities=flags[0], level=flags[1])
        joined = client.name == ""
        client.conference = conference
        name_len = min(data[32], 19)
        client.name = data[33:33 + name_len].decode("mac_roman")
        count = struct.unpack_from(">H", data, 26)[0]
        views = set()
        for i in range(count):
            off = OC_FIXED + i * ENTRY_LEN
            if off + ENTRY_LEN > len(data):
                break
            address = struct.unpack_from(">I", data, off)[0]
            if data[off + 6]:
                views.add(address)
        client.views = views
        if joined and message == 1:
            emit(event="client-joined", address=client.addr[0], port=client.addr[1], name=client.name,
                 conference=conference)

    def route(self, data, sender, dest_kind, dest_address, data_type):
        for other in list(self.clients.values()):
            if other is sender or other.conference != sender.conference:
                continue
            if dest_kind == 1 and other.address != dest_address:
                continue
            if data_type == VIDEO and sender.address not in other.views:
                continue
            self.relay(data, sender, other)

    def answer_query(self, data, client):
        if len(data) < 36:
            return
        seq = struct.unpack_from(">I", data, 16)[0]
        total_bytes, time_sent = struct.unpack_from(">II", data, 28)
        received = int(client.bytes_received * (1.0 - self.loss / 100.0))
        now_ms = int(time.monotonic() * 1000) & 0xFFFFFFFF
        body = struct.pack(">HIIIII", min(self.recv_cap, 0xFFFF), seq, total_bytes, received & 0xFFFFFFFF,
                           time_sent, now_ms)
        reply = header(2, client.addr[1], client.address, PORT, self.own_address(), 0, 0, RATE_REPLY, 48) + body
        self.send(reply, client)
        emit(event="rate-reply", address=client.addr[0], total_sent=total_bytes, total_recv=received,
             recv_cap=self.recv_cap)

    # -- periodic work -------------------------------------------------------
    def tick(self):
        now = time.monotonic()
        for addr, client in list(self.clients.items()):
            if now - client.last_heard > CLIENT_TTL:
                del self.clients[addr]
                emit(event="client-expired", address=addr[0], port=addr[1])
        if self.silent:
            return
        if now - self.last_announce >= 3.0:
            self.last_announce = now
            for fake in self.fakes.values():
                self.announce(fake, 1)

    def announce(self, fake, message):
        record = bytearray(OC_FIXED)
        blocks = b""
        for client in self.clients.values():
            entry = struct.pack(">IBBBBHH", client.address, 0x0F, 7, 0, 1, 0, 0)
            body = struct.pack(">HI", 1 if message == 1 else 0, fake.version) + pstring(fake.name, 20)
            body += bytes([200 if fake.video else 0, 1, 0xA4, 0x28])
            blocks = fake.blocks()
            data = header(2, client.conference, client.address, PORT, fake.address, fake.seq, message,
                          OPEN_CONTINUE, 0)
            payload = body + (entry if message == 1 else b"") + (blocks if message == 1 else b"")
            record = bytearray(data + payload)
            struct.pack_into(">H", record, 24, len(record))
            self.send(bytes(record), client)
        fake.seq += 1

    def fake_chat(self, fake, text):
        name = fake.name.encode("mac_roman", "replace")[:19]
        payload = bytes([len(name)]) + name + text.encode("mac_roman", "replace")
        for client in self.clients.values():
            item = struct.pack(">BBBBIBBH4siIII", 0, 32, 0, 0, 1, 0, 0, len(payload), b"KVtk", fake.item_number,
                               fake.item_id, len(payload), 0)
            data = header(0, PORT, client.address, PORT, fake.address, 0, 0, CHAT, HDR_LEN + 32 + len(payload))
            self.send(data + item + payload, client)
        fake.item_number += 1
        fake.item_id += 1

    # -- commands ------------------------------------------------------------
    def on_command(self, line):
        words = line.strip().split(" ", 1)
        if not words or not words[0]:
            return True
        verb, rest = words[0], (words[1] if len(words) > 1 else "")
        if verb == "quit":
            return False
        if verb == "motd":
            for client in self.clients.values():
                self.send_motd(client, rest)
        elif verb == "motd-on-join":
            self.motd_on_join = rest
        elif verb == "refuse":
            self.refusal = rest
        elif verb == "participant":
            address, _, name = rest.partition(" ")
            fake = FakeParticipant(ip_to_u32(address), name)
            self.fakes[fake.address] = fake
            self.announce(fake, 1)
        elif verb == "leave":
            fake = self.fakes.pop(ip_to_u32(rest), None)
            if fake:
                self.announce(fake, 6)
        elif verb == "chat":
            address, _, text = rest.partition(" ")
            fake = self.fakes.get(ip_to_u32(address))
            if fake:
                self.fake_chat(fake, text)
        elif verb == "loss":
            self.loss = max(0.0, min(100.0, float(rest)))
        elif verb == "recv-cap":
            self.recv_cap = int(rest)
        elif verb == "drop-every":
            parts = rest.split()
            self.drop_every = int(parts[0])
            self.drop_type = int(parts[1]) if len(parts) > 1 else None
        elif verb == "drop-none":
            self.drop_every = 0
        elif verb == "silence":
            self.silent = True
        elif verb == "send":
            raw = bytes.fromhex(rest)
            for client in self.clients.values():
                self.send(raw, client)
        elif verb == "conference":
            self.control.body += rest.encode("mac_roman", "replace") + b"\n"
        elif verb == "conference-body":
            self.control.body = bytes.fromhex(rest)
        elif verb == "control-reply":
            self.control.reply = bytes.fromhex(rest)
        elif verb == "control-chunks":
            self.control.chunk = int(rest)
        elif verb == "control-off":
            self.control.off()
        elif verb == "rtp-sender":
            self.rtp_senders.add(rest.strip())
        elif verb == "rtp-source":
            address, ssrc, payload_type = rest.split()
            fake = self.fakes.get(ip_to_u32(address))
            if fake:
                fake.sources[int(payload_type)] = int(ssrc, 0)
                self.announce(fake, 1)
        elif verb == "video":
            address, code, width, height = rest.split()
            fake = self.fakes.get(ip_to_u32(address))
            if fake:
                code_bytes = code.encode("ascii")[:4].ljust(4)
                fake.video = struct.pack(">HH4sHH4sHH4s", 0, 1, b"\0" * 4, int(height), int(width), code_bytes,
                                         0, 0, code_bytes)
                self.announce(fake, 1)
        elif verb == "rtp-drop-every":
            self.rtp_drop_every = int(rest)
        elif verb == "control-silent":
            self.control.silent = True
        elif verb == "rtp-register":
            self.control.rtp_register = rest.strip() != "off"
        elif verb == "clients":
            emit(event="clients", clients=[{"address": c.addr[0], "port": c.addr[1], "name": c.name,
                                            "conference": c.conference} for c in self.clients.values()])
        else:
            emit(event="error", error="unknown command: " + verb)
            return True
        emit(event="ok", command=verb)
        return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bind", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--port", type=int, default=PORT, help="UDP port (0 = any free port)")
    parser.add_argument("--rtp-port", type=int, default=24032, help="UDP port for RTP (0 = any free port)")
    args = parser.parse_args()
    if not args.bind.startswith("127.") and args.bind != "0.0.0.0":
        parser.error("--bind must be a loopback address")

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.bind, args.port))
    reflector = Reflector(sock)
    control = ControlService(args.bind, sock.getsockname()[1])
    reflector.control = control
    rtp_sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        rtp_sock.bind((args.bind, args.rtp_port))
        reflector.rtp_sock = rtp_sock
    except OSError as err:
        emit(event="rtp-error", error=str(err))
        rtp_sock.close()
    emit(event="listening", address=args.bind, port=sock.getsockname()[1],
         control=control.listener is not None,
         rtp_port=reflector.rtp_sock.getsockname()[1] if reflector.rtp_sock else 0)

    running = True
    stdin_open = True
    pending = b""
    while running:
        inputs = [sock] + ([reflector.rtp_sock] if reflector.rtp_sock else []) + control.sockets() + \
            ([sys.stdin] if stdin_open else [])
        ready, _, _ = select.select(inputs, [], [], 0.1)
        for source in ready:
            if source is sock:
                data, addr = sock.recvfrom(65536)
                reflector.on_datagram(data, addr)
            elif source is reflector.rtp_sock:
                data, addr = reflector.rtp_sock.recvfrom(65536)
                reflector.on_rtp(data, addr)
            elif source is sys.stdin:
                # Raw reads: a buffered readline would keep the lines of a burst from select.
                chunk = os.read(sys.stdin.fileno(), 65536)
                if not chunk:
                    stdin_open = False
                    continue
                pending += chunk
                while running and b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    running = reflector.on_command(line.decode("utf-8", "replace"))
            elif source in control.connections or source is control.listener:
                control.on_readable(source)
        reflector.tick()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
