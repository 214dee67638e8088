"""Python's own codecs and email package as the peer of the mail engine.

  mail_peer.py codecs DIR N     checks our encodings of DIR/in_I and writes
                                Python's encodings of them for us to decode
  mail_peer.py parse DIR N      parses our messages DIR/msg_I.eml under the
                                strict policy against DIR/expect_I
  mail_peer.py generate DIR     writes messages for us to decode, with the
                                decoded payload of every leaf part

Any disagreement is printed and the exit status is 1.
"""
import base64
import binascii
import email
import email.policy
import sys
import urllib.parse
from email.generator import BytesGenerator
from email.message import EmailMessage

problems = []


def norm(data):
    return data.replace(b"\r\n", b"\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def codecs(folder, count):
    for i in range(count):
        data = read(f"{folder}/in_{i}")
        ours = lambda kind: read(f"{folder}/ours_{kind}_{i}")
        if base64.b64decode(ours("b64").replace(b"\r\n", b""), validate=True) != data:
            problems.append(f"base64 {i}")
        if norm(binascii.a2b_qp(ours("qp"))) != norm(data):
            problems.append(f"quoted-printable {i}: {ours('qp')!r}")
        lines = ours("uu").split(b"\r\n")
        if lines[0] != b"begin 644 data.bin" or b"end" not in lines:
            problems.append(f"uu frame {i}")
        else:
            body = lines[1:lines.index(b"end")]
            if b"".join(binascii.a2b_uu(line) for line in body) != data:
                problems.append(f"uu {i}")
        if urllib.parse.unquote_to_bytes(ours("url").replace(b"+", b" ")) != data:
            problems.append(f"url {i}")

        write(f"{folder}/py_b64_{i}", base64.encodebytes(data))
        write(f"{folder}/py_qp_{i}", binascii.b2a_qp(data))
        uu = b"begin 644 py.bin\n"
        for j in range(0, len(data), 45):
            uu += binascii.b2a_uu(data[j:j + 45], backtick=True)
        write(f"{folder}/py_uu_{i}", uu + b"`\nend\n")
        write(f"{folder}/py_url_{i}",
              urllib.parse.quote_plus(data, safe="*-./@_").encode())


def parse(folder, count):
    for i in range(count):
        raw = read(f"{folder}/msg_{i}.eml")
        try:
            msg = email.message_from_bytes(raw, policy=email.policy.strict)
            # Header values are parsed when read: read them all.
            for part in msg.walk():
                for _, value in part.items():
                    if getattr(value, "defects", None):
                        problems.append(f"message {i}: header defects {value.defects}")
                if part.defects:
                    problems.append(f"message {i}: defects {part.defects}")
        except Exception as e:  # strict raises on the first defect
            problems.append(f"message {i}: {type(e).__name__}: {e}")
            continue
        expected = [line.split(" ") for line in read(f"{folder}/expect_{i}").decode().splitlines()]
        parts = msg.get_payload() if msg.is_multipart() else [msg]
        if len(parts) != len(expected):
            problems.append(f"message {i}: {len(parts)} parts, expected {len(expected)}")
            continue
        for j, (part, (ctype, cte, source)) in enumerate(zip(parts, expected)):
            if part.get_content_type() != ctype:
                problems.append(f"message {i} part {j}: type {part.get_content_type()}")
            if str(part.get("Content-Transfer-Encoding", "7bit")) != cte:
                problems.append(f"message {i} part {j}: encoding {part['Content-Transfer-Encoding']}")
            payload = part.get_payload(decode=True)
            want = read(source)
            if cte == "quoted-printable":
                payload, want = norm(payload), norm(want)
            if payload != want:
                problems.append(f"message {i} part {j}: payload {payload[:60]!r} != {want[:60]!r}")


def generate(folder):
    gif = base64.b64decode("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")
    binary = bytes(range(256)) * 3
    long_text = ("A line of plain text that runs on and on " * 8 + "\n") * 40
    messages = []

    m = EmailMessage()
    m["Subject"] = "mixed"
    m.set_content("Plain ASCII text.\nSecond line.\n")
    m.add_attachment(binary, maintype="application", subtype="octet-stream", filename="data.bin")
    m.add_attachment(gif, maintype="image", subtype="gif", filename="dot.gif")
    messages.append(m)

    m = EmailMessage()
    m["Subject"] = "nested"
    m.set_content("Caf\u00e9 \u2014 \u041f\u0440\u0438\u0432\u0435\u0442\n" * 30, cte="quoted-printable")
    m.add_alternative("<p>Caf\u00e9 = <b>bold</b></p>\n", subtype="html", cte="base64")
    m.add_attachment(long_text.encode(), maintype="text", subtype="plain", cte="quoted-printable",
                     filename="long.txt")
    m.add_attachment(b"", maintype="application", subtype="octet-stream", filename="empty.bin")
    messages.append(m)

    m = EmailMessage()
    m["Subject"] = "single"
    m.set_content(binary, maintype="application", subtype="octet-stream", cte="base64")
    messages.append(m)

    index = 0
    for linesep in ("\r\n", "\n"):
        policy = email.policy.default.clone(linesep=linesep)
        for m in messages:
            path = f"{folder}/gen_{index}.eml"
            with open(path, "wb") as f:
                BytesGenerator(f, policy=policy).flatten(m)
            # The payloads as a reader of the written message sees them.
            parsed = email.message_from_bytes(read(path), policy=email.policy.default)
            leaves = [p for p in parsed.walk() if not p.is_multipart()]
            with open(f"{folder}/gen_{index}.parts", "w") as f:
                for j, leaf in enumerate(leaves):
                    write(f"{folder}/gen_{index}_{j}", leaf.get_payload(decode=True))
                    f.write(f"{leaf.get('Content-Transfer-Encoding', '7bit')}\n")
            index += 1
    print(index)


if __name__ == "__main__":
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == "codecs":
        codecs(folder, int(sys.argv[3]))
    elif mode == "parse":
        parse(folder, int(sys.argv[3]))
    else:
        generate(folder)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
