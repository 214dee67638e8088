#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) for the mail tests, and a checker of what
it received.

serve FOLDER [--refuse ADDRESS]... [--user NAME --password SECRET]
      [--delay SECONDS] [--reset-after-data] [--port N] [--host ADDRESS]
    Serves on 127.0.0.1 (or ADDRESS) with a port the system picks (or N)
    and prints "PORT <n>" once it listens. Each message is saved as FOLDER/<n>.eml
    (the data as received) with FOLDER/<n>.json (envelope sender and
    recipients). Each QUIT appends to FOLDER/quits the number of
    messages received by then. RCPT TO a refused address gets 550. With a user, AUTH
    LOGIN is offered without TLS and only that user and password pass.
    --delay waits that long before every reply (a slow but working
    server); --reset-after-data answers the QUIT that follows an accepted
    message (250) with a reset of the connection (RST) instead of 221.

check FILE
    Parses a saved message under email.policy.strict and prints one JSON
    object: defects, headers, and the part tree (content type, content id,
    transfer encoding, and the decoded body as latin-1 text or the SHA-256
    of a non-text body); "date" is the Date header as the standard reads
    it ({"epoch": seconds, "offset": minutes east of UTC, null for a zone
    of "-0000"}), or null when the message has none or it does not parse.
"""

import asyncio
import hashlib
import json
import os
import socket
import struct
import sys


def serve(argv):
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    folder = argv[0]
    refused = set()
    user = password = None
    delay = 0.0
    reset_after_data = False
    port = 0
    host = "127.0.0.1"
    i = 1
    while i < len(argv):
        if argv[i] == "--reset-after-data":
            reset_after_data = True
            i += 1
            continue
        if argv[i] == "--refuse":
            refused.add(argv[i + 1].lower())
        elif argv[i] == "--user":
            user = argv[i + 1]
        elif argv[i] == "--password":
            password = argv[i + 1]
        elif argv[i] == "--delay":
            delay = float(argv[i + 1])
        elif argv[i] == "--port":
            port = int(argv[i + 1])
        elif argv[i] == "--host":
            host = argv[i + 1]
        i += 2

    class Handler:
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower() in refused:
                return "550 5.1.1 <%s>: Recipient address rejected" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            Handler.count += 1
            base = os.path.join(folder, str(Handler.count))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            os.rename(base + ".eml.part", base + ".eml")
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
            return "250 Message accepted for delivery"

        async def handle_QUIT(self, server, session, envelope):
            if reset_after_data:
                # The message was taken (250): the session ends with a reset,
                # not an orderly close, and its QUIT is never answered.
                sock = server.transport.get_extra_info("socket")
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                server.transport.abort()
                return "221 Bye"
            # One line per QUIT: how many messages had arrived by then.
            with open(os.path.join(folder, "quits"), "a") as f:
                f.write("%d\n" % Handler.count)
            return "221 Bye"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and user is not None
              and auth_data.login == user.encode() and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)

    handler = Handler()

    class SlowSMTP(SMTP):
        async def push(self, status):
            await asyncio.sleep(delay)
            await super().push(status)

    def factory():
        kwargs = {"decode_data": False, "hostname": "peer.test", "ident": "vantorel-test-peer",
                  "enable_SMTPUTF8": False}
        if user is not None:
            kwargs.update(auth_require_tls=False, authenticator=authenticator,
                          auth_exclude_mechanism=["PLAIN"])
        return SlowSMTP(handler, **kwargs) if delay else SMTP(handler, **kwargs)

    async def main():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, host, port)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass


def describe(part):
    node = {
        "type": part.get_content_type(),
        "id": part.get("Content-ID"),
        "cte": part.get("Content-Transfer-Encoding"),
        "defects": [type(d).__name__ for d in part.defects],
    }
    if part.is_multipart():
        node["parts"] = [describe(p) for p in part.get_payload()]
    else:
        body = part.get_payload(decode=True) or b""
        if part.get_content_maintype() == "text":
            node["text"] = body.decode("latin-1")
            node["charset"] = part.get_content_charset()
            if node["charset"]:
                node["decoded"] = body.decode(node["charset"], errors="replace")
        else:
            node["sha256"] = hashlib.sha256(body).hexdigest()
    return node


def check(path):
    import email
    import email.policy

    with open(path, "rb") as f:
        data = f.read()
    msg = email.message_from_bytes(data, policy=email.policy.strict)
    out = describe(msg)
    out["headers"] = {k: str(v) for k, v in msg.items()}
    out["date"] = None
    if msg["Date"] is not None:
        import email.utils

        try:
            when = email.utils.parsedate_to_datetime(str(msg["Date"]))
        except (TypeError, ValueError):
            when = None
        if when is not None:
            offset = when.utcoffset()
            out["date"] = {
                "epoch": when.timestamp() if offset is not None else None,
                "offset": int(offset.total_seconds() // 60) if offset is not None else None,
            }
    print(json.dumps(out))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2:])
    elif sys.argv[1] == "check":
        check(sys.argv[2])
